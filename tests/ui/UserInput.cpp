#include "tests/ui/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace krm::test {
namespace {

// The text a key types, as the keyboard layout gives it; none for Enter, Esc and the like.
QString TypedText(int key, Qt::KeyboardModifiers modifiers) {
    if (key < Qt::Key_Space || key > Qt::Key_AsciiTilde ||
        (modifiers & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return {};
    }
    const QChar typed(key);
    return (modifiers & Qt::ShiftModifier) != 0 ? QString(typed) : QString(typed.toLower());
}

// To the window, not the widget: the window hands it to its focused control, or refuses it
// while a modal window blocks it.
void SendKey(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers, TypedText(key, modifiers));
    QCoreApplication::sendEvent(window, &event);
}

QPoint Middle(const QWidget* window) {
    return window->rect().center();
}

}  // namespace

void UserInput::PressKey(int key, Qt::KeyboardModifiers modifiers) {
    // A window just shown gets the focus from the window manager a moment later.
    if (!QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 2000)) {
        ADD_FAILURE() << "no window has the keyboard focus for key " << key;
        return;
    }
    QPointer<QWindow> window = QGuiApplication::focusWindow();
    SendKey(window, QEvent::KeyPress, key, modifiers);
    // The press may have closed the window.
    if (window != nullptr) {
        SendKey(window, QEvent::KeyRelease, key, modifiers);
    }
}

void UserInput::PressKeyIn(QWidget* window, int key) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the window never had the keyboard focus";
        return;
    }
    PressKey(key);
}

void UserInput::TypeText(const QString& text) {
    for (const QChar typed : text) {
        const bool capital = typed.isUpper();
        PressKey(typed.toUpper().unicode(), capital ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

bool UserInput::RequestClose(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr) {
        ADD_FAILURE() << "the window is not on the screen";
        return false;
    }
    QCloseEvent close;
    QCoreApplication::sendEvent(handle, &close);
    return close.isAccepted();
}

bool UserInput::DropUrls(QWidget* window, const QList<QUrl>& urls) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr) {
        ADD_FAILURE() << "the window is not on the screen";
        return false;
    }
    QMimeData data;
    data.setUrls(urls);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint at = Middle(window);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(enter.isAccepted());
    QCoreApplication::sendEvent(handle, &move);
    // A drag no one under the pointer accepts ends in a leave, never a drop.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
        return false;
    }
    QDropEvent drop(at, offered, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

bool UserInput::DropFile(QWidget* window, const QString& path) {
    return DropUrls(window, {QUrl::fromLocalFile(path)});
}

bool UserInput::ChooseFromContextMenu(QWidget* window, const QString& item) {
    bool chosen = false;
    // Runs in the menu's own loop, once it is on the screen.
    QTimer inMenu;
    inMenu.setSingleShot(true);
    QObject::connect(&inMenu, &QTimer::timeout, [&chosen, &item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        const QList<QAction*> actions = menu->actions();
        for (int press = 0; press < actions.size() && !chosen; ++press) {
            QTest::keyClick(menu, Qt::Key_Down);
            chosen = menu->activeAction() != nullptr && menu->activeAction()->text() == item;
        }
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    inMenu.start(0);
    const QPoint at = Middle(window);
    QWidget* under = window->childAt(at) != nullptr ? window->childAt(at) : window;
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, under->mapFrom(window, at),
                                 window->mapToGlobal(at));
    QCoreApplication::sendEvent(under, &rightClick);
    inMenu.stop();
    return chosen;
}

}  // namespace krm::test
