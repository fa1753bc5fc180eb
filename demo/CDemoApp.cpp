#include "demo/CDemoApp.h"

#include <algorithm>

#include "framework/CDialog.h"
#include "framework/CDialogUnits.h"
#include "resources/DialogTemplate.h"
#include "ui/CFirmUpProgressDlg.h"

namespace krm {
namespace {

constexpr int kGapPixels = 12;

// Right of the main window and of the progress window that is centred over it during an update,
// so neither covers the panel's buttons.
QPoint PanelPosition(const QWidget& main) {
    const QRect frame = main.frameGeometry();
    const DialogTemplate* progress = FindDialogTemplate(CFirmUpProgressDlg::kTemplateId);
    const int progressWidth = progress != nullptr ? CDialogUnits(main.font()).X(progress->cx) +
                                                        (frame.width() - main.width())
                                                  : 0;
    const int overhang = std::max(0, (progressWidth - frame.width() + 1) / 2);
    return {frame.right() + 1 + overhang + kGapPixels, frame.top()};
}

}  // namespace

bool CDemoApp::InitInstance() {
    if (!CUpdaterApp::InitInstance()) {
        return false;
    }
    panel_ = std::make_unique<CDevicePanel>(device_);
    // A tool beside the updater: Alt+S and Esc stay with the updater.
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    QWidget* main =
        mainWindow != nullptr && mainWindow->HasWindow() ? mainWindow->Widget() : nullptr;
    if (main != nullptr) {
        panel_->move(PanelPosition(*main));
    }
    panel_->show();
    if (main != nullptr) {
        main->activateWindow();
    }
    return true;
}

int CDemoApp::ExitInstance() {
    panel_.reset();
    return CUpdaterApp::ExitInstance();
}

}  // namespace krm
