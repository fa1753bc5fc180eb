/*
 * Implements the dialog class on the Win32 dialog manager: building and tearing down the window,
 * and reaching its controls by identifier. Create and DoModal both go through BuildWindow, which
 * sets up window_; the dialog procedure then fills in its hwnd, and ReleaseWindow takes it down.
 * Methods that address a control check that it exists first, so a call without a window or with an
 * unknown identifier does nothing or returns a fallback value. window_ also holds what must last
 * as long as the window: derived fonts, the full texts written to static controls and the next
 * clone identifier.
 */
#include "framework/CDialog.h"

#include <algorithm>
#include <array>

#include "framework/WindowsConstants.h"
#include "framework/win32/CDialogFace.h"
#include "framework/win32/CDialogWindow.h"
#include "framework/win32/CIconResource.h"
#include "framework/win32/CStaticTextLayout.h"
#include "framework/win32/WindowsApi.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// The text views take the whole of a licence, longer than an edit control's default limit.
constexpr LPARAM kTextViewLimit = 1 << 20;

// A failed call gives an empty string, which matches no class name; a name over 63 characters
// comes back cut.
std::wstring ClassOf(HWND control) {
    std::array<wchar_t, 64> name{};
    const int length = GetClassNameW(control, name.data(), static_cast<int>(name.size()));
    return std::wstring(name.data(), static_cast<size_t>(std::max(length, 0)));
}

// Window class names do not depend on case, so "STATIC" and "Static" must compare equal.
bool IsClass(HWND control, const wchar_t* name) {
    return control != nullptr &&
           CompareStringOrdinal(ClassOf(control).c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

LONG StyleOf(HWND control) {
    return GetWindowLongW(control, GWL_STYLE);
}

// The button type is a number in the low style bits, not a set of flags, so it is masked and
// compared whole. BS_PUSHBUTTON is 0 and could not be found by a bit test.
bool IsButtonOfType(HWND control, LONG type) {
    return IsClass(control, WC_BUTTONW) && (StyleOf(control) & BS_TYPEMASK) == type;
}

bool IsRadio(HWND control) {
    return IsButtonOfType(control, BS_AUTORADIOBUTTON) || IsButtonOfType(control, BS_RADIOBUTTON);
}

// The dialog manager moves the default style from button to button with the focus, so one push
// button can show either type.
bool IsPushButton(HWND control) {
    return IsButtonOfType(control, BS_PUSHBUTTON) || IsButtonOfType(control, BS_DEFPUSHBUTTON);
}

bool IsIcon(HWND control) {
    return IsClass(control, WC_STATICW) && (StyleOf(control) & SS_TYPEMASK) == SS_ICON;
}

bool IsTextView(HWND control) {
    return IsClass(control, RICHEDIT_CLASSW);
}

// The reported length can be larger than the text really is; the count actually copied decides the
// final size and drops the terminator.
std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return WideText::ToUtf8(text);
}

// An empty selection at 0 puts the caret at the start, and scrolling to the caret then brings the
// first line into view.
void ShowFromStart(HWND view) {
    SendMessageW(view, EM_SETSEL, 0, 0);
    SendMessageW(view, EM_SCROLLCARET, 0, 0);
}

const ControlTemplate* FindControl(const DialogTemplate& shape, int id) {
    for (const ControlTemplate& control : shape.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// The rectangle of `place`, in screen coordinates, as `window`'s client coordinates.
Rect ClientPlace(HWND window, RECT place) {
    // The rectangle is passed as its two corner points, and the null source window stands for the
    // screen.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return Rect{place.left, place.top, place.right - place.left, place.bottom - place.top};
}

// The work area of the monitor the window is on.
RECT WorkArea(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The nearest monitor is taken, so a window lying outside all monitors still gets an area.
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// With no foreground window `process` stays 0 and the answer is false. A minimised window also
// gives false, even when another window of the program is in front.
bool UserIsInThisProgram(HWND window) {
    DWORD process = 0;
    const HWND front = GetForegroundWindow();
    GetWindowThreadProcessId(front, &process);
    return front != nullptr && process == GetCurrentProcessId() && !IsIconic(window);
}

}  // namespace

CDialog::CDialog(int templateId) : template_(FindDialogTemplate(templateId)) {}

CDialog::~CDialog() {
    ReleaseWindow();
}

// window_ alone is not enough: its hwnd is null before WM_INITDIALOG and again after WM_NCDESTROY.
bool CDialog::HasWindow() const {
    return window_ != nullptr && window_->hwnd != nullptr;
}

// The dialog manager builds the window from the program's DIALOGEX resource of the same
// identifier (made from the same template data); the dialog procedure registers it on
// WM_INITDIALOG. A modeless window is made here; a modal one by DoModal's run.
bool CDialog::BuildWindow(CDialog* parent, bool modal) {
    // A second build is refused while a window exists, so the state of a running dialog is not
    // replaced.
    if (template_ == nullptr || HasWindow()) {
        return false;
    }
    // This must exist before the window is made, because the dialog procedure writes hwnd into it
    // during the creating call.
    window_ = std::make_unique<Window>();
    window_->modal = modal;
    if (modal) {
        return true;
    }
    // The returned handle is not needed: `this` travels as the WM_INITDIALOG parameter, and
    // InitDialog records the window. Checking HasWindow afterwards also catches a dialog that
    // destroyed itself in OnInitDialog.
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_->id),
                       CDialogFace::Hwnd(parent), &CDialogFace::DialogProc,
                       reinterpret_cast<LPARAM>(this));
    return HasWindow();
}

int CDialog::DoModal(CDialog* owner) {
    if (!BuildWindow(owner, true)) {
        return -1;
    }
    // Runs its own message loop and returns when the window is gone. The result is the value given
    // to ::EndDialog, or -1 when the dialog could not be made, the same as for a refused build.
    const INT_PTR result = DialogBoxParamW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_->id), CDialogFace::Hwnd(owner),
        &CDialogFace::DialogProc, reinterpret_cast<LPARAM>(this));
    // The window itself is already destroyed; this frees its fonts and texts, so that DoModal can
    // run again.
    ReleaseWindow();
    return static_cast<int>(result);
}

