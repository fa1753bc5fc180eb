/*
 * Sorts the words of a call, in one pass, into global options, the subcommand and its arguments.
 */
#include "cli/ToolOptions.h"

namespace krm {

ToolOptions ToolOptions::Parse(const std::vector<std::string>& argv) {
    ToolOptions options;
    for (const std::string& arg : argv) {
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--emulate") {
            options.emulate = std::string();
        } else if (arg.rfind("--emulate=", 0) == 0) {
            // "--emulate=" has 10 characters, so "--emulate=mode=update" leaves "mode=update".
            options.emulate = arg.substr(10);
        } else if (options.subcommand.empty() && arg.rfind("-", 0) != 0) {
            options.subcommand = arg;
        } else {
            // Unknown options land here unjudged and in order, as do plain words after the
            // subcommand.
            options.args.push_back(arg);
        }
    }
    return options;
}

}  // namespace krm
