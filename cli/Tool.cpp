/*
 * Takes a command line from its words to an exit code. Run parses the options, answers --help and
 * --version itself, and otherwise looks the subcommand up in kSubcommands and returns what its
 * function returns. The streams are passed in and kept by reference in the context, so they have
 * to outlive the call. Global options are parsed but not acted on here, apart from help and
 * version; the rest reach the subcommand through the context.
 */
#include "cli/Tool.h"

#include <array>
#include <iostream>

#include "cli/Subcommands.h"

namespace krm {
namespace {

// Ties the word typed by the user to the function that runs it; the function's result becomes the
// exit code of the process.
struct Subcommand {
    const char* name;
    int (*run)(ToolContext&);
};

// The array's size follows from its entries, so a new subcommand needs no count changed. It does
// need its own lines in HelpText, which is separate text. Names must differ, as the first match
// wins.
constexpr std::array kSubcommands = {
    Subcommand{"descriptor", RunDescriptor},
    Subcommand{"crc16", RunCrc16},
    Subcommand{"list", RunList},
    Subcommand{"versions", RunVersions},
    Subcommand{"command", RunCommand},
    Subcommand{"update", RunUpdate},
    Subcommand{"inspect", RunInspect},
    Subcommand{"export-carried", RunExportCarried},
    Subcommand{"report", RunReport},
    Subcommand{"doctor", RunDoctor},
};

}  // namespace

// A fixed text that nothing ties to kSubcommands, the option parser or the kExit constants, so a
// change to one of those has to be repeated here. It ends with its own newline, and Run prints it
// as it is.
std::string Tool::HelpText() {
    return R"(Usage: krm2468-tool [GLOBAL OPTIONS] SUBCOMMAND [ARGUMENTS]

Subcommands:
  list                          KRM-2468 devices on the bus: path, product, mode, and whether
                                this user may open them
  doctor                        check, before an update, what commonly stops one: access in
                                normal and update mode, other programs holding the device,
                                hubs on the way, another update, the battery; exit 1 when
                                a check blocks the update
  versions                      open the link and read the five component versions ("---"
                                where the device does not tell)
  update [--package FILE] [--yes] [--report REPORT]
                                update the device with the carried package (or FILE); asks
                                first when nothing is out of date, unless --yes is given;
                                REPORT: write a report of the update when it ends
  report FILE                   write a report to send with a problem: program, system,
                                package, device and its versions, the last reports both ways
                                (JSON, docs/report.md; no serial numbers, host or user names)
  command CODE [--block HEX] [--buffer HEX | --buffer-size N]
                                run one numbered command (0 to 166); print its status, the
                                188-byte block after it and the caller buffer
  inspect FILE | --carried      split a package (or read a "SIAM" sub-file): each component's
                                slot, tag, offset, length, version, integrity, CRC; a package
                                that is not whole is refused (exit 1), with where and why
  export-carried FILE           write the carried firmware package to FILE
  descriptor FILE | --hex HEX   report byte lengths (identifier byte counted) and the first
                                output report identifier of a raw HID report descriptor
  crc16 FILE | --text TEXT      CRC-16/GENIBUS of a file or a text

Global options:
  --emulate[=KEY=VALUE,...]     work on an in-process bus with an emulated KRM-2468; settings
                                such as mode=update, version=3.13, report-ms=1, restart-ms=500,
                                and faults (see docs/emulator.md); speedup=N runs the whole
                                call on a clock N times fast; replay=REPORT answers as the
                                device recorded in REPORT did
  --trace     every report to standard error, one line each: '>' to the device, '<' from
              it, then the 64 bytes after the report identifier in hex; '+ PPPP' when the
              device is opened showing product PPPP, '-' when it leaves the bus
  --json      machine-readable output, one JSON document
  --help      this text
  --version   the tool's name and version

Exit codes: 0 success, 1 the operation failed, 2 usage error, 3 the firmware was written but
the device stayed in update mode (unplug it and plug it in again).
)";
}

// KRM_RELEASE_VERSION is a macro that must be defined at build time. The text carries no newline,
// because RunReport also puts it into the support report; Run adds one when it prints it.
std::string Tool::VersionText() {
    return std::string("krm2468-tool ") + KRM_RELEASE_VERSION;
}

int Tool::Run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
              bool terminal) {
    return Run(argv, std::cin, out, err, terminal);
}

int Tool::Run(const std::vector<std::string>& argv, std::istream& in, std::ostream& out,
              std::ostream& err, bool terminal) {
    ToolOptions options = ToolOptions::Parse(argv);
    // The context gets its own copy of the options, while the local ones are still read below for
    // help, version and the subcommand name.
    ToolContext context{options, ArgList(options.args), in, out, err, terminal};
    // Help is tested first, so it wins over --version, a subcommand and even unknown options:
    // "update --help" prints the text and updates nothing.
    if (options.help) {
        out << HelpText();
        return kExitOk;
    }
    if (options.version) {
        out << VersionText() << '\n';
        return kExitOk;
    }
    // For "--bogus" alone the message names that option; for an empty call, or one with only
    // global options such as --json, it says that no subcommand was given.
    if (options.subcommand.empty()) {
        // Only options are left: the first one is no global option.
        return UsageError(context, options.args.empty()
                                       ? "no subcommand given"
                                       : "unknown option '" + options.args.front() +
                                             "', and no subcommand given");
    }
    // The whole name has to match, with no abbreviations and with case counting. Arguments the
    // subcommand does not know are not noticed here; it has to refuse them itself, for which
    // RejectLeftovers exists.
    for (const Subcommand& subcommand : kSubcommands) {
        if (options.subcommand == subcommand.name) {
            return subcommand.run(context);
        }
    }
    // An option's value placed before the subcommand ends up here too: in "--package FILE update"
    // the parser takes FILE as the subcommand, so options with a separate value belong after it.
    return UsageError(context, "unknown subcommand '" + options.subcommand + "'");
}

}  // namespace krm
