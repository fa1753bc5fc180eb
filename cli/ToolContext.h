#pragma once

#include <istream>
#include <ostream>

#include "cli/ArgList.h"
#include "cli/ToolOptions.h"

namespace krm {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Everything was written, but the device stayed in update mode: plug it in again.
inline constexpr int kExitStayedInUpdateMode = 3;

// What a subcommand works with: its options and arguments, and where it writes.
struct ToolContext {
    ToolOptions options;
    ArgList args;
    std::istream& in;  // answers to questions
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;  // standard output is a terminal: progress bars and questions allowed
};

// Reports a usage error on standard error; returns kExitUsage.
int UsageError(ToolContext& context, const std::string& message);

// Reports leftover arguments as a usage error (kExitUsage), or returns kExitOk when none are.
int RejectLeftovers(ToolContext& context);

}  // namespace krm
