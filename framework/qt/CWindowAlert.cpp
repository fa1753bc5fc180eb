#include "framework/qt/CWindowAlert.h"

#include <QApplication>

namespace krm {
namespace {

CWindowAlert::Sink& InstalledSink() {
    static CWindowAlert::Sink sink;
    return sink;
}

}  // namespace

void CWindowAlert::Alert(QWidget* window) {
    if (InstalledSink()) {
        InstalledSink()(window);
        return;
    }
    // No time-out: the hint stays until the user comes to the window.
    QApplication::alert(window, 0);
}

void CWindowAlert::InstallSink(Sink sink) {
    InstalledSink() = std::move(sink);
}

}  // namespace krm
