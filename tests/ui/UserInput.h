#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <Qt>

class QWidget;

namespace krm::test {

// What a person does to the windows, delivered the way the platform delivers it, so that Qt's
// own routing runs: keys reach the window with the keyboard focus, which hands them to its focused
// control (a default button or the focused control reacts, a window a modal one blocks gets
// nothing); the close request is the window manager's; files are dragged over a window and let
// go, and only a window that accepts drops is offered them.
class UserInput {
  public:
    // A key pressed and released. Fails the test when no window has the keyboard focus.
    static void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Gives `window` the keyboard focus first, as a click on its title bar does.
    static void PressKeyIn(QWidget* window, int key);
    // Types printable ASCII `text` a key at a time, Shift held for capitals.
    static void TypeText(const QString& text);
    // What the window manager sends for the close box or Alt+F4: true when the window closed.
    static bool RequestClose(QWidget* window);
    // Drags `urls` from a file manager onto the middle of `window` and lets go: true when the
    // window took the drop.
    static bool DropUrls(QWidget* window, const QList<QUrl>& urls);
    static bool DropFile(QWidget* window, const QString& path);
    // Right-clicks the window and chooses the item of its context menu whose text is `item`
    // with the keyboard; false when no menu opened or it had no such item.
    static bool ChooseFromContextMenu(QWidget* window, const QString& item);
};

}  // namespace krm::test
