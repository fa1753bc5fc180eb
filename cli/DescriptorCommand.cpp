/*
 * Reads a HID report descriptor from a file or from hex text and prints the report lengths and the
 * output report id that the parser finds in it. Both sources fill the same byte vector, which goes
 * through ReportDescriptorParser once. Wrong arguments end in a usage error, while an unreadable
 * file or a descriptor the parser refuses ends in kExitFailed.
 */
#include <nlohmann/json.hpp>

#include "cli/HexText.h"
#include "cli/Subcommands.h"
#include "platform/ReportDescriptorParser.h"
#include "report/FileBytes.h"

namespace krm {
namespace {

// HID report descriptors are at most 4096 bytes (the kernel's HID_MAX_DESCRIPTOR_SIZE).
constexpr size_t kLargestDescriptor = 4096;

}  // namespace

int RunDescriptor(ToolContext& context) {
    // Must come before TakePositional, which would otherwise pick the hex text as the file name.
    const std::optional<std::string> hex = context.args.TakeOption("--hex");
    const std::optional<std::string> file = context.args.TakePositional();
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    // True when both sources or neither were given.
    if (hex.has_value() == file.has_value()) {
        return UsageError(context, "descriptor takes one FILE or --hex HEX");
    }
    std::vector<uint8_t> descriptor;
    if (hex) {
        const auto parsed = ParseHex(*hex);
        if (!parsed) {
            return UsageError(context, "--hex wants hex pairs such as '05 01 09 02'");
        }
        descriptor = *parsed;
    } else {
        std::string error;
        // A file above the limit is refused here with the reason in `error`, before the parser
        // sees it.
        const auto bytes = ReadFileBytes(*file, kLargestDescriptor, &error);
        if (!bytes) {
            context.err << "krm2468-tool: " << error << "\n";
            return kExitFailed;
        }
        descriptor = *bytes;
    }
    ReportCaps caps;
    std::string error;
    if (!ReportDescriptorParser::Parse(descriptor, &caps, &error)) {
        context.err << "krm2468-tool: malformed report descriptor: " << error << "\n";
        return kExitFailed;
    }
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["input"] = caps.inputLength;
        json["output"] = caps.outputLength;
        json["feature"] = caps.featureLength;
        json["output_report_id"] = caps.firstOutputReportId;
        context.out << json.dump() << "\n";
    } else {
        // The int{} conversion makes the id print as a number, where a byte type would print as a
        // character.
        context.out << "input report:     " << caps.inputLength << " bytes\n"
                    << "output report:    " << caps.outputLength << " bytes\n"
                    << "feature report:   " << caps.featureLength << " bytes\n"
                    << "output report id: " << int{caps.firstOutputReportId} << "\n"
                    << "(lengths count the report-identifier byte)\n";
    }
    return kExitOk;
}

}  // namespace krm
