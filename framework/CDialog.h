#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/CSystemMenu.h"
#include "framework/Color.h"
#include "framework/Rect.h"
#include "platform/Message.h"
#include "platform/WindowRegistry.h"
#include "resources/DialogTemplate.h"

namespace krm {

// A dialog built from a template, modal (DoModal) or modeless (Create). Controls are found by
// identifier; button clicks, timers and posted window messages reach the handlers the dialog
// registers. Texts are UTF-8. Everything here runs on the user-interface thread, except Post,
// which any thread may call.
//
// The window itself belongs to the face the program is built with (framework/qt/): this header
// names no type of it, so the dialogs are written once for every face.
class CDialog {
  public:
    explicit CDialog(int templateId);
    virtual ~CDialog();

    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally over `owner` (may be null); IDOK, IDCANCEL or what EndDialog gave,
    // -1 when the template is missing.
    int DoModal(CDialog* owner = nullptr);
    // Creates the window modeless and runs OnInitDialog; false when the template is missing.
    // The window shows at once when its template is visible.
    bool Create(CDialog* parent = nullptr);
    // Ends a modal run with `result`.
    void EndDialog(int result);
    // Runs OnDestroy, then removes the window; false when there was none.
    bool DestroyWindow();

    bool HasWindow() const;
    // The handle that workers post to; 0 without a window.
    WindowHandle Handle() const { return handle_; }
    // Posts a message to a window from any thread; false when that window no longer exists.
    static bool Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    // --- Controls, by identifier ---

    bool HasDlgItem(int id) const;
    // The name a control carries, so tools and tests can find it by identifier.
    static std::string ControlName(int id);
    // Static texts break Japanese and Chinese lines by their rules and shrink a text that does
    // not show whole; a text view shows the text from its start.
    void SetDlgItemText(int id, const std::string& text);
    // The text as written; empty for a control without text.
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    // Shown, or would be once its window shows.
    bool IsDlgItemVisible(int id) const;
    void CheckRadioButton(int id, bool checked);
    // Checks or unchecks a check box.
    void CheckDlgButton(int id, bool checked);
    // A radio button or check box is checked.
    bool IsDlgButtonChecked(int id) const;
    // An edit box takes at most `characters` characters from the user.
    void LimitDlgItemText(int id, int characters);
    // The user has changed the edit box's text since the dialog set it or cleared the mark.
    bool IsDlgItemModified(int id) const;
    void SetDlgItemModified(int id, bool modified);
    // A combo box's items, added at the end of its list; its selection by index, -1 for none.
    // Only the user's choice reaches the combo box's OnCommand handler, not SetComboSelection.
    void AddComboItem(int id, const std::string& text);
    void SetComboSelection(int id, int index);
    int GetComboSelection(int id) const;
    // Clicks a button as the user would: nothing when it is disabled.
    void ClickDlgItem(int id);
    // The weight of the control's font (FontWeight); 0 without the control.
    int GetDlgItemFontWeight(int id) const;
    void SetDlgItemFontWeight(int id, int weight);
    void SetDlgItemPointSize(int id, int pointSize);
    // A static icon control shows icon group `group` at `size` pixels, and takes that size.
    void SetDlgItemIcon(int id, int group, int size);
    // A progress bar's position, kept within its range of 0 to 100; -1 for any other control.
    void SetDlgItemPos(int id, int position);
    int GetDlgItemPos(int id) const;
    void GotoDlgCtrl(int id);
    // The control with the keyboard focus; 0 when none of this dialog's has it.
    int GetFocusedDlgItem() const;
    // The control's place in the window's client area.
    Rect GetDlgItemRect(int id) const;
    void MoveDlgItem(int id, const Rect& place);
    // The name assistive technology reads for a control that shows no text of its own.
    void SetDlgItemAccessibleName(int id, const std::string& name);
    // Box `boxId` is read with the text of label `labelId` before its own, and tied to it.
    void TieDlgItemToLabel(int boxId, int labelId);
    // The second cue of a warning beside its colour: an icon before the static text, and `cue` as
    // its description; an empty cue removes both.
    void SetDlgItemWarning(int id, const std::string& cue);
    // Adds a control with the look of control `modelId`, without its text, at `place`. It answers
    // to `id`, or to a fresh identifier when `id` is 0; returns that identifier, 0 on failure.
    int CloneControl(int modelId, int id, const Rect& place);
    // The control's text colour is asked from OnCtlColor again.
    void RefreshControlColor(int id);

