#include "cli/Tool.h"

#include <array>

#include "cli/Subcommands.h"

namespace krm {
namespace {

struct Subcommand {
    const char* name;
    int (*run)(ToolContext&);
};

constexpr std::array kSubcommands = {
    Subcommand{"descriptor", RunDescriptor},
    Subcommand{"crc16", RunCrc16},
};

}  // namespace

std::string Tool::HelpText() {
    return R"(Usage: krm2468-tool [GLOBAL OPTIONS] SUBCOMMAND [ARGUMENTS]

Subcommands:
  descriptor FILE | --hex HEX   report byte lengths (identifier byte counted) and the first
                                output report identifier of a raw HID report descriptor
  crc16 FILE | --text TEXT      CRC-16/GENIBUS of a file or a text

Global options:
  --json      machine-readable output, one JSON document
  --help      this text

Exit codes: 0 success, 1 the operation failed, 2 usage error.
)";
}

int Tool::Run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
              bool terminal) {
    ToolOptions options = ToolOptions::Parse(argv);
    ToolContext context{options, ArgList(options.args), out, err, terminal};
    if (options.help) {
        out << HelpText();
        return kExitOk;
    }
    if (options.subcommand.empty()) {
        return UsageError(context, "no subcommand given");
    }
    for (const Subcommand& subcommand : kSubcommands) {
        if (options.subcommand == subcommand.name) {
            return subcommand.run(context);
        }
    }
    return UsageError(context, "unknown subcommand '" + options.subcommand + "'");
}

}  // namespace krm
