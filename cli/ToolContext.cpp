/*
 * Turns wrong arguments into a message on the context's error stream and an exit code.
 */
#include "cli/ToolContext.h"

namespace krm {

int UsageError(ToolContext& context, const std::string& message) {
    context.err << "krm2468-tool: " << message << "\nTry 'krm2468-tool --help'.\n";
    return kExitUsage;
}

// Call it once the subcommand has taken its own arguments, since whatever remains is refused.
int RejectLeftovers(ToolContext& context) {
    if (context.args.MissingValue()) {
        return UsageError(context, context.args.Missing() + " needs a value");
    }
    if (!context.args.Empty()) {
        return UsageError(context, "unexpected argument '" + context.args.First() + "'");
    }
    return kExitOk;
}

}  // namespace krm
