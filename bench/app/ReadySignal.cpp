/*
 * Watches the application's events for the first exposed modal dialog and reports it once, through
 * the event loop. The filter never consumes an event. The QApplication must exist before a
 * ReadySignal is made and outlive it.
 */
#include "bench/app/ReadySignal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWindow>

namespace krm::bench {

ReadySignal::ReadySignal(Action onReady) : onReady_(std::move(onReady)) {
    qApp->installEventFilter(this);
}

ReadySignal::~ReadySignal() {
    qApp->removeEventFilter(this);
}

QDialog* ReadySignal::ModalDialogOf(QObject* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // Expose goes to the QWindow, not to the widget, so the dialog is found by its window
        // handle.
        if (dialog != nullptr && dialog->isModal() && dialog->windowHandle() == window) {
            return dialog;
        }
    }
    return nullptr;
}

bool ReadySignal::eventFilter(QObject* watched, QEvent* event) {
    if (fired_ || event->type() != QEvent::Expose) {
        return false;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    QDialog* dialog = window != nullptr && window->isExposed() ? ModalDialogOf(window) : nullptr;
    if (dialog == nullptr) {
        return false;
    }
    // Set before queueing, so a further expose cannot queue a second call.
    fired_ = true;
    // Queued, so the paint that the expose starts has finished when the clock stops.
    QPointer<QDialog> target(dialog);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            // The dialog may be deleted before the queued call runs; the QPointer is then null.
            if (target) {
                onReady_(target.data());
            }
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace krm::bench
