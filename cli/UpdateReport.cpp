/*
 * Turns each way an update can end into three things: a closed log, words or a JSON document for
 * the user, and an exit code. NothingWritten, FailedBefore and Finished are the endings; each
 * builds on the common fields from Document and leaves through Print, the one place that writes
 * JSON. Words on standard output are held back under --json, so the document stands there alone,
 * while failure words go to standard error in both modes. The tags given at construction turn the
 * job's indexes into component names.
 */
#include "cli/UpdateReport.h"

#include "report/DeviceVersions.h"
#include "report/PhaseText.h"
#include "report/StatusText.h"
#include "report/TextEncoding.h"

namespace krm {
namespace {

constexpr const char* kUpdated = "Firmware has been updated.";
constexpr const char* kNothingWritten = "No update was written.";

// These keys go both into the log and into the JSON "phase". kStart leaves the switch for the last
// return, so a value is returned on every path.
const char* StepKey(UpdateReport::Step step) {
    switch (step) {
        case UpdateReport::Step::kPackage:
            return "package";
        case UpdateReport::Step::kSearch:
            return "search";
        case UpdateReport::Step::kStart:
            break;
    }
    return "start";
}

}  // namespace

UpdateReport::UpdateReport(ToolContext& context, std::vector<std::string> tags, UpdateLog& log)
    : context_(context), tags_(std::move(tags)), log_(log) {}

// The status is ok here although "updated" stays false; the two together tell a JSON reader this
// ending from a finished update.
int UpdateReport::NothingWritten() {
    log_.End(kStatusOk);
    if (!context_.options.json) {
        context_.out << kNothingWritten << "\n";
    }
    return Print(Document(kStatusOk, 0), kExitOk);
}

int UpdateReport::FailedBefore(Step step, int status) {
    // Entered here because the caller may not have got that far: when the session cannot start,
    // the log still stands at "package" while the failure is reported for the search step.
    log_.Enter(StepKey(step));
    log_.End(status);
    nlohmann::ordered_json json = Document(status, 0);
    Describe(json, status, StepKey(step));
    return Print(json, kExitFailed);
}

int UpdateReport::Finished(const UpdateOutcome& outcome) {
    nlohmann::ordered_json json = Document(outcome.status, outcome.written);
    json["updated"] = outcome.status == kStatusOk;
    const UpdateState& step = outcome.endedIn;
    // Only in these two phases does the index name a component. In any other phase the log gets an
    // empty tag and the JSON no "component".
    const bool entry = step.phase == UpdatePhase::kWriting || step.phase == UpdatePhase::kFinishing;
    log_.End(outcome.status, PhaseKey(step.phase), entry ? TagAt(step.index) : std::string());
    if (outcome.status != kStatusOk) {
        Describe(json, outcome.status, PhaseKey(step.phase));
        if (step.phase == UpdatePhase::kWriting || step.phase == UpdatePhase::kFinishing) {
            json["component"] = TagAt(step.index);
        }
        const std::string phase = PhaseText(step.phase, TagAt(step.index));
        // A phase without a text of its own would leave the message ending in "while", so the
        // start of the update is named instead.
        SayFailure(outcome, phase.empty() ? "starting the update" : phase);
    } else if (!context_.options.json) {
        context_.out << kUpdated << "\n";
    }
    // Runs after success and failure alike, so versions read back after a failed update are
    // reported too.
    AddDetail(json, outcome);
    // This ending has its own exit code, so a script can tell it from other failures without
    // reading the JSON.
    if (outcome.status == kStatusStayedInUpdateMode) {
        return Print(json, kExitStayedInUpdateMode);
    }
    return Print(json, outcome.status == kStatusOk ? kExitOk : kExitFailed);
}

// An index past the tags gives an empty string instead of a read beyond the vector.
std::string UpdateReport::TagAt(uint32_t index) const {
    return index < tags_.size() ? tags_[index] : "";
}

// Whether the package was written and checked, what the device confirmed, and whether the
// device was left in update mode.
nlohmann::ordered_json UpdateReport::Document(int status, uint32_t written) const {
    // The ordered type keeps keys as they are inserted, so "status" comes first in the output.
    // `written` counts components from the front of the job: with tags A, B, C and written 2, the
    // array is ["A","B"].
    nlohmann::ordered_json json;
    json["status"] = status;
    json["updated"] = false;
    json["written"] = nlohmann::ordered_json::array();
    for (uint32_t index = 0; index < written; ++index) {
        json["written"].push_back(TagAt(index));
    }
    json["stayed_in_update_mode"] = status == kStatusStayedInUpdateMode;
    return json;
}

void UpdateReport::Describe(nlohmann::ordered_json& json, int status, const std::string& phase) {
    json["meaning"] = DescribeStatus(status).meaning;
    json["phase"] = phase;
}

void UpdateReport::SayFailure(const UpdateOutcome& outcome, const std::string& phase) {
    const StatusText text = DescribeStatus(outcome.status);
    // The phase completes the sentence, as in "(status 5 while starting the update)". The meaning
    // gets its full stop here; the next step is printed as it stands.
    context_.err << "krm2468-tool: " << kFailed << " (status " << outcome.status << " while "
                 << phase << ")\n"
                 << "krm2468-tool: " << text.meaning << ".\n";
    if (outcome.mismatch) {
        context_.err << "krm2468-tool: " << MismatchText(*outcome.mismatch) << ".\n";
    }
    context_.err << "krm2468-tool: " << text.nextStep << "\n";
}

// The versions read back, and the component that differs.
void UpdateReport::AddDetail(nlohmann::ordered_json& json, const UpdateOutcome& outcome) const {
    if (const auto& mismatch = outcome.mismatch) {
        // A version the device did not tell becomes null, which keeps it apart from an empty text.
        // The texts are converted first because dump() throws on strings that are not valid UTF-8.
        json["mismatch"] = {
            {"component", ComponentName(mismatch->kind)},
            {"reads", mismatch->reads ? nlohmann::ordered_json(Latin1ToUtf8(*mismatch->reads))
                                      : nlohmann::ordered_json(nullptr)},
            {"written", Latin1ToUtf8(mismatch->written)}};
    }
    if (outcome.versionsAfter) {
        json["versions"] = VersionTexts(*outcome.versionsAfter);
        if (!context_.options.json) {
            context_.out << "Device versions now:\n";
            PrintVersions(context_.out, *outcome.versionsAfter);
        }
    }
}

std::string UpdateReport::MismatchText(const UpdateOutcome::Mismatch& mismatch) {
    const std::string name = ComponentName(mismatch.kind);
    const std::string written = Latin1ToUtf8(mismatch.written);
    // The full stop is left to SayFailure. With 1.03 written and 1.02 read back, the text is the
    // name followed by "reads 1.02 after 1.03 was written".
    if (!mismatch.reads) {
        return name + " does not tell its version after " + written + " was written";
    }
    return name + " reads " + Latin1ToUtf8(*mismatch.reads) + " after " + written + " was written";
}

// Without --json this only hands the exit code back, so an ending can close with one return.
// dump() without an indent keeps the document on a single line.
int UpdateReport::Print(const nlohmann::ordered_json& json, int exitCode) {
    if (context_.options.json) {
        context_.out << json.dump() << "\n";
    }
    return exitCode;
}

}  // namespace krm
