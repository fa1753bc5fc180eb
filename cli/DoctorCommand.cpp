/*
 * Runs the checks that precede an update and reports what they found, as text or as JSON.
 * RunDoctor opens a session, looks for the device on the active bus, runs Preflight against that
 * target and prints the results in the order they came. Once the checks have run, the exit code
 * follows the blocking ones alone, so warnings still end in kExitOk.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/BusSession.h"
#include "cli/Subcommands.h"
#include "preflight/Preflight.h"
#include "report/PreflightJson.h"

namespace krm {
namespace {

constexpr int kVerdictColumn = 11;  // "[blocking] " and the others padded to it

void PrintIndented(std::ostream& out, const std::string& text) {
    // getline drops the line ends, so a multi-line fix gets each line indented, and a final
    // newline adds no empty line.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        out << "    " << line << "\n";
    }
}

void PrintCheck(std::ostream& out, const PreflightCheck& check) {
    std::string verdict = std::string("[") + PreflightCheck::VerdictName(check.verdict) + "]";
    // `[blocking]` has 10 characters, so padding to 11 leaves one space before the id.
    verdict.resize(kVerdictColumn, ' ');
    out << verdict << check.id << ": " << check.found << "\n";
    if (check.Failed() && !check.fix.empty()) {
        PrintIndented(out, check.fix);
    }
}

void PrintSummary(std::ostream& out, const std::vector<PreflightCheck>& checks, bool connected) {
    // The branches run from worst to mildest and one summary is printed: a blocking check hides
    // the line about warnings, and a missing device is mentioned only when no check failed.
    if (Preflight::AnyBlocking(checks)) {
        out << "\nAn update would fail now: fix what is marked [blocking] first.\n";
    } else if (std::any_of(checks.begin(), checks.end(),
                           [](const PreflightCheck& check) { return check.Failed(); })) {
        out << "\nAn update may go ahead; the warnings above say what may trouble it.\n";
    } else if (!connected) {
        out << "\nConnect KRM-2468 and run doctor again for the checks of the device.\n";
    } else {
        out << "\nNothing stands in the way of an update.\n";
    }
}

}  // namespace

int RunDoctor(ToolContext& context) {
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    BusSession session;
    if (const int usage = session.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    HidBus& bus = HidBus::Active();
    // Found here rather than through session.RunPreflight() because PrintSummary also needs
    // target.Connected().
    const PreflightTarget target = PreflightTarget::Find(bus, session.EmulatedDevice() != nullptr);
    const std::vector<PreflightCheck> checks =
        Preflight(PreflightSetup::System(), target, bus).Run();
    const bool blocked = Preflight::AnyBlocking(checks);
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["checks"] = PreflightJson::Of(checks);
        json["blocking"] = blocked;
        context.out << json.dump() << "\n";
    } else {
        for (const PreflightCheck& check : checks) {
            PrintCheck(context.out, check);
        }
        PrintSummary(context.out, checks, target.Connected());
    }
    return blocked ? kExitFailed : kExitOk;
}

}  // namespace krm
