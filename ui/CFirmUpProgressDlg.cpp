#include "ui/CFirmUpProgressDlg.h"

#include <QProgressBar>
#include <algorithm>

#include "ui/AppText.h"
#include "ui/StatusFont.h"

namespace krm {

CFirmUpProgressDlg::CFirmUpProgressDlg() : CDialog(kTemplateId) {
    OnMessage(kProgressMessage, [this](uintptr_t wParam, intptr_t) -> intptr_t {
        SetProgress(wParam);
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
    return true;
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
