#include "ui/CStepLine.h"

#include "firmware/ComponentKind.h"
#include "ui/AppText.h"

namespace krm {
namespace {

constexpr int kPreparingText = 4020;
constexpr int kEnteringUpdateModeText = 4021;
constexpr int kWaitingForDeviceText = 4022;
constexpr int kWritingText = 4023;
constexpr int kFinishingText = 4024;
constexpr int kLeavingUpdateModeText = 4025;
constexpr int kStepWithTimeText = 4026;
constexpr int kStepWithTimeLeftText = 4027;

// Minutes and seconds, "1:05".
QString Duration(uint32_t seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void CStepLine::Begin(const UpdateJob& job, uint32_t tick) {
    kinds_.clear();
    std::vector<uint32_t> lengths;
    for (uint32_t index = 0; index < job.count && index < job.entries.size(); ++index) {
        kinds_.push_back(job.entries[index].kind);
        lengths.push_back(job.entries[index].length);
    }
    estimate_.emplace(std::move(lengths));
    state_ = UpdateState{};
    stepBegan_ = tick;
}

void CStepLine::Note(const UpdateState& state, uint32_t tick) {
    const int before = StepTextId();
    const uint32_t indexBefore = state_.index;
    state_ = state;
    if (StepTextId() != before || state.index != indexBefore) {
        stepBegan_ = tick;
    }
    if (estimate_) {
        estimate_->Note(state, tick);
    }
}

QString CStepLine::Text(uint32_t now) const {
    // Unsigned difference: right across the tick counter's wrap.
    const QString inStep = Duration((now - stepBegan_) / 1000);
    const std::optional<uint32_t> left = estimate_ ? estimate_->SecondsLeft() : std::nullopt;
    if (left) {
        return LoadText(kStepWithTimeLeftText).arg(StepText(), inStep, Duration(*left));
    }
    return LoadText(kStepWithTimeText).arg(StepText(), inStep);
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

QString CStepLine::StepText() const {
    const int id = StepTextId();
    if (id == kWritingText || id == kFinishingText) {
        return LoadText(id).arg(TagOf(state_.index));
    }
    return LoadText(id);
}

// "UAMC"; the padded "FQI " without its space.
QString CStepLine::TagOf(uint32_t index) const {
    if (index >= kinds_.size() || kinds_[index] >= kComponentKinds) {
        return QString();
    }
    const auto& tag = kComponentTag[kinds_[index]];
    return QString::fromLatin1(reinterpret_cast<const char*>(tag.data()), tag.size()).trimmed();
}

}  // namespace krm
