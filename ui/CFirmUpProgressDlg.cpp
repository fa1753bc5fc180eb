/*
 * Shows how far an update has come. The update side posts the bar position and each step as window
 * messages, so the controls and the step line are touched only by the window's own handlers. A
 * step travels packed into one message parameter and is unpacked into step_, from which ShowStep
 * writes the text. A timer calls ShowStep too, so the time shown moves on between steps.
 */
#include "ui/CFirmUpProgressDlg.h"

#include <algorithm>

#include "platform/Clock.h"
#include "ui/AppText.h"
#include "ui/StatusFont.h"
#include "ui/TextIds.h"

namespace krm {
namespace {

// Often enough that the seconds shown never lag by more than a quarter of one.
constexpr uint32_t kRedrawMs = 250;
constexpr uint32_t kRedrawTimer = 1;
// The progress bar's range is 0 to 100.
constexpr uintptr_t kProgressRange = 100;

// Phase, entry and bytes in one message parameter.
static_assert(sizeof(uintptr_t) >= 8, "a packed state needs 64 bits");
// Bits 0 to 7 hold the phase, 8 to 15 the entry index and 32 to 63 the byte count.
constexpr int kIndexShift = 8;
constexpr int kBytesShift = 32;

uintptr_t Pack(const UpdateState& state) {
    // Phase 2, index 3 and 4096 bytes give 0x100000000302. The mask keeps a large index out of the
    // neighbouring bits, at the price of 256 coming back as 0.
    return static_cast<uintptr_t>(state.phase) |
           (static_cast<uintptr_t>(state.index & 0xFF) << kIndexShift) |
           (static_cast<uintptr_t>(state.bytesWritten) << kBytesShift);
}

UpdateState Unpack(uintptr_t packed) {
    UpdateState state;
    const auto phase = static_cast<uint8_t>(packed & 0xFF);
    // A byte above kConfirming is not cast to a phase; the state then keeps its default one.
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
    SetWindowText(LoadText(TextIds::kProgressTitle));
    SetDlgItemText(kWarningText, LoadText(TextIds::kDoNotDisconnect));
    SetDlgItemPos(kProgressBar, 0);
    SetDlgItemAccessibleName(kProgressBar, LoadText(TextIds::kProgressTitle));
    if (HasDlgItem(kWarningText)) {
        SetDlgItemFontWeight(kWarningText, StatusFont::Bolder(GetDlgItemFontWeight(kWarningText)));
    }
    SetDlgItemWarning(kWarningText, LoadText(StatusFont::kWarningCueText));
    RefreshControlColor(kWarningText);
    // An empty job gives the step line a start time until Follow names the real one.
    step_.Begin(UpdateJob{}, Clock::TickCount());
    ShowStep();
    // The time in the step moves with the clock alone; the timer goes with the window.
    SetTimer(kRedrawTimer, kRedrawMs);
    return true;
}

void CFirmUpProgressDlg::Follow(const UpdateJob& job) {
    step_.Begin(job, Clock::TickCount());
    ShowStep();
}

bool CFirmUpProgressDlg::PostStep(WindowHandle window, const UpdateState& state, uint32_t tick) {
    // The 32-bit tick fits the 64-bit parameter, so OnStep's cast back returns it unchanged.
    return Post(window, kStepMessage, Pack(state), static_cast<intptr_t>(tick));
}

void CFirmUpProgressDlg::OnStep(uintptr_t packedState, intptr_t tick) {
    // The posted tick is when the step began, so a message that waited in the queue does not
    // shorten the step's time.
    step_.Note(Unpack(packedState), static_cast<uint32_t>(tick));
    ShowStep();
}

void CFirmUpProgressDlg::ShowStep() {
    SetDlgItemText(kStepText, step_.Text(Clock::TickCount()));
}

void CFirmUpProgressDlg::OnTimer(uint32_t id) {
    if (id == kRedrawTimer) {
        ShowStep();
    }
}

std::optional<Color> CFirmUpProgressDlg::OnCtlColor(int controlId) {
    if (controlId == kWarningText) {
        return StatusFont::kWarningColor;
    }
    return std::nullopt;
}

// The bar keeps its position inside its range, as a native progress bar does.
void CFirmUpProgressDlg::SetProgress(uintptr_t position) {
    // Clamped while still unsigned and before narrowing: 250 becomes 100, and so does a negative
    // number that was cast to the parameter type.
    SetDlgItemPos(kProgressBar, static_cast<int>(std::min<uintptr_t>(position, kProgressRange)));
}

int CFirmUpProgressDlg::ProgressPosition() const {
    return GetDlgItemPos(kProgressBar);
}

}  // namespace krm
