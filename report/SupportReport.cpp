/*
 * Collects what a session knows about its package, device, update and trace, and turns it into one
 * JSON document with a readable summary at its head. The setters only store and may be called in
 * any order; a section whose setter was not called still appears, as "none", null, zeros or an
 * empty list. Document() builds each section afresh from the stored state, Summary() words the
 * same state as text, and WriteTo() saves the document through a temporary file.
 */
#include "report/SupportReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "firmware/ComponentKind.h"
#include "report/DeviceVersions.h"
#include "report/FileBytes.h"
#include "report/PreflightJson.h"
#include "report/StatusText.h"
#include "report/SystemNames.h"

namespace krm {
namespace {

// Pads to four digits, so 0x1a gives "0x001a"; those six characters and the closing zero fit the
// eight bytes.
std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

const char* ModeName(DeviceMode mode) {
    switch (mode) {
        case kModeNormal:
            return "normal";
        case kModeUpdate:
            return "update";
        // Takes kModeNoDevice as well as a value outside the enumeration.
        default:
            break;
    }
    return "none";
}

// The C library's words for a failed open or write; a stream that failed without setting errno
// still gets a reason.
std::string SystemReason(int number) {
    return number != 0 ? std::generic_category().message(number) : std::string("write failed");
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        // No separator goes in while the text is still empty, so "a" and "b" joined by ", " give
        // "a, b".
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

}  // namespace

SupportReport::SupportReport(std::string program) : program_(std::move(program)) {}

void SupportReport::SetPackage(std::string source, std::vector<Component> components) {
    packageSource_ = std::move(source);
    components_ = std::move(components);
}

void SupportReport::SetDevice(std::optional<Device> device) {
    device_ = std::move(device);
}

void SupportReport::SetUpdate(Update update) {
    update_ = std::move(update);
}

// Keeps the pointer, not a copy: the recorder must outlive every later Document(), Summary() or
// WriteTo(), which read its lines as they stand at that moment. Null means no trace.
void SupportReport::SetTrace(const CTraceRecorder* trace) {
    trace_ = trace;
}

void SupportReport::SetPreflight(const std::vector<PreflightCheck>& checks) {
    // Converted at once, so the caller's list is not needed after this call.
    preflight_ = PreflightJson::Of(checks);
}

nlohmann::ordered_json SupportReport::Document() const {
    // An ordered object keeps its keys in the order they are first assigned, so the order of these
    // lines is the order in the file and the summary stays on top.
    nlohmann::ordered_json json;
    json["summary"] = Summary();
    json["format"] = kFormat;
    json["program"] = program_;
    json["system"] = SystemJson();
    json["package"] = PackageJson();
    json["device"] = DeviceJson();
    json["preflight"] = preflight_;
    json["update"] = UpdateJson();
    json["trace"] = TraceJson();
    return json;
}

// A few lines a person reads before anything else.
std::string SupportReport::Summary() const {
    // Reads the names from the JSON section, so summary and section use the same source.
    const nlohmann::ordered_json system = SystemJson();
    std::string text = program_ + " on " + system["sysname"].get<std::string>() + " " +
                       system["release"].get<std::string>() + " " +
                       system["machine"].get<std::string>() + "\n";
    std::vector<std::string> package;
    for (const Component& component : components_) {
        package.push_back(component.tag + " " + component.version);
    }
    // With no package set this reads "Package (none): none".
    text += "Package (" + packageSource_ +
            "): " + (package.empty() ? std::string("none") : Joined(package, ", ")) + "\n";
    if (device_) {
        std::vector<std::string> versions;
        // Stops at the shorter of the device's list and the known kinds, so ComponentName() is not
        // asked for a slot past kComponentKinds.
        for (size_t slot = 0; slot < device_->versions.size() && slot < kComponentKinds; ++slot) {
            versions.push_back(ComponentName(slot) + " " + device_->versions[slot]);
        }
        text += "Device: KRM-2468 " + Hex4(device_->productId) + " in " + ModeName(device_->mode) +
                " mode" + (versions.empty() ? "" : ", " + Joined(versions, ", ")) + "\n";
    } else {
        text += "Device: none found\n";
    }
    text += UpdateSummary();
    if (trace_ != nullptr) {
        text += "Trace: the last " + std::to_string(trace_->Lines().size()) + " lines (" +
                std::to_string(trace_->Dropped()) + " older ones dropped)\n";
    }
    return text;
}

// Names a step for a failed or unfinished update only; a success needs none.
std::string SupportReport::UpdateSummary() const {
    if (!update_) {
        return "Last update: none in this session\n";
    }
    // The step the result was decided in: the steps after it (leaving update mode after a
    // failed write) went on as usual.
    const auto decided = std::find_if(
        update_->steps.rbegin(), update_->steps.rend(),
        [&](const Step& step) { return update_->ended && step.status == update_->status; });
    // Without a match, as in an update still running, the last step entered is named; with no
    // steps at all the text leaves the place out.
    const Step* named = decided != update_->steps.rend() ? &*decided
                        : update_->steps.empty()         ? nullptr
                                                         : &update_->steps.back();
    const std::string where =
        named == nullptr
            ? std::string()
            : " in step " + named->phase + (named->component.empty() ? "" : " " + named->component);
    if (!update_->ended) {
        return "Last update: had not ended when this was written" + where + "\n";
    }
    if (update_->status == 0) {
        return "Last update: ended with status 0 (success)\n";
    }
    return "Last update: failed with status " + std::to_string(update_->status) + where + ": " +
           DescribeStatus(update_->status).meaning + "\n";
}

// `reason` is written only on failure and must not be null then.
bool SupportReport::WriteTo(const std::string& path, std::string* reason) const {
    const std::filesystem::path target = PathFromUtf8(path);
    std::filesystem::path temporary = target;
    // Appends to the file name itself, so "out/report.json" becomes "out/report.json.part": the
    // same directory, which keeps the rename within one file system.
    temporary += ".part";
    {
        // Library calls do not reset errno on success, so an old value would otherwise be given as
        // the reason.
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // dump() throws on text that is not valid UTF-8, so strings handed to the setters must
        // already be UTF-8.
        file << Document().dump(2) << "\n";
        // Flushing brings out errors still hidden in the buffer. A failed open ends here too,
        // since the stream stays in its failed state through the writes.
        if (!file.flush()) {
            *reason = SystemReason(errno);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    // The block above has closed the stream by now; Windows may refuse to rename a file that is
    // still open.
    std::error_code code;
    // Replaces a file already at `target`, which stays untouched until this point.
    std::filesystem::rename(temporary, target, code);
    if (code) {
        *reason = code.message();
        // The reason is copied by now, so `code` can take the removal's result, which nobody
        // reads.
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

// The system's name, release and machine; never the host's name.
nlohmann::ordered_json SupportReport::SystemJson() {
    nlohmann::ordered_json json;
    const SystemNames names = SystemNames::OfThisSystem();
    json["sysname"] = names.sysname;
    json["release"] = names.release;
    json["machine"] = names.machine;
    return json;
}

nlohmann::ordered_json SupportReport::PackageJson() const {
    nlohmann::ordered_json json;
    json["source"] = packageSource_;
    // Set before the loop so that an empty package gives [] and not null.
    json["components"] = nlohmann::ordered_json::array();
    for (const Component& component : components_) {
        // Each inner pair starts with a string, so the library makes one object with these three
        // keys.
        json["components"].push_back(
            {{"tag", component.tag}, {"version", component.version}, {"length", component.length}});
    }
    return json;
}

// Identity and versions; the bus's serial number is left out on purpose.
nlohmann::ordered_json SupportReport::DeviceJson() const {
    // Without a device the whole section is null.
    if (!device_) {
        return nullptr;
    }
    nlohmann::ordered_json json;
    json["vendor"] = Hex4(device_->vendorId);
    json["product"] = Hex4(device_->productId);
    json["mode"] = ModeName(device_->mode);
    json["place"] = device_->place;
    // hidraw does not tell the port's speed.
    json["port_speed"] = nullptr;
    // Starts as an object so that a device without versions gives {} and not null.
    json["versions"] = nlohmann::ordered_json::object();
    for (size_t slot = 0; slot < device_->versions.size() && slot < kComponentKinds; ++slot) {
        json["versions"][ComponentName(slot)] = device_->versions[slot];
    }
    return json;
}

nlohmann::ordered_json SupportReport::UpdateJson() const {
    if (!update_) {
        return nullptr;
    }
    nlohmann::ordered_json json;
    json["ended"] = update_->ended;
    // Until the update has ended the stored status means nothing, so null goes out with the words
    // "not ended".
    json["status"] = update_->ended ? nlohmann::ordered_json(update_->status) : nullptr;
    json["status_text"] = update_->ended ? DescribeStatus(update_->status).meaning : "not ended";
    json["steps"] = nlohmann::ordered_json::array();
    for (const Step& step : update_->steps) {
        nlohmann::ordered_json item;
        item["phase"] = step.phase;
        // A step without a component gets null, not an empty string.
        item["component"] = step.component.empty() ? nlohmann::ordered_json(nullptr)
                                                   : nlohmann::ordered_json(step.component);
        item["start_ms"] = step.startMs;
        item["status"] = step.status;
        item["status_text"] = DescribeStatus(step.status).meaning;
        json["steps"].push_back(item);
    }
    return json;
}

// The lines exactly as --trace writes them, each with its time.
nlohmann::ordered_json SupportReport::TraceJson() const {
    nlohmann::ordered_json json;
    // The keys are there without a recorder too, so the section keeps its shape.
    json["capacity"] = trace_ != nullptr ? trace_->Capacity() : 0;
    json["dropped"] = trace_ != nullptr ? trace_->Dropped() : 0;
    json["lines"] = nlohmann::ordered_json::array();
    if (trace_ != nullptr) {
        for (const CTraceRecorder::Entry& entry : trace_->Lines()) {
            // "lines" is already an array, so the two pairs are appended as one object with the
            // keys "ms" and "line".
            json["lines"].push_back({{"ms", entry.ms}, {"line", entry.line}});
        }
    }
    return json;
}

}  // namespace krm
