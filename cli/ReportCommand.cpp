/*
 * Collects the carried package's components, the device's versions, the bus trace and the
 * preflight result into a SupportReport and writes it to the given file. Arguments are settled
 * before the bus session opens, and the session stays open until the report is written. A device
 * that is absent or does not open leaves the versions empty but does not stop the report.
 */
#include <nlohmann/json.hpp>

#include "cli/BusSession.h"
#include "cli/Subcommands.h"
#include "cli/Tool.h"
#include "device/CDeviceCommApp.h"
#include "report/PackageComponents.h"
#include "report/ReportDevice.h"
#include "report/SupportReport.h"
#include "workers/CDeviceWatcher.h"
#include "workers/CLinkOwner.h"

namespace krm {
namespace {

// The versions of the device on the bus, when its link opens; none read otherwise.
CLinkOwner::Versions ReadVersionsIfThere() {
    const CDeviceWatcher::Presence presence = CDeviceWatcher::Probe();
    CDeviceCommApp comm;
    CLinkOwner owner(comm);
    // With no device present, || skips OnModeReported, so no link is tried.
    if (presence.mode == kModeNoDevice || !owner.OnModeReported(presence.mode)) {
        return {};
    }
    const CLinkOwner::Versions versions = owner.ReadVersions();
    owner.Close();
    return versions;
}

}  // namespace

int RunReport(ToolContext& context) {
    // Taken before RejectLeftovers, which would otherwise refuse FILE as an unexpected argument.
    const std::optional<std::string> path = context.args.TakePositional();
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    if (!path) {
        return UsageError(context, "report takes the FILE to write");
    }
    BusSession bus;
    if (const int usage = bus.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    SupportReport report(Tool::VersionText());
    report.SetPackage("carried", CarriedPackageComponents());
    report.SetDevice(ReportDevice(ReadVersionsIfThere()));
    // Handed over by address; bus is declared before report and therefore destroyed after it.
    report.SetTrace(&bus.Trace());
    report.SetPreflight(bus.RunPreflight());
    std::string error;
    if (!report.WriteTo(*path, &error)) {
        context.err << "krm2468-tool: cannot write " << *path << ": " << error << "\n";
        return kExitFailed;
    }
    if (context.options.json) {
        nlohmann::ordered_json json;
        json["written"] = *path;
        context.out << json.dump() << "\n";
    } else {
        context.out << report.Summary() << "Report written to " << *path << "\n";
    }
    return kExitOk;
}

}  // namespace krm
