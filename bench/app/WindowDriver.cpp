#include "bench/app/WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>

#include "framework/CWinApp.h"
#include "framework/qt/CPostedMessageEvent.h"
#include "ui/CMainDlg.h"
#include "workers/WorkerMessages.h"

namespace krm::bench {
namespace {

constexpr int kAcceptChoice = 1002;
constexpr int kOkButton = 1;

void Click(QWidget* parent, int id) {
    const QString name = QString::fromStdString(CDialog::ControlName(id));
    if (auto* button = parent->findChild<QAbstractButton*>(name)) {
        button->click();
    }
}

}  // namespace

WindowDriver::WindowDriver(Settled onSettled) : onSettled_(std::move(onSettled)) {
    qApp->installEventFilter(this);
}

WindowDriver::~WindowDriver() {
    qApp->removeEventFilter(this);
}

void WindowDriver::AcceptLicence(QWidget* licence) {
    Click(licence, kAcceptChoice);
    Click(licence, kOkButton);
}

void WindowDriver::ClickStart(CMainDlg& window) {
    window.ClickDlgItem(CMainDlg::kStartButton);
}

bool WindowDriver::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() != CPostedMessageEvent::EventType()) {
        return false;
    }
    const uint32_t id = static_cast<CPostedMessageEvent*>(event)->Payload().id;
    if (id == ModeReport::kId || id == ResultReport::kId) {
        // Queued, so the window has handled the message when it is looked at.
        QMetaObject::invokeMethod(
            this, [this] { Settle(); }, Qt::QueuedConnection);
    }
    return false;
}

void WindowDriver::Settle() {
    CWinApp* application = CWinApp::Current();
    auto* window =
        application != nullptr ? dynamic_cast<CMainDlg*>(application->mainWindow) : nullptr;
    // The watcher starts after the licence, so its messages come once the application has the
    // window.
    if (window != nullptr) {
        onSettled_(*window);
    }
}

}  // namespace krm::bench
