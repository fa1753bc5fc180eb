/*
 * Answers modal windows on behalf of a test, which cannot do so itself while the call that opened
 * the window is blocking it. A filter on the whole application notices each modal QDialog as it is
 * shown, takes the oldest queued action and runs it once the event loop turns again. Actions must
 * therefore be queued before the window opens, in the order the windows will appear. A window that
 * finds the queue empty fails the test and is rejected. The static functions only build actions;
 * nothing happens until a window receives one.
 */
#include "tests/ui/ModalDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "framework/CDialog.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CKinsokuBreaker.h"
#include "tests/ui/UserInput.h"

namespace krm::test {

// Needs a QApplication that already exists, and one that still does when the destructor runs.
ModalDriver::ModalDriver() {
    qApp->installEventFilter(this);
}

ModalDriver::~ModalDriver() {
    qApp->removeEventFilter(this);
}

// Only watches: it returns false on every path, so the dialog still handles its own Show event.
// Windows that are not modal use up no action.
bool ModalDriver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show) {
        return false;
    }
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isModal()) {
        return false;
    }
    ++seen_;
    if (actions_.empty()) {
        RefuseUnexpected(dialog);
        return false;
    }
    // Taken off the queue before it runs, so an action that opens another modal window leaves the
    // next entry for that one.
    Action action = std::move(actions_.front());
    actions_.pop_front();
    // After the show has finished, from inside the modal run's own loop.
    QPointer<QDialog> target(dialog);
    QTimer::singleShot(0, dialog, [target, action] {
        if (target) {
            action(target.data());
        }
    });
    return false;
}

// Left open, it would block the test until its time-out: the failure names it and it closes.
void ModalDriver::RefuseUnexpected(QDialog* dialog) {
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    ADD_FAILURE() << "unexpected modal window \"" << dialog->windowTitle().toStdString()
                  << "\": " << texts.join(u'|').toStdString();
    // Deferred because exec() starts its loop only after the show; a done() during the show would
    // come too early to end it.
    QPointer<QDialog> target(dialog);
    QTimer::singleShot(0, dialog, [target] {
        if (target) {
            target->done(QDialog::Rejected);
        }
    });
}

// The whole text must match, including any "&" for a shortcut, and the first match is clicked.
ModalDriver::Action ModalDriver::ClickButtonWithText(const std::string& text) {
    return [text](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->text().toStdString() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button '" << text << "'";
        // Ended all the same, so a failing test fails instead of waiting for a click forever.
        qobject_cast<QDialog*>(modal)->done(QDialog::Rejected);
    };
}

ModalDriver::Action ModalDriver::ClickControl(int id) {
    return [id](QWidget* modal) {
        CDialog* dialog = CDialogFace::DialogOf(modal);
        ASSERT_TRUE(dialog != nullptr && dialog->HasDlgItem(id)) << "no control " << id;
        dialog->ClickDlgItem(id);
    };
}

ModalDriver::Action ModalDriver::PressKey(int key) {
    return [key](QWidget* modal) { UserInput::PressKeyIn(modal, key); };
}

ModalDriver::Action ModalDriver::AcceptLicence() {
    return [](QWidget* modal) {
        // The order matters: OK stays disabled until the accept button has been chosen.
        ClickControl(1002)(modal);
        ClickControl(1)(modal);
    };
}

ModalDriver::Action ModalDriver::SaveAs(const std::string& path) {
    return [path](QWidget* modal) {
        // This is the object name of the name box in Qt's own file dialog; a native one has no
        // such child and ends in the failure below.
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (qobject_cast<QFileDialog*>(modal) == nullptr || name == nullptr) {
            ADD_FAILURE() << "not a file dialog with a name box";
            qobject_cast<QDialog*>(modal)->done(QDialog::Rejected);
            return;
        }
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    };
}

// The caller's BoxSeen must live until the box has been answered. Button texts are appended, so a
// reused one keeps the earlier entries.
ModalDriver::Action ModalDriver::RecordBox(BoxSeen* seen, const std::string& press) {
    return [seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        // Plain takes out the characters inserted to control line breaks, so tests can compare
        // with the text as written.
        seen->text = CKinsokuBreaker::Plain(box->text()).toStdString();
        seen->caption = box->windowTitle().toStdString();
        seen->errorIcon = box->icon() == QMessageBox::Critical;
        seen->warningIcon = box->icon() == QMessageBox::Warning;
        for (QAbstractButton* button : box->buttons()) {
            seen->buttons.push_back(button->text().toStdString());
        }
        ClickButtonWithText(press)(modal);
    };
}

}  // namespace krm::test
