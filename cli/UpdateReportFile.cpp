/*
 * Collects the facts of one update run and writes them as a support report, doing nothing without
 * a path or after a failed write.
 */
#include "cli/UpdateReportFile.h"

#include "cli/Tool.h"
#include "report/ReportDevice.h"

namespace krm {

UpdateReportFile::UpdateReportFile(ToolContext& context, const BusSession& bus,
                                   std::optional<std::string> path)
    : context_(context), bus_(bus), path_(std::move(path)), report_(Tool::VersionText()) {
    report_.SetTrace(&bus_.Trace());
    if (path_) {
        report_.SetPreflight(bus_.RunPreflight());  // as things stood before the update
    }
}

void UpdateReportFile::SetPackage(std::string source,
                                  std::vector<SupportReport::Component> components) {
    report_.SetPackage(std::move(source), std::move(components));
}

void UpdateReportFile::Save() {
    if (!path_ || failed_) {
        return;
    }
    // Set afresh at each save, because the versions and the log change between saves; the trace
    // was handed over once, by pointer.
    report_.SetDevice(ReportDevice(versions_));
    report_.SetUpdate(log_.Update());
    std::string error;
    if (!report_.WriteTo(*path_, &error)) {
        failed_ = true;
        context_.err << "krm2468-tool: cannot write " << *path_ << ": " << error << "\n";
    }
}

}  // namespace krm
