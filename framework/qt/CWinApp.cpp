#include "framework/CWinApp.h"

#include <QApplication>
#include <QIcon>
#include <QMetaObject>

#include "framework/qt/CIconResource.h"

namespace krm {

int CWinApp::Run() {
    // Closing a window never ends the program by itself: only a quit request does.
    QApplication::setQuitOnLastWindowClosed(false);
    if (InitInstance()) {
        quitCode_ = QApplication::exec();
    }
    return ExitInstance();
}

void CWinApp::PostQuitMessage(int exitCode) {
    QMetaObject::invokeMethod(
        qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void CWinApp::SetAppIcon(int group) {
    QIcon icon;
    for (const int size : CIconResource::kSizes) {
        icon.addPixmap(CIconResource::Load(group, size));
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace krm
