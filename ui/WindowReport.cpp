/*
 * Gathers what the window knows into one support report. Of starts it with the program's name and
 * version, then adds the package, device, checks, update and trace. Package and update are set
 * only when the facts hold them, while the program's version and the trace come from the shared
 * CAppFacts.
 */
#include "ui/WindowReport.h"

#include "report/PackageComponents.h"
#include "report/ReportDevice.h"
#include "ui/CAppFacts.h"
#include "ui/Utf8Text.h"

namespace krm {

SupportReport WindowReport::Of(const Facts& facts) {
    SupportReport report(ProgramText());
    if (facts.slots != nullptr) {
        report.SetPackage(facts.packageSource, PackageComponents(*facts.slots));
    }
    report.SetDevice(ReportDevice(VersionsOf(facts.versions)));
    report.SetPreflight(facts.checks);
    if (facts.update) {
        report.SetUpdate(*facts.update);
    }
    report.SetTrace(CAppFacts::Current().trace);
    return report;
}

std::string WindowReport::ProgramText() {
    const CAppFacts& facts = CAppFacts::Current();
    return "krm2468-updater " + std::to_string(facts.versionMajor) + "." +
           std::to_string(facts.versionMinor) + "." + std::to_string(facts.versionBuild);
}

CLinkOwner::Versions WindowReport::VersionsOf(
    const std::array<std::string, kComponentKinds>& shown) {
    CLinkOwner::Versions versions;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        // Skipped kinds keep their initial entry, so the placeholder "---" is not reported as a
        // version.
        if (!shown[kind].empty() && shown[kind] != "---") {
            versions[kind] = Utf8Text::ToWide(shown[kind]);
        }
    }
    return versions;
}

}  // namespace krm