bool CDialog::Create(CDialog* parent) {
    if (!BuildWindow(parent, false)) {
        ReleaseWindow();
        return false;
    }
    return true;
}

// Ends a modal run with `result`, which DoModal returns; a modeless dialog ignores the call.
// ::EndDialog only marks the dialog as finished, so the window still exists when this returns.
void CDialog::EndDialog(int result) {
    if (HasWindow() && window_->modal) {
        ::EndDialog(window_->hwnd, result);
    }
}

bool CDialog::DestroyWindow() {
    if (!HasWindow()) {
        return false;
    }
    if (window_->modal) {
        // A modal window goes when its run ends; OnDestroy runs then.
        ::EndDialog(window_->hwnd, IDCANCEL);
        return true;
    }
    // Called while the controls still exist. The WM_DESTROY handler calls OnDestroy for modal
    // dialogs only, so a modeless one does not get it twice.
    OnDestroy();
    ReleaseWindow();
    return true;
}

void CDialog::ReleaseWindow() {
    // Unregistered first: once this returns no worker's post can reach the window.
    WindowRegistry::Unregister(handle_);
    handle_ = 0;
    if (window_ == nullptr) {
        return;
    }
    // A modal window belongs to the dialog manager, which destroys it when the run ends.
    if (window_->hwnd != nullptr && !window_->modal) {
        ::DestroyWindow(window_->hwnd);
    }
    // This comes last: ::DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, and
    // the dialog procedure still uses this state for them. The fonts also go only after the
    // controls that show them.
    window_.reset();
}

bool CDialog::HasDlgItem(int id) const {
    return HasWindow() && GetDlgItem(window_->hwnd, id) != nullptr;
}

