#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace krm::test {

// Answers modal windows as they open, in order: each queued action runs on the next modal dialog
// or message box shown, from the event loop that runs it. A modal window with no action queued
// fails the test with its title and texts, and is closed.
class ModalDriver : public QObject {
  public:
    using Action = std::function<void(QWidget* modal)>;

    ModalDriver();
    ~ModalDriver() override;

    void Then(Action action) { actions_.push_back(std::move(action)); }
    size_t Pending() const { return actions_.size(); }
    int Seen() const { return seen_; }

    // Ready-made actions.
    static Action ClickButtonWithText(const std::string& text);
    static Action ClickControl(int id);  // a template control of a CDialog's window
    static Action PressKey(int key);     // from the keyboard, to the modal's focused control
    static Action AcceptLicence();
    // Types `path` into a file dialog's name box and presses Enter, as a user saving does.
    static Action SaveAs(const std::string& path);
    // Records what a message box shows, then presses the button with the given text.
    struct BoxSeen {
        std::string text;
        std::string caption;
        bool errorIcon = false;
        bool warningIcon = false;
        std::vector<std::string> buttons;
    };
    static Action RecordBox(BoxSeen* seen, const std::string& press);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static void RefuseUnexpected(QDialog* dialog);

    std::deque<Action> actions_;
    int seen_ = 0;
};

}  // namespace krm::test
