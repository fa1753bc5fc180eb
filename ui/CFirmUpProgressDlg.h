#pragma once

#include <optional>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"
#include "ui/CStepLine.h"
#include "workers/UpdateJob.h"
#include "workers/UpdateState.h"

namespace krm {

// The window over the main dialog while an update runs: a red warning, the progress bar and, under
// it, the step the update is in. It has no close box and ignores Enter and Esc, so only the main
// dialog ends it.
class CFirmUpProgressDlg : public CDialog {
  public:
    static constexpr int kTemplateId = 202;
    static constexpr int kWarningText = 1004;
    static constexpr int kProgressBar = 1007;
    static constexpr int kStepText = 1008;
    static constexpr uint32_t kProgressMessage = WM_APP + 2;
    // wParam: the update thread's state, packed; lParam: the clock tick it was entered at.
    static constexpr uint32_t kStepMessage = WM_APP + 5;

    CFirmUpProgressDlg();

    int ProgressPosition() const;

    // Once the window is created, before the update thread starts: what the steps will name.
    void Follow(const UpdateJob& job);
    // From any thread; false when the window is gone.
    static bool PostStep(WindowHandle window, const UpdateState& state, uint32_t tick);

  protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSysCommand(uint32_t /*command*/) override {}
    std::optional<Color> OnCtlColor(int controlId) override;
    void OnTimer(uint32_t id) override;

  private:
    void SetProgress(uintptr_t position);
    void OnStep(uintptr_t packedState, intptr_t tick);
    void ShowStep();

    CStepLine step_;
};

}  // namespace krm
