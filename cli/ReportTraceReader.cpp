/*
 * Loads a report file and turns its "trace"/"lines" items into recorded lines for a replay. The
 * checks go from the outside in: file size, JSON object, trace, then each item. The result is all
 * or nothing, as the first bad item ends the read with nullopt and a message in `error`, which
 * must not be null.
 */
#include "cli/ReportTraceReader.h"

#include <nlohmann/json.hpp>

#include "report/FileBytes.h"

namespace krm {

std::optional<std::vector<CReplayScript::RecordedLine>> ReportTraceReader::Read(
    const std::string& path, std::string* error) {
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path, kLargestFile, error);
    if (!bytes) {
        return std::nullopt;
    }
    // Without exceptions, malformed JSON comes back as a discarded value, tested just below.
    const nlohmann::json document = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr,
                                                          /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        *error = path + " is not a report: not a JSON object";
        return std::nullopt;
    }
    const auto trace = document.find("trace");
    // The order matters: [] on a const JSON object needs the key to exist, so contains comes
    // first.
    if (trace == document.end() || !trace->is_object() || !trace->contains("lines") ||
        !(*trace)["lines"].is_array()) {
        *error = path + " is not a report: no \"trace\" with \"lines\"";
        return std::nullopt;
    }
    std::vector<CReplayScript::RecordedLine> lines;
    for (const nlohmann::json& item : (*trace)["lines"]) {
        // Counted from 1; each earlier item was added, so the size gives the position.
        const std::string where = path + ": trace line " + std::to_string(lines.size() + 1);
        if (!item.is_object() || !item.contains("ms") || !item.contains("line") ||
            !item["ms"].is_number_unsigned() || !item["line"].is_string()) {
            *error = where + " wants {\"ms\": a count, \"line\": a text}";
            return std::nullopt;
        }
        // Read as 64 bits so that 4294967296 is refused below; a direct 32-bit read would wrap it
        // to 0.
        const auto ms = item["ms"].get<uint64_t>();
        const auto& text = item["line"].get_ref<const std::string&>();
        if (ms > UINT32_MAX || text.size() > kLongestLine) {
            *error = where + " has a time or a length out of range";
            return std::nullopt;
        }
        lines.push_back({static_cast<uint32_t>(ms), text});
    }
    return lines;
}

}  // namespace krm
