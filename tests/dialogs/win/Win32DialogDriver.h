#pragma once

#include "framework/win32/WindowsApi.h"
#include "tests/dialogs/DialogDriver.h"

namespace krm::test {

// The driver over the Win32 face, in the program's own process: the script's tasks reach the
// user-interface thread through a message-only window of its own; keys are posted to the window
// with the keyboard focus (GetFocus) and go through the loop that runs, the face's or a modal
// one's, so that IsDialogMessageW handles Tab, Enter and Esc as it does for the keyboard. The
// key's state is down while its WM_KEYDOWN is handled, as for a real key.
class Win32DialogDriver : public DialogDriver {
  public:
    Win32DialogDriver();
    ~Win32DialogDriver() override;

  protected:
    void Post(std::function<void()> task) override;
    void Call(const std::function<void()>& task) override;
    void PumpOnce() override;
    void DeliverKey(Key key) override;
    bool CanClick(int id) override;
    void DeliverClick(int id) override;
    void DeliverClose() override;
    bool CanChooseMenuItem(const std::string& text) override;
    void DeliverMenuItem(const std::string& text) override;
    std::string TitleOfActive() override;
    std::vector<std::string> TextsOfActive() override;
    ControlState ControlOf(const std::string& title, int id) override;
    bool Shows(const std::string& text) override;
    bool DeliverCloseToWindowShowing(const std::string& text) override;
    bool PictureOf(const std::string& showing, const std::string& path) override;

  private:
    static LRESULT CALLBACK TaskProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void SetKeyDown(UINT key, bool down);
    static HWND Active();
    static HWND ShownWindowTitled(const std::string& title);
    static HWND WindowShowing(const std::string& text);

    HWND tasks_ = nullptr;
};

}  // namespace krm::test
