/*
 * Examines a firmware package or a single sub-file, and can write the package built into the
 * program to disk. RunInspect loads the bytes from the file or the embedded resource and looks at
 * the first four: `SIAM` leads to InspectSubFile, anything else to InspectPackage. A package is
 * split into slots, ComponentsJson turns these into JSON, and the text table is printed from that
 * same JSON, so both outputs agree. RunExportCarried copies the same embedded resource to a file.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/Subcommands.h"
#include "firmware/CFirmFile.h"
#include "firmware/Crc16.h"
#include "firmware/PackageFault.h"
#include "firmware/SplitPackage.h"
#include "platform/Resources.h"
#include "report/FileBytes.h"
#include "report/TextEncoding.h"

namespace krm {
namespace {

// 64 MiB; ReadFileBytes refuses a larger file.
constexpr size_t kLargestPackage = size_t{64} << 20;
constexpr uint32_t kCarriedId = 131;

std::string Hex16(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

bool IsSubFile(const std::vector<uint8_t>& bytes) {
    // The size test comes first so that memcmp cannot read past a shorter input.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "SIAM", 4) == 0;
}

int InspectSubFile(ToolContext& context, const std::vector<uint8_t>& bytes) {
    CFirmFile reader;
    const int32_t parse = reader.ParseSubFile(bytes.data(), bytes.size());
    uint32_t length = 0;
    const uint8_t* payload = reader.GetData(&length);
    // After a failed parse the payload is not used: length and CRC then cover the whole input
    // instead.
    const std::span<const uint8_t> checked =
        parse == CFirmFile::kOk ? std::span<const uint8_t>(payload, length) : bytes;
    const uint16_t crc = Crc16(checked);
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["subfile"] = {{"parse", parse}, {"length", checked.size()}, {"crc16", crc}};
        context.out << json.dump() << "\n";
    } else {
        context.out << "\"SIAM\" sub-file: parse " << parse << ", payload " << checked.size()
                    << " bytes, crc16 " << Hex16(crc) << "\n";
    }
    return parse == CFirmFile::kOk ? kExitOk : kExitFailed;
}

// The keys stay the same for each refusal, and a value that does not apply is null; `check` is
// filled only for kCheckFailed.
nlohmann::ordered_json RefusalJson(const PackageFault& fault) {
    nlohmann::ordered_json json;
    json["offset"] = fault.offset;
    json["tag"] = fault.kind ? nlohmann::ordered_json(fault.TagText()) : nullptr;
    json["declared"] = fault.declared ? nlohmann::ordered_json(*fault.declared) : nullptr;
    json["available"] = fault.available;
    json["reason"] = fault.ReasonText();
    json["check"] = fault.reason == PackageFault::Reason::kCheckFailed
                        ? nlohmann::ordered_json(fault.check)
                        : nullptr;
    return json;
}

nlohmann::ordered_json ComponentsJson(std::array<ComponentSlot, kComponentKinds>& slots) {
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        ComponentSlot& slot = slots[kind];
        // Kinds the package does not hold are left out, so slot numbers in the result may have
        // gaps, such as 0, 2, 3.
        if (!slot.Present()) {
            continue;
        }
        // Taken over the slot's bytes as stored, before Check works on them in place.
        const uint16_t crc = Crc16(slot.Bytes());
        // The check unmasks in place and restores; the slot's copy is ours to use.
        const int32_t parse = CFirmFile::Check(slot.data.get(), slot.length);
        const std::string tag(kComponentTag[kind].begin(), kComponentTag[kind].end());
        // dump() throws on text that is not UTF-8, which is why the Latin-1 version text is
        // converted first.
        components.push_back({{"slot", kind},
                              {"tag", tag},
                              {"offset", slot.offset},
                              {"length", slot.length},
                              {"version", Latin1ToUtf8(slot.versionText)},
                              {"parse", parse},
                              {"crc16", crc}});
    }
    return components;
}

void PrintComponents(ToolContext& context, const nlohmann::ordered_json& components) {
    // With no components the heading is left out too.
    if (components.empty()) {
        return;
    }
    context.out << "slot  tag   offset    length    version  integrity  crc16\n";
    for (const auto& c : components) {
        char line[128];
        // The get<> types must suit what ComponentsJson stored. snprintf cuts the row at 127
        // characters, however long the version text is.
        std::snprintf(line, sizeof line, "%-4d  %-4s  %-8zu  %-8u  %-7s  %-9d  %s\n",
                      c["slot"].get<int>(), c["tag"].get<std::string>().c_str(),
                      c["offset"].get<size_t>(), c["length"].get<uint32_t>(),
                      c["version"].get<std::string>().c_str(), c["parse"].get<int>(),
                      Hex16(c["crc16"].get<uint16_t>()).c_str());
        context.out << line;
    }
}

// A refused package lists what it could place, then the first bytes it could not.
int InspectPackage(ToolContext& context, const std::vector<uint8_t>& bytes) {
    std::array<ComponentSlot, kComponentKinds> slots;
    PackageFault fault;
    const bool split = SplitPackage(bytes, slots, &fault);
    // A fault at offset 4096 makes the second split run over bytes 0 to 4095; at offset 0 it gets
    // an empty span. `fault` is not passed again, so it keeps describing the first refusal.
    if (!split) {
        // Everything before the first unplaced bytes is a whole package of its own.
        SplitPackage(std::span(bytes).first(fault.offset), slots);
    }
    const nlohmann::ordered_json components = ComponentsJson(slots);
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["split"] = split;
        json["components"] = components;
        if (!split) {
            json["refused"] = RefusalJson(fault);
        }
        context.out << json.dump() << "\n";
    } else {
        PrintComponents(context, components);
        if (!split) {
            context.out << "Refused, cannot place " << fault.Describe() << "\n";
        }
    }
    // The exit code depends on the split alone; a component's integrity value shows in the output
    // without changing it.
    return split ? kExitOk : kExitFailed;
}

}  // namespace

int RunInspect(ToolContext& context) {
    const bool carried = context.args.TakeFlag("--carried");
    const std::optional<std::string> file = context.args.TakePositional();
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    // Equal means both or neither were given.
    if (carried == file.has_value()) {
        return UsageError(context, "inspect takes one FILE or --carried");
    }
    std::vector<uint8_t> bytes;
    if (carried) {
        const std::span<const uint8_t> embedded = Resources::Find("BIN", kCarriedId);
        bytes.assign(embedded.begin(), embedded.end());
    } else {
        std::string error;
        auto read = ReadFileBytes(*file, kLargestPackage, &error);
        if (!read) {
            context.err << "krm2468-tool: " << error << "\n";
            return kExitFailed;
        }
        bytes = std::move(*read);
    }
    return IsSubFile(bytes) ? InspectSubFile(context, bytes) : InspectPackage(context, bytes);
}

int RunExportCarried(ToolContext& context) {
    const std::optional<std::string> file = context.args.TakePositional();
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    if (!file) {
        return UsageError(context, "export-carried takes a FILE to write");
    }
    const std::span<const uint8_t> embedded = Resources::Find("BIN", kCarriedId);
    // Truncates, so an existing file of that name is replaced.
    std::ofstream out(PathFromUtf8(*file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(embedded.data()),
              static_cast<std::streamsize>(embedded.size()));
    // A failed open leaves the stream in a failed state and write then does nothing, so this one
    // test also catches a path that cannot be opened.
    if (!out) {
        context.err << "krm2468-tool: cannot write '" << *file << "'\n";
        return kExitFailed;
    }
    // In JSON mode a successful export prints nothing.
    if (!context.options.json) {
        context.out << "Wrote the carried package (" << embedded.size() << " bytes) to " << *file
                    << "\n";
    }
    return kExitOk;
}

}  // namespace krm
