#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krm::test {

// Drives the program's windows as a person does, on whichever face the tests are built with.
// The program runs on the user-interface thread (the test's own), in its own loops, modal ones
// included; the test's script runs on a thread of its own and reaches the windows only through
// this class. Input is delivered as the system delivers it (keys to the focused control of the
// active window, the window manager's close request, a menu choice), so the face's own routing
// decides what it does.
class DialogDriver {
  public:
    enum class Key { kEnter, kEscape, kTab };

    // A control of a window, as the script reads it.
    struct ControlState {
        bool exists = false;
        std::string text;
        bool enabled = false;
        bool visible = false;
    };

    // The face's driver, made on the user-interface thread once the face's toolkit exists.
    static std::unique_ptr<DialogDriver> Create();
    virtual ~DialogDriver() = default;

    // Runs `program` on this thread and `script` on another; returns `program`'s result once both
    // have ended. The loop keeps running after `program` returned, until the script ends.
    int Run(const std::function<int()>& program, const std::function<void()>& script);

    // --- From the script ---
    void PressKey(Key key);
    // A click on control `id` of the active window; false (and no click) when the window has no
    // such control or it is disabled or hidden.
    bool Click(int id);
    // The window manager's close request (the close box, Alt+F4) to the active window.
    void RequestClose();
    // Chooses the item `text` of the active window's system menu; false when it has no such item
    // or the item is greyed.
    bool ChooseSystemMenuItem(const std::string& text);
    // The active window's title; empty without one.
    std::string ActiveTitle();
    // The static texts the active window shows (a message box's text among them).
    std::vector<std::string> ActiveTexts();
    // Whether a shown window of the program shows the static text `text`.
    bool AnyWindowShows(const std::string& text);
    // The window manager's close request to the shown window that shows the static text `text`;
    // false when none does.
    bool CloseWindowShowing(const std::string& text);
    // Saves a picture of the window showing the static text `showing` (the active window when it
    // is empty), as the screen shows it, to `path`; false when there is no such window.
    bool SavePicture(const std::string& showing, const std::string& path);
    // Control `id` of the shown window titled `title`; of the active window when `title` is empty.
    ControlState Control(const std::string& title, int id);
    // Runs `task` on the user-interface thread, from its loop, without waiting for it.
    void Later(std::function<void()> task);
    // Waits until everything delivered so far, and what it posted in turn, has been handled.
    void Settle();
    // Waits until `done` holds, checking it again and again; false once `clockMs` milliseconds of
    // the (sped-up) test clock have passed.
    bool WaitUntil(const std::function<bool()>& done, uint32_t clockMs = kDefaultLimitMs);
    bool WaitForActiveTitle(const std::string& title, uint32_t clockMs = kDefaultLimitMs);
    bool ProgramEnded() const { return ended_.load(); }
    int ExitCode() const { return exitCode_.load(); }

    // Long enough for a whole update under the sanitizers on a loaded machine at 20 times speed:
    // only a failing test waits it out.
    static constexpr uint32_t kDefaultLimitMs = 600000;
    // How long a program may take to end after its script; then it is ended.
    static constexpr uint32_t kEndLimitMs = 60000;
    // The exit code of a program the script left running.
    static constexpr int kAbandoned = -2;

  protected:
    // The face's part, all of it on the user-interface thread except Post and Call, which the
    // script thread calls.
    virtual void Post(std::function<void()> task) = 0;
    virtual void Call(const std::function<void()>& task) = 0;
    // Handles what is waiting, or waits for something to handle.
    virtual void PumpOnce() = 0;
    virtual void DeliverKey(Key key) = 0;
    virtual bool CanClick(int id) = 0;
    virtual void DeliverClick(int id) = 0;
    virtual void DeliverClose() = 0;
    virtual bool CanChooseMenuItem(const std::string& text) = 0;
    virtual void DeliverMenuItem(const std::string& text) = 0;
    virtual std::string TitleOfActive() = 0;
    virtual std::vector<std::string> TextsOfActive() = 0;
    virtual ControlState ControlOf(const std::string& title, int id) = 0;
    virtual bool Shows(const std::string& text) = 0;
    virtual bool DeliverCloseToWindowShowing(const std::string& text) = 0;
    virtual bool PictureOf(const std::string& showing, const std::string& path) = 0;

  private:
    std::atomic<bool> ended_{false};
    std::atomic<int> exitCode_{0};
    std::atomic<bool> scriptDone_{false};
};

}  // namespace krm::test
