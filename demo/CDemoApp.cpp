#include "demo/CDemoApp.h"

#include "framework/CDialog.h"

namespace krm {
namespace {

constexpr int kGapPixels = 12;

}  // namespace

bool CDemoApp::InitInstance() {
    if (!CUpdaterApp::InitInstance()) {
        return false;
    }
    panel_ = std::make_unique<CDevicePanel>(device_);
    if (mainWindow != nullptr && mainWindow->HasWindow()) {
        const QRect main = mainWindow->Widget()->frameGeometry();
        panel_->move(main.right() + kGapPixels, main.top());
    }
    panel_->show();
    return true;
}

int CDemoApp::ExitInstance() {
    panel_.reset();
    return CUpdaterApp::ExitInstance();
}

}  // namespace krm
