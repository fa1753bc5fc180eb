#pragma once

#include "cli/ToolContext.h"

namespace krm {

// One function per subcommand; each returns the process exit code.
int RunDescriptor(ToolContext& context);
int RunCrc16(ToolContext& context);

}  // namespace krm
