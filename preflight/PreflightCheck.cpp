/*
 * Gives each verdict its word; kUnknown and any value outside the enum share the default,
 * "unknown".
 */
#include "preflight/PreflightCheck.h"

namespace krm {

const char* PreflightCheck::VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kOk:
            return "ok";
        case Verdict::kWarning:
            return "warning";
        case Verdict::kBlocking:
            return "blocking";
        default:
            return "unknown";
    }
}

}  // namespace krm
