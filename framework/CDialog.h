#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "framework/CSystemMenu.h"
#include "platform/Message.h"
#include "platform/WindowRegistry.h"
#include "resources/DialogTemplate.h"

class QLabel;

namespace krm {

class CDialogWidget;

// A dialog built from a template, modal (DoModal) or modeless (Create). Controls are found by
// identifier; button clicks and posted window messages reach the handlers the dialog registers.
// Everything here runs on the user-interface thread, except Post, which any thread may call.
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

    bool HasWindow() const { return !widget_.isNull(); }
    QDialog* Widget() const;
    // The handle that workers post to; 0 without a window.
    WindowHandle Handle() const { return handle_; }
    // Posts a message to a window from any thread; false when that window no longer exists.
    static bool Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    QWidget* GetDlgItem(int id) const;
    // The width a word-wrapped static control lays its text out in, with `font`.
    static int TextWidth(const QLabel& label, const QFont& font);
    // The object name a control carries, so tools and tests can find it by identifier.
    static QString ControlName(int id);
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    void CheckRadioButton(int id, bool checked);
    void SetDlgItemFont(int id, const QFont& font);
    void GotoDlgCtrl(int id);
    // The name assistive technology reads for a control that shows no text of its own.
    void SetDlgItemAccessibleName(int id, const QString& name);
    // Box `boxId` is read with the text of label `labelId` before its own, and tied to it.
    void TieDlgItemToLabel(int boxId, int labelId);
    // The second cue of a warning beside its colour: an icon before the static text, and `cue` as
    // its description; an empty cue removes both.
    void SetDlgItemWarning(int id, const QString& cue);

    void SetWindowText(const QString& text);
    QString WindowText() const;
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    // Centres over the owner, or the screen's available area without one.
    void CenterWindow();
    // Raises and activates the window while the user works in this program; otherwise asks for
    // the user's attention and does so when the window is restored or activated.
    void BringWindowToTop();
    void SetIcons(const QPixmap& big, const QPixmap& small);
    // Some window of this program has the keyboard focus.
    bool HasFocus() const;

    CSystemMenu& SystemMenu() { return systemMenu_; }
    const DialogTemplate* Template() const { return template_; }
    // The dialog units of this dialog's font.
    int UnitsToPixelsX(int units) const;

    // Adds a static control with the look of `model`, at `geometry` pixels, under `id`.
    QWidget* CloneControl(int modelId, int id, const QRect& geometry);
    void DestroyControl(QWidget* control);

    // The control's text colour is asked from OnCtlColor again.
    void RefreshControlColor(int id);
    void AcceptDroppedFiles(bool accept);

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
    virtual std::optional<QColor> OnCtlColor(int /*controlId*/) { return std::nullopt; }
    virtual void OnDropFiles(const QStringList& /*paths*/) {}

    using CommandHandler = std::function<void()>;
    using MessageHandler = std::function<intptr_t(uintptr_t wParam, intptr_t lParam)>;
    void OnCommand(int controlId, CommandHandler handler);
    void OnMessage(uint32_t message, MessageHandler handler);

  private:
    friend class CDialogWidget;

    bool BuildWindow(CDialog* parent, bool modal);
    void ConnectButtons();
    void ApplyControlColor(int id);
    void RenameTiedBoxes(int id);
    void HandleEnter();
    void HandleCommand(int id);
    void HandleMessage(const Message& message);
    void ShowContextMenu(const QPoint& globalPosition);
    // The window was restored or activated: a raise put off by BringWindowToTop happens now.
    void HandleRestored();
    void ReleaseWindow();

    const DialogTemplate* template_;
    QPointer<CDialogWidget> widget_;
    QPointer<QWidget> owner_;
    WindowHandle handle_ = 0;
    std::map<int, QPointer<QWidget>> controls_;
    // Box identifier to the identifier of the label it is read with.
    std::map<int, int> tiedLabels_;
    std::map<int, CommandHandler> commands_;
    std::map<uint32_t, MessageHandler> messages_;
    CSystemMenu systemMenu_;
    bool modal_ = false;
    bool raiseWhenRestored_ = false;
};

}  // namespace krm
