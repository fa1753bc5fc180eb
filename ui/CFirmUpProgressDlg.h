#pragma once

#include <QColor>
#include <QFont>
#include <optional>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"

namespace krm {

// The window over the main dialog while an update runs: a red warning and the progress bar. It
// has no close box and ignores Enter and Esc, so only the main dialog ends it.
class CFirmUpProgressDlg : public CDialog {
  public:
    static constexpr int kTemplateId = 202;
    static constexpr int kWarningText = 1004;
    static constexpr int kProgressBar = 1007;
    static constexpr uint32_t kProgressMessage = WM_APP + 2;

    CFirmUpProgressDlg();

    int ProgressPosition() const;

  protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSysCommand(uint32_t /*command*/) override {}
    std::optional<QColor> OnCtlColor(int controlId) override;

  private:
    void SetProgress(uintptr_t position);

    std::optional<QFont> boldFont;
};

}  // namespace krm
