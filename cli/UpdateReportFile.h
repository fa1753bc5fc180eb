#pragma once

#include <optional>
#include <string>

#include "cli/BusSession.h"
#include "cli/ToolContext.h"
#include "report/SupportReport.h"
#include "report/UpdateLog.h"
#include "workers/CLinkOwner.h"

namespace krm {

// What `update --report FILE` writes: the package, the device, the update's steps and the trace.
// It is written again at each new step, so that a program stopped anyway (a second Ctrl+C) leaves
// the report of its last step; the end of the update writes it once more. Without FILE nothing
// is written.
class UpdateReportFile {
  public:
    UpdateReportFile(ToolContext& context, const BusSession& bus, std::optional<std::string> path);

    UpdateLog& Log() { return log_; }
    void SetPackage(std::string source, std::vector<SupportReport::Component> components);
    void SetVersions(const CLinkOwner::Versions& versions) { versions_ = versions; }

    // Writes the file as things are now; says so once on standard error when it cannot.
    void Save();

  private:
    ToolContext& context_;
    const BusSession& bus_;
    const std::optional<std::string> path_;
    SupportReport report_;
    UpdateLog log_;
    CLinkOwner::Versions versions_{};
    bool failed_ = false;
};

}  // namespace krm
