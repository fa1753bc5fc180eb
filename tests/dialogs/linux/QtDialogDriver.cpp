/*
 * Carries out the script's requests on the Qt widgets. Post and Call bring work from the script
 * thread to the application object's thread, and the remaining methods touch widgets and so must
 * run there. Active picks the window for keyless requests such as clicks, closing and menu
 * choices, while WindowShowing finds a window by a text it shows. No widget pointer is kept
 * between calls: each request looks its window up again, so one that closed in the meantime is
 * simply not found.
 */
#include "tests/dialogs/linux/QtDialogDriver.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTest>
#include <QWidget>

#include "framework/CDialog.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CKinsokuBreaker.h"
#include "tests/ui/UserInput.h"

namespace krm::test {

std::unique_ptr<DialogDriver> DialogDriver::Create() {
    return std::make_unique<QtDialogDriver>();
}

// Returns at once; the task runs when the application's thread next handles its events, in a modal
// loop as well as in the main one.
void QtDialogDriver::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

// Blocks the caller until the task has run, so the task may refer to the caller's locals. Called
// on the user-interface thread itself it would deadlock, waiting for a loop that cannot turn.
void QtDialogDriver::Call(const std::function<void()>& task) {
    QMetaObject::invokeMethod(qApp, task, Qt::BlockingQueuedConnection);
}

// Sleeps when nothing is pending, so a loop that watches a flag around this call needs an event,
// such as a posted task, to notice that the flag changed.
void QtDialogDriver::PumpOnce() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtDialogDriver::DeliverKey(Key key) {
    switch (key) {
        case Key::kEnter:
            UserInput::PressKey(Qt::Key_Return);
            break;
        case Key::kEscape:
            UserInput::PressKey(Qt::Key_Escape);
            break;
        case Key::kTab:
            UserInput::PressKey(Qt::Key_Tab);
            break;
    }
}

// A modal window is the one the user works in; otherwise the window with the focus.
QWidget* QtDialogDriver::Active() {
    // The result is null when there is neither a modal nor an active window, and callers have to
    // allow for that.
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : QApplication::activeWindow();
}

// Finds the control by its Qt object name, at any depth below the window, so it depends on the
// face naming widgets with CDialog::ControlName. Null stands for both no window and no such
// control.
QWidget* QtDialogDriver::ControlOfActive(int id) {
    QWidget* window = Active();
    return window == nullptr
               ? nullptr
               : window->findChild<QWidget*>(QString::fromStdString(CDialog::ControlName(id)));
}

// Qt counts a widget as disabled or hidden when a parent is, so a control in a disabled window
// cannot be clicked either.
bool QtDialogDriver::CanClick(int id) {
    const QWidget* control = ControlOfActive(id);
    return control != nullptr && control->isEnabled() && control->isVisible();
}

// The press and release are handled before mouseClick returns. If the click opens a modal dialog,
// this call stays on the stack until that dialog's loop ends.
void QtDialogDriver::DeliverClick(int id) {
    if (QWidget* control = ControlOfActive(id)) {
        QTest::mouseClick(control, Qt::LeftButton);
    }
}

void QtDialogDriver::DeliverClose() {
    if (QWidget* window = Active()) {
        UserInput::RequestClose(window);
    }
}

// On Linux the system menu's items are in the window's context menu.
bool QtDialogDriver::CanChooseMenuItem(const std::string& text) {
    CDialog* dialog = Active() != nullptr ? CDialogFace::DialogOf(Active()) : nullptr;
    if (dialog == nullptr) {
        return false;
    }
    // The first visible item with exactly this text decides, and a greyed one gives false.
    for (const CSystemMenu::Item& item : dialog->SystemMenu().VisibleItems()) {
        if (item.text == text) {
            return item.enabled;
        }
    }
    return false;
}

void QtDialogDriver::DeliverMenuItem(const std::string& text) {
    if (QWidget* window = Active()) {
        UserInput::ChooseFromContextMenu(window, QString::fromStdString(text));
    }
}

std::string QtDialogDriver::TitleOfActive() {
    const QWidget* window = Active();
    return window == nullptr ? std::string() : window->windowTitle().toStdString();
}

std::vector<std::string> QtDialogDriver::TextsOfActive() {
    const QWidget* window = Active();
    return window == nullptr ? std::vector<std::string>() : ShownTexts(window);
}

// Leaves out hidden labels and empty ones, and passes the rest through CKinsokuBreaker::Plain, so
// scripts compare with its result and not with the label's raw text.
std::vector<std::string> QtDialogDriver::ShownTexts(const QWidget* window) {
    std::vector<std::string> texts;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            texts.push_back(CKinsokuBreaker::Plain(label->text()).toStdString());
        }
    }
    return texts;
}

// The first window that meets all the conditions answers. One with the right title but without the
// control is passed over, so another window of the same title can still match. With no match the
// default state remains, with exists false.
DialogDriver::ControlState QtDialogDriver::ControlOf(const std::string& title, int id) {
    ControlState state;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const CDialog* dialog = CDialogFace::DialogOf(window);
        const bool wanted =
            title.empty() ? window == Active() : window->windowTitle().toStdString() == title;
        // The null check has to come first, since HasDlgItem is called through the same pointer.
        if (dialog == nullptr || !window->isVisible() || !wanted || !dialog->HasDlgItem(id)) {
            continue;
        }
        const QWidget* control = CDialogFace::Control(*dialog, id);
        state.exists = true;
        state.text = dialog->GetDlgItemText(id);
        state.enabled = control->isEnabled();
        state.visible = control->isVisible();
        break;
    }
    return state;
}

}  // namespace krm::test

namespace krm::test {

// Compares whole texts, not parts of them. When several windows show the same text, the first in
// Qt's list is taken, and that order is not one to rely on.
QWidget* QtDialogDriver::WindowShowing(const std::string& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (const std::string& shown : ShownTexts(window)) {
            if (shown == text) {
                return window;
            }
        }
    }
    return nullptr;
}

bool QtDialogDriver::Shows(const std::string& text) {
    return WindowShowing(text) != nullptr;
}

bool QtDialogDriver::DeliverCloseToWindowShowing(const std::string& text) {
    QWidget* window = WindowShowing(text);
    return window != nullptr && UserInput::RequestClose(window);
}

}  // namespace krm::test

namespace krm::test {

// Renders the widget itself instead of copying the screen, so it works on the offscreen platform.
// Qt chooses the image format from the path's suffix, and a failed save gives false just as a
// missing window does.
bool QtDialogDriver::PictureOf(const std::string& showing, const std::string& path) {
    QWidget* window = showing.empty() ? Active() : WindowShowing(showing);
    return window != nullptr && window->grab().save(QString::fromStdString(path));
}

}  // namespace krm::test