// A static text is laid out as in the Qt face: Japanese and Chinese line breaks, and a smaller
// font for a text that does not show whole.
void CDialog::SetDlgItemText(int id, const std::string& text) {
    if (!HasDlgItem(id)) {
        return;
    }
    const HWND control = GetDlgItem(window_->hwnd, id);
    const std::wstring wide = WideText::FromUtf8(text);
    if (IsTextView(control)) {
        SendMessageW(control, EM_EXLIMITTEXT, 0, kTextViewLimit);
        SetWindowTextW(control, wide.c_str());
        ShowFromStart(control);
        return;
    }
    if (CStaticTextLayout::IsText(control)) {
        // The text is kept as written, so that GetDlgItemText can return it and a change of weight
        // can lay it out again from the original.
        window_->writtenTexts[id] = wide;
        CStaticTextLayout::Show(control, wide, window_->fonts);
    } else {
        SetWindowTextW(control, wide.c_str());
    }
    RefreshControlColor(id);
}

std::string CDialog::GetDlgItemText(int id) const {
    if (!HasDlgItem(id)) {
        return std::string();
    }
    const HWND control = GetDlgItem(window_->hwnd, id);
    if (IsIcon(control) || IsClass(control, PROGRESS_CLASSW)) {
        return std::string();
    }
    // The text as written goes before what the control holds; a static text that was never set
    // here still answers with its template text.
    const auto written = window_->writtenTexts.find(id);
    return written != window_->writtenTexts.end() ? WideText::ToUtf8(written->second)
                                                  : TextOf(control);
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (HasDlgItem(id)) {
        ::EnableWindow(GetDlgItem(window_->hwnd, id), enable ? TRUE : FALSE);
    }
}

bool CDialog::IsDlgItemEnabled(int id) const {
    return HasDlgItem(id) && ::IsWindowEnabled(GetDlgItem(window_->hwnd, id)) != FALSE;
}

// SW_SHOWNA makes the control visible without changing which window is active.
void CDialog::ShowDlgItem(int id, bool show) {
    if (HasDlgItem(id)) {
        ::ShowWindow(GetDlgItem(window_->hwnd, id), show ? SW_SHOWNA : SW_HIDE);
    }
}

// The control's own visible style: set even while its window is still hidden.
bool CDialog::IsDlgItemVisible(int id) const {
    return HasDlgItem(id) && (StyleOf(GetDlgItem(window_->hwnd, id)) & WS_VISIBLE) != 0;
}

