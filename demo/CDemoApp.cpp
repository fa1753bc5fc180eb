/*
 * Starts the updater, places the device panel beside its main window, and takes the panel down
 * before the base class exits.
 */
#include "demo/CDemoApp.h"

#include <algorithm>

#include "framework/CDialog.h"
#include "resources/DialogTemplate.h"
#include "ui/CFirmUpProgressDlg.h"

namespace krm {
namespace {

constexpr int kGapPixels = 12;

// Right of the main window and of the progress window that is centred over it during an update,
// so neither covers the panel's buttons.
Rect PanelPosition(const CDialog& main) {
    const Rect frame = main.GetWindowRect();
    const DialogTemplate* progress = FindDialogTemplate(CFirmUpProgressDlg::kTemplateId);
    // The template's width is in dialog units and excludes the frame, so it is converted to pixels
    // and the main window's border width is added.
    const int progressWidth = progress != nullptr ? main.UnitsToPixelsX(progress->cx) +
                                                        (frame.width - main.GetClientRect().width)
                                                  : 0;
    // Half of the extra width sticks out on each side, rounded up: 501 over 400 gives 51. A
    // narrower progress window gives 0.
    const int overhang = std::max(0, (progressWidth - frame.width + 1) / 2);
    return Rect{frame.Right() + overhang + kGapPixels, frame.y, 0, 0};
}

}  // namespace

bool CDemoApp::InitInstance() {
    if (!CUpdaterApp::InitInstance()) {
        return false;
    }
    panel_ = std::make_unique<CDevicePanel>(device_);
    if (!panel_->Create(nullptr)) {
        return false;
    }
    CDialog* main = mainWindow != nullptr && mainWindow->HasWindow() ? mainWindow : nullptr;
    if (main != nullptr) {
        const Rect place = PanelPosition(*main);
        panel_->MoveWindow(place.x, place.y);
    }
    panel_->ShowWindow(true);
    if (main != nullptr) {
        // Hands activation back to the updater once the panel is on screen.
        main->SetActiveWindow();
    }
    return true;
}

int CDemoApp::ExitInstance() {
    if (panel_ != nullptr) {
        panel_->DestroyWindow();
    }
    panel_.reset();
    return CUpdaterApp::ExitInstance();
}

}  // namespace krm
