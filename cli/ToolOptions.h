#pragma once

#include <optional>
#include <string>
#include <vector>

namespace krm {

// The global options and the subcommand of one krm2468-tool call.
struct ToolOptions {
    bool json = false;
    bool trace = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> emulate;  // settings after "--emulate=", empty for plain --emulate
    std::string subcommand;
    std::vector<std::string> args;  // everything else, for the subcommand

    // Global options may stand anywhere; the first other word names the subcommand.
    static ToolOptions Parse(const std::vector<std::string>& argv);
};

}  // namespace krm