// Radio buttons are exclusive within the dialog.
void CDialog::CheckRadioButton(int id, bool checked) {
    if (!HasDlgItem(id) || !IsRadio(GetDlgItem(window_->hwnd, id))) {
        return;
    }
    // BM_SETCHECK does not touch the other buttons, so they are cleared here, across group borders
    // too. Unchecking changes this button alone and may leave none checked.
    if (checked) {
        for (HWND control = GetWindow(window_->hwnd, GW_CHILD); control != nullptr;
             control = GetWindow(control, GW_HWNDNEXT)) {
            if (IsRadio(control) && GetDlgCtrlID(control) != id) {
                SendMessageW(control, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
    }
    SendMessageW(GetDlgItem(window_->hwnd, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED,
                 0);
}

bool CDialog::IsDlgButtonChecked(int id) const {
    // A box in the indeterminate state counts as not checked.
    return HasDlgItem(id) && ::IsDlgButtonChecked(window_->hwnd, id) == BST_CHECKED;
}

// Acts as a user's click, but calls HandleCommand directly instead of sending WM_COMMAND. Missing
// or disabled controls are ignored, and so are kinds other than radio buttons, push buttons and
// automatic check boxes.
void CDialog::ClickDlgItem(int id) {
    if (!IsDlgItemEnabled(id)) {
        return;
    }
    const HWND control = GetDlgItem(window_->hwnd, id);
    if (IsRadio(control)) {
        CheckRadioButton(id, true);
        HandleCommand(id);
    } else if (IsPushButton(control)) {
        HandleCommand(id);
    } else if (IsButtonOfType(control, BS_AUTOCHECKBOX)) {
        // The mark changes before the command runs, so the handler reads the new state, as it does
        // after a real click.
        CheckDlgButton(id, !IsDlgButtonChecked(id));
        HandleCommand(id);
    }
}

// 0 stands for a missing control. It cannot be mistaken for a weight, since CControlFonts::Of
// turns FW_DONTCARE, which is 0, into FW_NORMAL.
int CDialog::GetDlgItemFontWeight(int id) const {
    return HasDlgItem(id)
               ? static_cast<int>(CControlFonts::Of(GetDlgItem(window_->hwnd, id)).lfWeight)
               : 0;
}

// The dialog font with another weight: bold is the regular weight plus 300, as the dialogs ask.
void CDialog::SetDlgItemFontWeight(int id, int weight) {
    if (!HasDlgItem(id)) {
        return;
    }
    const HWND control = GetDlgItem(window_->hwnd, id);
    LOGFONTW font = CControlFonts::Of(control);
    // Weight 0 would let the system choose, so the range starts at 1: -5 becomes 1 and 1200
    // becomes 1000.
    font.lfWeight = std::clamp(weight, 1, 1000);
    // When the font cannot be made, the control keeps the one it has.
    if (HFONT made = window_->fonts.Derived(font)) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    }
    // A bolder font may no longer fit the text the control shows.
    const auto written = window_->writtenTexts.find(id);
    if (written != window_->writtenTexts.end()) {
        CStaticTextLayout::Show(control, written->second, window_->fonts);
    }
}

void CDialog::SetDlgItemPointSize(int id, int pointSize) {
    if (!HasDlgItem(id)) {
        return;
    }
    const HWND control = GetDlgItem(window_->hwnd, id);
    LOGFONTW font = CControlFonts::Of(control);
    const HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading, which is what a
    // point size measures. With 72 points to the inch, 9 points at 96 dpi give -(9 * 96 / 72) =
    // -12.
    font.lfHeight = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    if (HFONT made = window_->fonts.Derived(font)) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    }
}

void CDialog::SetDlgItemIcon(int id, int group, int size) {
    if (!HasDlgItem(id) || !IsIcon(GetDlgItem(window_->hwnd, id))) {
        return;
    }
    const HWND control = GetDlgItem(window_->hwnd, id);
    // If the icon does not load, both the old picture and the control's size stay.
    if (HICON icon = CIconResource::Load(group, size)) {
        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        SetWindowPos(control, nullptr, 0, 0, size, size,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The bar keeps its position inside its range of 0 to 100.
void CDialog::SetDlgItemPos(int id, int position) {
    if (HasDlgItem(id) && IsClass(GetDlgItem(window_->hwnd, id), PROGRESS_CLASSW)) {
        // Clamping comes before the cast: WPARAM is unsigned, so a negative position would turn
        // into a huge one. -5 is sent as 0 and 130 as 100.
        SendMessageW(GetDlgItem(window_->hwnd, id), PBM_SETPOS,
                     static_cast<WPARAM>(std::clamp(position, 0, 100)), 0);
    }
}

// -1 lies outside the bar's range and so marks a control that is missing or not a progress bar.
int CDialog::GetDlgItemPos(int id) const {
    if (!HasDlgItem(id) || !IsClass(GetDlgItem(window_->hwnd, id), PROGRESS_CLASSW)) {
        return -1;
    }
    return static_cast<int>(SendMessageW(GetDlgItem(window_->hwnd, id), PBM_GETPOS, 0, 0));
}

void CDialog::GotoDlgCtrl(int id) {
    if (HasDlgItem(id)) {
        // WM_NEXTDLGCTL is used rather than SetFocus, because the dialog manager then also updates
        // the default button. TRUE says that the parameter is a control handle, not a direction.
        SendMessageW(window_->hwnd, WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(GetDlgItem(window_->hwnd, id)), TRUE);
    }
}

int CDialog::GetFocusedDlgItem() const {
    const HWND focus = GetFocus();
    // The focus may be in another window of this thread, so only a descendant of this dialog
    // counts; otherwise the answer is 0.
    if (!HasWindow() || focus == nullptr || !IsChild(window_->hwnd, focus)) {
        return 0;
    }
    return GetDlgCtrlID(focus);
}

// The result is in client coordinates, the same ones MoveDlgItem takes, so a rectangle read here
// can be changed and passed back.
Rect CDialog::GetDlgItemRect(int id) const {
    if (!HasDlgItem(id)) {
        return Rect{};
    }
    RECT place{};
    ::GetWindowRect(GetDlgItem(window_->hwnd, id), &place);
    return ClientPlace(window_->hwnd, place);
}

void CDialog::MoveDlgItem(int id, const Rect& place) {
    if (HasDlgItem(id)) {
        ::MoveWindow(GetDlgItem(window_->hwnd, id), place.x, place.y, place.width, place.height,
                     TRUE);
    }
}

// Windows reads a control with the static text before it in the tab order; the controls that
// need a name of their own follow their labels in the templates.
void CDialog::SetDlgItemAccessibleName(int /*id*/, const std::string& /*name*/) {}

void CDialog::TieDlgItemToLabel(int /*boxId*/, int /*labelId*/) {}

// The warning's second cue is its bold font, set by the dialog beside the colour.
void CDialog::SetDlgItemWarning(int /*id*/, const std::string& /*cue*/) {}

// Makes another control of the model's class and styles at `place` and returns the identifier it
// answers to, or 0 on failure. The clone starts without text.
int CDialog::CloneControl(int modelId, int id, const Rect& place) {
    const ControlTemplate* model =
        template_ != nullptr ? FindControl(*template_, modelId) : nullptr;
    if (model == nullptr || !HasDlgItem(modelId)) {
        return 0;
    }
    const HWND original = GetDlgItem(window_->hwnd, modelId);
    // An `id` of 0 asks for a fresh identifier from the window's own counter.
    const int answersTo = id != 0 ? id : window_->nextCloneId++;
    // WS_VISIBLE is added so that a clone of a hidden model still shows. For a child window the
    // menu argument carries the control identifier.
    const HWND clone = CreateWindowExW(
        GetWindowLongW(original, GWL_EXSTYLE), ClassOf(original).c_str(), L"",
        static_cast<DWORD>(StyleOf(original)) | WS_VISIBLE, place.x, place.y, place.width,
        place.height, window_->hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(answersTo)),
        GetModuleHandleW(nullptr), nullptr);
    if (clone == nullptr) {
        return 0;
    }
    // A new control starts with the system font, so it is given the model's. The handle is shared,
    // not copied, and remains with its present owner.
    SendMessageW(clone, WM_SETFONT, SendMessageW(original, WM_GETFONT, 0, 0), FALSE);
    return answersTo;
}

void CDialog::RefreshControlColor(int id) {
    if (HasDlgItem(id)) {
        // Repainting makes the control send WM_CTLCOLORSTATIC again, and that is where OnCtlColor
        // is asked for the current colour.
        InvalidateRect(GetDlgItem(window_->hwnd, id), nullptr, TRUE);
    }
}

void CDialog::SetWindowText(const std::string& text) {
    if (HasWindow()) {
        SetWindowTextW(window_->hwnd, WideText::FromUtf8(text).c_str());
    }
}

std::string CDialog::GetWindowText() const {
    return HasWindow() ? TextOf(window_->hwnd) : std::string();
}

void CDialog::EnableWindow(bool enable) {
    if (HasWindow()) {
        ::EnableWindow(window_->hwnd, enable ? TRUE : FALSE);
    }
}

bool CDialog::IsWindowEnabled() const {
    return HasWindow() && ::IsWindowEnabled(window_->hwnd) != FALSE;
}

void CDialog::ShowWindow(bool show) {
    if (!HasWindow()) {
        return;
    }
    // Hiding goes first; showWithoutActivating_ matters only when showing, where it leaves the
    // active window as it is.
    const int how = !show ? SW_HIDE : showWithoutActivating_ ? SW_SHOWNA : SW_SHOW;
    ::ShowWindow(window_->hwnd, how);
}

bool CDialog::IsWindowVisible() const {
    return HasWindow() && ::IsWindowVisible(window_->hwnd) != FALSE;
}

Rect CDialog::GetClientRect() const {
    RECT client{};
    if (HasWindow()) {
        ::GetClientRect(window_->hwnd, &client);
    }
    return Rect{0, 0, client.right, client.bottom};
}

Rect CDialog::GetWindowRect() const {
    RECT frame{};
    if (HasWindow()) {
        ::GetWindowRect(window_->hwnd, &frame);
    }
    return Rect{frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

void CDialog::SetClientSize(int width, int height) {
    if (!HasWindow()) {
        return;
    }
    // Starts from the wanted client area and lets Windows add the frame for the current styles.
    // With 8-pixel borders and a top of 31, a client area of 400 x 300 becomes (-8, -31, 408,
    // 308), a window of 416 x 339.
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(StyleOf(window_->hwnd)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window_->hwnd, GWL_EXSTYLE)));
    SetWindowPos(window_->hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDialog::MoveWindow(int x, int y) {
    if (HasWindow()) {
        SetWindowPos(window_->hwnd, nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CDialog::CenterWindow() {
    if (!HasWindow()) {
        return;
    }
    RECT area{};
    // The owner's whole frame is the reference; a dialog without an owner is centred in the work
    // area of its monitor.
    const HWND owner = GetWindow(window_->hwnd, GW_OWNER);
    if (owner != nullptr) {
        ::GetWindowRect(owner, &area);
    } else {
        area = WorkArea(window_->hwnd);
    }
    const Rect frame = GetWindowRect();
    // Half of the edge sum less the size gives the near edge: an area from 100 to 900 and a width
    // of 300 give (1000 - 300) / 2 = 350, so 250 stay free on each side.
    MoveWindow((area.left + area.right - frame.width) / 2,
               (area.top + area.bottom - frame.height) / 2);
}

// While the user works in another program or the window is minimised, taking the focus would
// either fail or snatch the keyboard: the taskbar button flashes instead until the user brings
// the window up.
void CDialog::BringWindowToTop() {
    if (!HasWindow()) {
        return;
    }
    const HWND hwnd = window_->hwnd;
    if (!UserIsInThisProgram(hwnd)) {
        FLASHWINFO flash{};
        flash.cbSize = sizeof(flash);
        flash.hwnd = hwnd;
        flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
        FlashWindowEx(&flash);
        return;
    }
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd);
}

void CDialog::SetActiveWindow() {
    if (HasWindow()) {
        SetForegroundWindow(window_->hwnd);
        ::SetActiveWindow(window_->hwnd);
    }
}

// Pending painting of the window is done at once instead of when the message queue runs empty,
// which matters to a caller that stays busy.
void CDialog::UpdateWindow() {
    if (HasWindow()) {
        ::UpdateWindow(window_->hwnd);
    }
}

// InitDialog sets the program's icons before it calls OnInitDialog, so icons set from there on
// replace them.
void CDialog::SetIcons(int group, int bigSize, int smallSize) {
    if (!HasWindow()) {
        return;
    }
    SendMessageW(window_->hwnd, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(CIconResource::Load(group, bigSize)));
    SendMessageW(window_->hwnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(CIconResource::Load(group, smallSize)));
}

// The keyboard focus is on a window of this thread, the program's user-interface thread.
bool CDialog::HasFocus() const {
    return GetFocus() != nullptr;
}

int CDialog::UnitsToPixelsX(int units) const {
    if (!HasWindow()) {
        return 0;
    }
    RECT place{0, 0, units, 0};
    // The scale comes from the dialog's font: a horizontal unit is a quarter of the average
    // character width. With a width of 7 pixels, 40 units give 40 * 7 / 4 = 70.
    MapDialogRect(window_->hwnd, &place);
    return place.right;
}

void CDialog::AcceptDroppedFiles(bool accept) {
    if (HasWindow()) {
        // Accepted files arrive as WM_DROPFILES, which the dialog procedure turns into a list of
        // paths for OnDropFiles.
        DragAcceptFiles(window_->hwnd, accept ? TRUE : FALSE);
    }
}

// Without a callback the ticks come as WM_TIMER and reach OnTimer with this id. Setting an id that
// is already running replaces that timer and its interval.
void CDialog::SetTimer(uint32_t id, uint32_t intervalMs) {
    if (HasWindow()) {
        ::SetTimer(window_->hwnd, id, intervalMs, nullptr);
    }
}

// A WM_TIMER already in the queue is not removed, so OnTimer can still run once after this.
void CDialog::KillTimer(uint32_t id) {
    if (HasWindow()) {
        ::KillTimer(window_->hwnd, id);
    }
}

}  // namespace krm