    // --- The window ---

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    // The client area's size, at 0,0.
    Rect GetClientRect() const;
    // The window with its frame, on the screen.
    Rect GetWindowRect() const;
    // A new fixed size of the client area.
    void SetClientSize(int width, int height);
    // Moves the window's frame to `x`, `y` on the screen.
    void MoveWindow(int x, int y);
    // Centres over the owner, or the screen's available area without one.
    void CenterWindow();
    // Raises and activates the window while the user works in this program; otherwise asks for
    // the user's attention and does so when the window is restored or activated.
    void BringWindowToTop();
    // Activates the window now.
    void SetActiveWindow();
    // Paints the window now, before anything else runs.
    void UpdateWindow();
    // Icon group `group` as the window's icons, at `bigSize` and `smallSize` pixels.
    void SetIcons(int group, int bigSize, int smallSize);
    // Some window of this program has the keyboard focus.
    bool HasFocus() const;
    // A modeless window that shows without taking the keyboard from the window the user is in.
    void ShowWithoutActivating(bool enable) { showWithoutActivating_ = enable; }

    CSystemMenu& SystemMenu() { return systemMenu_; }
    const DialogTemplate* Template() const { return template_; }
    // The dialog units of this dialog's font.
    int UnitsToPixelsX(int units) const;

    // Files dropped on the window reach OnDropFiles.
    void AcceptDroppedFiles(bool accept);
    // OnTimer(id) runs every `intervalMs` until KillTimer or the window goes; a second SetTimer
    // of the same id restarts it.
    void SetTimer(uint32_t id, uint32_t intervalMs);
    void KillTimer(uint32_t id);

  protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }
    // A system command: SC_CLOSE from the close box or Alt+F4, or a system menu item. The default
    // closes as Cancel does.
    virtual void OnSysCommand(uint32_t command);
    virtual void OnDestroy() {}
    virtual void OnActivate(bool /*active*/) {}
    // The text colour of a static control; none keeps the default.
    virtual std::optional<Color> OnCtlColor(int /*controlId*/) { return std::nullopt; }
    // Local files, as UTF-8 paths, never empty.
    virtual void OnDropFiles(const std::vector<std::string>& /*paths*/) {}
    virtual void OnTimer(uint32_t /*id*/) {}

    using ButtonHandler = std::function<void()>;
    using MessageHandler = std::function<intptr_t(uintptr_t wParam, intptr_t lParam)>;
    // A click of button or check box `controlId`, or the user's choice in combo box `controlId`;
    // IDOK and IDCANCEL without a handler run OnOK and OnCancel.
    void OnCommand(int controlId, ButtonHandler handler);
    void OnMessage(uint32_t message, MessageHandler handler);

  private:
    // The face's part of the dialog: its window, its controls and its timers.
    struct Window;
    // The face's window reaches the dialog's handlers through it.
    friend class CDialogFace;

    bool BuildWindow(CDialog* parent, bool modal);
    void HandleEnter();
    void HandleCommand(int id);
    void HandleMessage(const Message& message);
    void ReleaseWindow();

    const DialogTemplate* template_;
    std::unique_ptr<Window> window_;
    WindowHandle handle_ = 0;
    std::map<int, ButtonHandler> commands_;
    std::map<uint32_t, MessageHandler> messages_;
    CSystemMenu systemMenu_;
    bool showWithoutActivating_ = false;
};

}  // namespace krm
