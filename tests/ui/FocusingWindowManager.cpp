#include "tests/ui/FocusingWindowManager.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace krm::test {
namespace {

bool IsManagedWindow(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The owner of a dialog that goes, else the last other window still shown.
QWidget* NextToFocus(const QWidget* leaving) {
    QWidget* owner =
        leaving->parentWidget() != nullptr ? leaving->parentWidget()->window() : nullptr;
    if (owner != nullptr && owner->isVisible()) {
        return owner;
    }
    QWidget* next = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != leaving && window->isVisible() && IsManagedWindow(window)) {
            next = window;
        }
    }
    return next;
}

}  // namespace

FocusingWindowManager::FocusingWindowManager() {
    qApp->installEventFilter(this);
}

FocusingWindowManager::~FocusingWindowManager() {
    qApp->removeEventFilter(this);
}

bool FocusingWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow()) {
        return false;
    }
    // A menu that closes hands the focus back too.
    if (event->type() == QEvent::Hide) {
        FocusAfter(widget);
    } else if (IsManagedWindow(widget) && !widget->testAttribute(Qt::WA_ShowWithoutActivating)) {
        Focus(widget);
    }
    return false;
}

// Unless another window has taken the focus meanwhile. The next window is chosen now: a modal
// dialog is often deleted as soon as it has been hidden.
void FocusingWindowManager::FocusAfter(QWidget* leaving) {
    QTimer::singleShot(0, qApp, [next = QPointer<QWidget>(NextToFocus(leaving))] {
        const QWidget* active = QApplication::activeWindow();
        if (next && (active == nullptr || !active->isVisible())) {
            Focus(next);
        }
    });
}

// Once the show or hide has reached the platform: a window not shown yet cannot be activated.
void FocusingWindowManager::Focus(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    QTimer::singleShot(0, window, [target = QPointer<QWidget>(window)] {
        if (target && target->isVisible()) {
            target->activateWindow();
        }
    });
}

}  // namespace krm::test
