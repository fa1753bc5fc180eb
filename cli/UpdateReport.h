#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/ToolContext.h"
#include "report/UpdateLog.h"
#include "workers/UpdateOutcome.h"

namespace krm {

// How `krm2468-tool update` ends: for people, words on standard output and standard error; with
// --json, exactly one document on standard output, whatever the outcome.
class UpdateReport {
  public:
    // The line that opens every failure the tool reports, whatever stopped the update.
    static constexpr const char* kFailed = "Failed to update firmware.";

    // The tool's own steps, before the update thread runs.
    enum class Step { kPackage, kSearch, kStart };

    // `tags`: the package's components in the job's order, as the tool names them. The ending
    // goes into `log` as well.
    UpdateReport(ToolContext& context, std::vector<std::string> tags, UpdateLog& log);

    // Nothing out of date, and nothing written.
    int NothingWritten();
    // A failure before the update thread ran; its cause is already on standard error.
    int FailedBefore(Step step, int status);
    // The update thread's result, with its detail.
    int Finished(const UpdateOutcome& outcome);

  private:
    std::string TagAt(uint32_t index) const;
    nlohmann::ordered_json Document(int status, uint32_t written) const;
    static void Describe(nlohmann::ordered_json& json, int status, const std::string& phase);
    void SayFailure(const UpdateOutcome& outcome, const std::string& phase);
    void AddDetail(nlohmann::ordered_json& json, const UpdateOutcome& outcome) const;
    static std::string MismatchText(const UpdateOutcome::Mismatch& mismatch);
    int Print(const nlohmann::ordered_json& json, int exitCode);

    ToolContext& context_;
    std::vector<std::string> tags_;
    UpdateLog& log_;
};

}  // namespace krm
