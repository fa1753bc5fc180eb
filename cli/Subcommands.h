#pragma once

#include "cli/ToolContext.h"

namespace krm {

// One function per subcommand; each returns the process exit code.
int RunDescriptor(ToolContext& context);
int RunCrc16(ToolContext& context);
int RunList(ToolContext& context);
int RunVersions(ToolContext& context);
int RunCommand(ToolContext& context);
int RunUpdate(ToolContext& context);
int RunInspect(ToolContext& context);
int RunExportCarried(ToolContext& context);
int RunReport(ToolContext& context);
int RunDoctor(ToolContext& context);

}  // namespace krm
