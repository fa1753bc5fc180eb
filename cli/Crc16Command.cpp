/*
 * Computes the CRC-16 of a file's bytes or of text from the command line and prints it as hex, or
 * as JSON together with the length.
 */
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/Subcommands.h"
#include "firmware/Crc16.h"
#include "report/FileBytes.h"

namespace krm {
namespace {

constexpr size_t kLargestFile = size_t{1} << 30;

}  // namespace

int RunCrc16(ToolContext& context) {
    // Taken before the positional, or TEXT would be mistaken for the file.
    const std::optional<std::string> text = context.args.TakeOption("--text");
    const std::optional<std::string> file = context.args.TakePositional();
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    // Equal means both or neither was given; exactly one source is allowed.
    if (text.has_value() == file.has_value()) {
        return UsageError(context, "crc16 takes one FILE or --text TEXT");
    }
    std::vector<uint8_t> bytes;
    if (text) {
        bytes.assign(text->begin(), text->end());
    } else {
        std::string error;
        auto read = ReadFileBytes(*file, kLargestFile, &error);
        if (!read) {
            context.err << "krm2468-tool: " << error << "\n";
            return kExitFailed;
        }
        bytes = std::move(*read);
    }
    const uint16_t crc = Crc16(bytes);
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["crc16"] = crc;
        json["length"] = bytes.size();
        context.out << json.dump() << "\n";
    } else {
        // Six characters and the terminator fit in 8: a CRC of 0xAB prints as 0x00AB.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", crc);
        context.out << hex << "\n";
    }
    return kExitOk;
}

}  // namespace krm
