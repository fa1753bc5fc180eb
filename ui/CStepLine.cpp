/*
 * Turns the progress of an update run into one line of text: the current step, the time spent in
 * it and, once an estimate exists, the time left. Begin resets everything for a job, Note takes in
 * each state with its tick, and Text only reads what those two stored. The step's wording, and
 * whether its clock restarts, both follow from the text id chosen for the stored phase.
 */
#include "ui/CStepLine.h"

#include <cstdio>

#include "firmware/ComponentKind.h"
#include "ui/AppText.h"
#include "ui/TextIds.h"
#include "ui/Utf8Text.h"

namespace krm {
namespace {

constexpr int kPreparingText = TextIds::kPreparing;
constexpr int kEnteringUpdateModeText = TextIds::kEnteringUpdateMode;
constexpr int kWaitingForDeviceText = TextIds::kWaitingForDevice;
constexpr int kWritingText = TextIds::kWriting;
constexpr int kFinishingText = TextIds::kFinishing;
constexpr int kLeavingUpdateModeText = TextIds::kLeavingUpdateMode;
constexpr int kStepWithTimeText = TextIds::kStepWithTime;
constexpr int kStepWithTimeLeftText = TextIds::kStepWithTimeLeft;

// Minutes and seconds, "1:05".
std::string Duration(uint32_t seconds) {
    // The largest input gives "71582788:15", which fits with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

void CStepLine::Begin(const UpdateJob& job, uint32_t tick) {
    kinds_.clear();
    std::vector<uint32_t> lengths;
    // Kinds and lengths keep the job's entry order, since a state's index later looks up its tag
    // here. Stopping at the array's size keeps an oversized count from reading past it.
    for (uint32_t index = 0; index < job.count && index < job.entries.size(); ++index) {
        kinds_.push_back(job.entries[index].kind);
        lengths.push_back(job.entries[index].length);
    }
    estimate_.emplace(std::move(lengths));
    state_ = UpdateState{};
    stepBegan_ = tick;
}

void CStepLine::Note(const UpdateState& state, uint32_t tick) {
    // Must be taken before state_ is replaced, because StepTextId reads state_.
    const int before = StepTextId();
    const uint32_t indexBefore = state_.index;
    state_ = state;
    // Compares texts rather than phases, so going from kLeavingUpdateMode to kConfirming at the
    // same index keeps the clock running, while a new index under kWriting restarts it.
    if (StepTextId() != before || state.index != indexBefore) {
        stepBegan_ = tick;
    }
    if (estimate_) {
        estimate_->Note(state, tick);
    }
}

std::string CStepLine::Text(uint32_t now) const {
    // Unsigned difference: right across the tick counter's wrap.
    const std::string inStep = Duration((now - stepBegan_) / 1000);
    const std::optional<uint32_t> left = estimate_ ? estimate_->SecondsLeft() : std::nullopt;
    if (left) {
        return Utf8Text::Fill(LoadText(kStepWithTimeLeftText),
                              {StepText(), inStep, Duration(*left)});
    }
    return Utf8Text::Fill(LoadText(kStepWithTimeText), {StepText(), inStep});
}

// Leaving update mode and waiting for the device back in normal mode are one step to the owner.
int CStepLine::StepTextId() const {
    switch (state_.phase) {
        case UpdatePhase::kEnteringUpdateMode:
            return kEnteringUpdateModeText;
        case UpdatePhase::kWaitingForDevice:
            return kWaitingForDeviceText;
        case UpdatePhase::kWriting:
            return kWritingText;
        case UpdatePhase::kFinishing:
            return kFinishingText;
        case UpdatePhase::kLeavingUpdateMode:
        case UpdatePhase::kConfirming:
            return kLeavingUpdateModeText;
        case UpdatePhase::kIdle:
            break;
    }
    return kPreparingText;
}

std::string CStepLine::StepText() const {
    const int id = StepTextId();
    if (id == kWritingText || id == kFinishingText) {
        return Utf8Text::Fill(LoadText(id), {TagOf(state_.index)});
    }
    return LoadText(id);
}

// "UAMC"; the padded "FQI " without its space.
std::string CStepLine::TagOf(uint32_t index) const {
    // An index past the job or a kind outside the tag table yields an empty tag instead of an
    // out-of-range read.
    if (index >= kinds_.size() || kinds_[index] >= kComponentKinds) {
        return std::string();
    }
    const auto& tag = kComponentTag[kinds_[index]];
    return Utf8Text::Trimmed(
        std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

}  // namespace krm
