#include "ui/CFirmUpProgressDlg.h"

#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "platform/Clock.h"
#include "ui/AppText.h"
#include "ui/StatusFont.h"

namespace krm {
namespace {

// Often enough that the seconds shown never lag by more than a quarter of one.
constexpr int kRedrawMs = 250;

// Phase, entry and bytes in one message parameter.
static_assert(sizeof(uintptr_t) >= 8, "a packed state needs 64 bits");
constexpr int kIndexShift = 8;
constexpr int kBytesShift = 32;

uintptr_t Pack(const UpdateState& state) {
    return static_cast<uintptr_t>(state.phase) |
           (static_cast<uintptr_t>(state.index & 0xFF) << kIndexShift) |
           (static_cast<uintptr_t>(state.bytesWritten) << kBytesShift);
}

UpdateState Unpack(uintptr_t packed) {
    UpdateState state;
    const auto phase = static_cast<uint8_t>(packed & 0xFF);
    if (phase <= static_cast<uint8_t>(UpdatePhase::kConfirming)) {
        state.phase = static_cast<UpdatePhase>(phase);
    }
    state.index = static_cast<uint32_t>((packed >> kIndexShift) & 0xFF);
    state.bytesWritten = static_cast<uint32_t>(packed >> kBytesShift);
    return state;
}

}  // namespace

CFirmUpProgressDlg::CFirmUpProgressDlg() : CDialog(kTemplateId) {
    OnMessage(kProgressMessage, [this](uintptr_t wParam, intptr_t) -> intptr_t {
        SetProgress(wParam);
        return 0;
    });
    OnMessage(kStepMessage, [this](uintptr_t wParam, intptr_t lParam) -> intptr_t {
        OnStep(wParam, lParam);
        return 0;
    });
}

bool CFirmUpProgressDlg::OnInitDialog() {
    SetWindowText(LoadText(505));
    SetDlgItemText(kWarningText, LoadText(4002));
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressBar))) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    SetDlgItemAccessibleName(kProgressBar, LoadText(505));
    if (QWidget* warning = GetDlgItem(kWarningText)) {
        boldFont = StatusFont::Bolder(warning->font());
        SetDlgItemFont(kWarningText, *boldFont);
    }
    SetDlgItemWarning(kWarningText, LoadText(StatusFont::kWarningCueText));
    RefreshControlColor(kWarningText);
    step_.Begin(UpdateJob{}, Clock::TickCount());
    ShowStep();
    // The time in the step moves with the clock alone; the timer goes with the window.
    auto* ticker = new QTimer(Widget());
    QObject::connect(ticker, &QTimer::timeout, Widget(), [this] { ShowStep(); });
    ticker->start(kRedrawMs);
    return true;
}

void CFirmUpProgressDlg::Follow(const UpdateJob& job) {
    step_.Begin(job, Clock::TickCount());
    ShowStep();
}

bool CFirmUpProgressDlg::PostStep(WindowHandle window, const UpdateState& state, uint32_t tick) {
    return Post(window, kStepMessage, Pack(state), static_cast<intptr_t>(tick));
}

void CFirmUpProgressDlg::OnStep(uintptr_t packedState, intptr_t tick) {
    step_.Note(Unpack(packedState), static_cast<uint32_t>(tick));
    ShowStep();
}

void CFirmUpProgressDlg::ShowStep() {
    SetDlgItemText(kStepText, step_.Text(Clock::TickCount()));
}

std::optional<QColor> CFirmUpProgressDlg::OnCtlColor(int controlId) {
    if (controlId == kWarningText) {
        return StatusFont::kWarningColor;
    }
    return std::nullopt;
}

// The bar keeps its position inside its range, as a native progress bar does.
void CFirmUpProgressDlg::SetProgress(uintptr_t position) {
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressBar))) {
        const auto clamped = std::clamp<uintptr_t>(position, static_cast<uintptr_t>(bar->minimum()),
                                                   static_cast<uintptr_t>(bar->maximum()));
        bar->setValue(static_cast<int>(clamped));
    }
}

int CFirmUpProgressDlg::ProgressPosition() const {
    auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressBar));
    return bar != nullptr ? bar->value() : -1;
}

}  // namespace krm
