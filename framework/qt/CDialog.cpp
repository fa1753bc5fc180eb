/*
 * Runs a dialog on Qt: BuildWindow makes the widget and its controls from the template, and the
 * other methods reach them by control id. DoModal and Create both build first and call
 * OnInitDialog afterwards, so that handler finds every control in place. Clicks and list choices
 * go to HandleCommand, while messages posted through WindowRegistry arrive as Qt events and reach
 * HandleMessage by way of CDialogFace. The Window record holds the widget, controls, timers and
 * tied labels, and exists from BuildWindow to ReleaseWindow. Most calls do nothing, or return an
 * empty value, when the window or the control is absent.
 */
#include "framework/CDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>

#include "framework/WindowsConstants.h"
#include "framework/qt/CAccessibility.h"
#include "framework/qt/CControlFactory.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CDialogWindow.h"
#include "framework/qt/CFontUnits.h"
#include "framework/qt/CIconResource.h"
#include "framework/qt/CKinsokuBreaker.h"
#include "framework/qt/CLabelFit.h"
#include "framework/qt/CPostedMessageEvent.h"
#include "framework/qt/CWindowAlert.h"

namespace krm {
namespace {

// CustomizeWindowHint switches off Qt's default decorations, so the window gets just those named
// here. A template without kSystemMenu has a title bar but no close button.
Qt::WindowFlags FlagsFor(const DialogTemplate& shape) {
    using namespace DialogStyle;
    Qt::WindowFlags flags = (shape.style & kAppWindow) != 0 ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((shape.style & kSystemMenu) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

// The template's font stands for the system's dialog font, at the template's size.
QFont DialogFont(const DialogTemplate& shape) {
    QFont font = QApplication::font();
    font.setPointSize(shape.pointSize);
    return font;
}

const ControlTemplate* FindControl(const DialogTemplate& shape, int id) {
    for (const ControlTemplate& control : shape.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

// A tied box is read with its label's text, so a change of either renames it.
void RenameTiedBoxes(const CDialog& dialog, int id, const std::map<int, int>& tiedLabels) {
    for (const auto& [boxId, labelId] : tiedLabels) {
        if (boxId == id || labelId == id) {
            if (auto* label = qobject_cast<QLabel*>(CDialogFace::Control(dialog, labelId))) {
                CAccessibility::RenameTiedBox(label);
            }
        }
    }
}

}  // namespace

// An unknown template id leaves template_ null, and BuildWindow then refuses to make a window.
CDialog::CDialog(int templateId) : template_(FindDialogTemplate(templateId)) {}

// OnDestroy is not called on this path, since any derived part of the dialog is already gone by
// now. A dialog that needs the call must go through DestroyWindow first.
CDialog::~CDialog() {
    ReleaseWindow();
}

// The record can outlive its widget: Qt deletes a modal dialog's widget together with its owner's,
// which leaves the guarded pointer null. Both are therefore tested before use.
bool CDialog::HasWindow() const {
    return window_ != nullptr && !window_->widget.isNull();
}

// A modal dialog is a Qt child of its owner, so Qt keeps it modal over it. A modeless one is a
// window of its own that the window system keeps above its owner: as a Qt child it would follow
// the owner's enabled state, and the owner is disabled while, say, the progress window stands
// over it.
bool CDialog::BuildWindow(CDialog* parent, bool modal) {
    if (template_ == nullptr || HasWindow()) {
        return false;
    }
    window_ = std::make_unique<Window>();
    QWidget* ownerWidget = parent != nullptr ? CDialogFace::Widget(*parent) : nullptr;
    window_->owner = ownerWidget;
    window_->modal = modal;
    auto* widget = new CDialogWidget(*this, modal ? ownerWidget : nullptr, FlagsFor(*template_));
    window_->widget = widget;
    if (!modal && ownerWidget != nullptr) {
        // windowHandle() is null until a native window exists, and winId() forces its creation.
        // Both windows need one before the transient parent can be set.
        widget->winId();
        ownerWidget->winId();
        widget->windowHandle()->setTransientParent(ownerWidget->windowHandle());
    }
    // Closing must not delete the widget, because DoModal still needs it after exec() and
    // ReleaseWindow deletes it itself.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    widget->setAttribute(Qt::WA_ShowWithoutActivating, showWithoutActivating_);
    const QFont font = DialogFont(*template_);
    widget->setFont(font);
    // Dialog units depend on the font, so the window's size and its controls' places are all
    // worked out from the font just set.
    const CDialogUnits units = CFontUnits::Of(font);
    widget->setFixedSize(units.X(template_->cx), units.Y(template_->cy));
    widget->setWindowTitle(QString::fromUtf8(template_->caption));
    for (const ControlTemplate& control : template_->controls) {
        QWidget* made = CControlFactory::Create(control, widget, units);
        widget->TakeEnterFrom(made);
        // Controls with id 0 are on screen but not recorded, so no method taking an id can reach
        // them and their clicks give no command.
        if (control.id != 0) {
            made->setObjectName(ToQt(ControlName(control.id)));
            window_->controls[control.id] = made;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(made); button && control.id != 0) {
            const int clickedId = control.id;
            // With the widget as context the connection ends when the widget is deleted, and the
            // dialog's destructor deletes it, so `this` is still valid whenever the handler runs.
            QObject::connect(button, &QAbstractButton::clicked, widget,
                             [this, clickedId] { HandleCommand(clickedId); });
        }
        // The user's choice, as a native drop-down list tells it; not a choice the dialog makes.
        if (auto* list = qobject_cast<QComboBox*>(made); list && control.id != 0) {
            const int chosenId = control.id;
            QObject::connect(list, &QComboBox::activated, widget,
                             [this, chosenId] { HandleCommand(chosenId); });
        }
    }
    // The registered function may be called from a worker thread. postEvent may be used from any
    // thread and only queues the message, which the widget then receives on its own thread.
    handle_ = WindowRegistry::Register([widget](const Message& message) {
        QCoreApplication::postEvent(widget, new CPostedMessageEvent(message));
    });
    return true;
}

// Returns -1 when no window could be built, and otherwise the result given to EndDialog or set by
// closing the dialog. What OnInitDialog returns is not looked at.
int CDialog::DoModal(CDialog* owner) {
    if (!BuildWindow(owner, true)) {
        return -1;
    }
    window_->widget->setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    // OnInitDialog may itself have destroyed the window; there is then nothing to run, and the
    // dialog counts as cancelled.
    if (!HasWindow()) {
        return IDCANCEL;
    }
    const int result = window_->widget->exec();
    // The window is kept until exec() has returned, so its controls can still be read while the
    // dialog is ending. If it went away during the loop, this call does nothing.
    DestroyWindow();
    return result;
}

bool CDialog::Create(CDialog* parent) {
    if (!BuildWindow(parent, false)) {
        return false;
    }
    // A template marked visible is shown before OnInitDialog runs; any other stays hidden until
    // ShowWindow.
    if ((template_->style & DialogStyle::kVisible) != 0) {
        window_->widget->show();
    }
    // A false result from OnInitDialog does not fail the creation by itself; the window must also
    // be gone.
    if (!OnInitDialog() && !HasWindow()) {
        return false;
    }
    return true;
}

// done() hides the dialog and ends the exec() loop in DoModal, which then destroys the window. A
// modeless dialog has no such loop and is left alone; DestroyWindow ends it.
void CDialog::EndDialog(int result) {
    if (HasWindow() && window_->modal) {
        window_->widget->done(result);
    }
}

bool CDialog::DestroyWindow() {
    if (!HasWindow()) {
        return false;
    }
    // OnDestroy runs while the controls still exist, so it can read their last state.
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
    // Taking the record out of window_ first makes HasWindow false before the widget is hidden and
    // deleted. Events that those two steps raise then find a dialog without a window, rather than
    // one half torn down.
    const std::unique_ptr<Window> gone = std::move(window_);
    if (!gone->widget.isNull()) {
        QDialog* widget = gone->widget.data();
        gone->widget.clear();
        widget->hide();
        delete widget;
    }
}

bool CDialog::HasDlgItem(int id) const {
    return CDialogFace::Control(*this, id) != nullptr;
}

// The kind of control decides how the text is set; a control of none of these kinds, such as a
// drop-down list, is left as it is. A label needs more work than the others: its text gets
// line-break joiners, is fitted again, and has its colour asked for anew, since OnCtlColor may
// answer differently for the new text.
void CDialog::SetDlgItemText(int id, const std::string& text) {
    QWidget* control = CDialogFace::Control(*this, id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        CKinsokuBreaker::SetText(label, ToQt(text));
        CLabelFit::Fit(label);
        RefreshControlColor(id);
        RenameTiedBoxes(*this, id, window_->tiedLabels);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(ToQt(text));
    } else if (auto* view = qobject_cast<QTextEdit*>(control)) {
        view->setPlainText(ToQt(text));
        // A new text is shown from its beginning, wherever the cursor and the scrolling stood
        // before.
        view->moveCursor(QTextCursor::Start);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(ToQt(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(ToQt(text));
    }
}

std::string CDialog::GetDlgItemText(int id) const {
    QWidget* control = CDialogFace::Control(*this, id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // Plain takes out the joiners that SetDlgItemText put in, so the caller gets back the text
        // as it was set.
        return CKinsokuBreaker::Plain(label->text()).toStdString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text().toStdString();
    }
    if (auto* view = qobject_cast<QTextEdit*>(control)) {
        return view->toPlainText().toStdString();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text().toStdString();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title().toStdString();
    }
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        return list->currentText().toStdString();
    }
    return std::string();
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* control = CDialogFace::Control(*this, id)) {
        control->setEnabled(enable);
    }
}

// Qt counts a control as disabled while its window is disabled, so this can be false for a control
// that EnableDlgItem enabled.
bool CDialog::IsDlgItemEnabled(int id) const {
    QWidget* control = CDialogFace::Control(*this, id);
    return control != nullptr && control->isEnabled();
}

void CDialog::ShowDlgItem(int id, bool show) {
    if (QWidget* control = CDialogFace::Control(*this, id)) {
        control->setVisible(show);
    }
}

bool CDialog::IsDlgItemVisible(int id) const {
    QWidget* control = CDialogFace::Control(*this, id);
    // isHidden looks at the control's own setting. isVisible would also be false for every control
    // while the window itself is not shown, for example during OnInitDialog.
    return control != nullptr && !control->isHidden();
}

void CDialog::CheckRadioButton(int id, bool checked) {
    if (auto* radio = qobject_cast<QRadioButton*>(CDialogFace::Control(*this, id))) {
        // setChecked does not emit clicked, so HandleCommand is not called for a choice made by
        // the program. Checking one button clears its sibling radio buttons, which Qt groups by
        // their parent.
        radio->setChecked(checked);
    }
}

bool CDialog::IsDlgButtonChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(CDialogFace::Control(*this, id));
    return button != nullptr && button->isChecked();
}

void CDialog::ClickDlgItem(int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(CDialogFace::Control(*this, id))) {
        // click() emits clicked as a user's click does, so the command reaches HandleCommand. A
        // disabled button ignores it.
        button->click();
    }
}

int CDialog::GetDlgItemFontWeight(int id) const {
    QWidget* control = CDialogFace::Control(*this, id);
    return control != nullptr ? static_cast<int>(control->font().weight()) : 0;
}

void CDialog::SetDlgItemFontWeight(int id, int weight) {
    QWidget* control = CDialogFace::Control(*this, id);
    if (control == nullptr) {
        return;
    }
    QFont font = control->font();
    // Qt accepts weights from 1 to 1000, so 0 becomes 1 and 1200 becomes 1000.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    control->setFont(font);
    // A bolder font may no longer fit the text the label shows.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        CLabelFit::Fit(label);
    }
}

// A text view's size is its document's, which lays out the text shown.
void CDialog::SetDlgItemPointSize(int id, int pointSize) {
    QWidget* control = CDialogFace::Control(*this, id);
    if (control == nullptr) {
        return;
    }
    QFont font = control->font();
    font.setPointSize(pointSize);
    if (auto* view = qobject_cast<QTextEdit*>(control)) {
        view->document()->setDefaultFont(font);
    } else {
        control->setFont(font);
    }
}

void CDialog::SetDlgItemIcon(int id, int group, int size) {
    if (auto* icon = qobject_cast<QLabel*>(CDialogFace::Control(*this, id))) {
        const QPixmap image = CIconResource::Load(group, size);
        icon->setPixmap(image);
        icon->resize(image.size());
    }
}

// The bar keeps its position inside its range, as a native progress bar does.
void CDialog::SetDlgItemPos(int id, int position) {
    if (auto* bar = qobject_cast<QProgressBar*>(CDialogFace::Control(*this, id))) {
        // QProgressBar ignores a value outside its range. Without the clamp, 120 on a bar of 0 to
        // 100 would leave the old position standing instead of filling the bar.
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
}

int CDialog::GetDlgItemPos(int id) const {
    auto* bar = qobject_cast<QProgressBar*>(CDialogFace::Control(*this, id));
    // The bars start at 0, so -1 cannot be mistaken for a position.
    return bar != nullptr ? bar->value() : -1;
}

void CDialog::GotoDlgCtrl(int id) {
    if (QWidget* control = CDialogFace::Control(*this, id)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

int CDialog::GetFocusedDlgItem() const {
    if (!HasWindow()) {
        return 0;
    }
    for (const auto& [id, control] : window_->controls) {
        if (!control.isNull() && control->hasFocus()) {
            return id;
        }
    }
    return 0;
}

Rect CDialog::GetDlgItemRect(int id) const {
    QWidget* control = CDialogFace::Control(*this, id);
    return control != nullptr ? CFontUnits::FromQRect(control->geometry()) : Rect{};
}

void CDialog::MoveDlgItem(int id, const Rect& place) {
    if (QWidget* control = CDialogFace::Control(*this, id)) {
        control->setGeometry(CFontUnits::ToQRect(place));
    }
}

// On a box tied to a label this name lasts only until the label's text next changes, when the tied
// name replaces it.
void CDialog::SetDlgItemAccessibleName(int id, const std::string& name) {
    if (QWidget* control = CDialogFace::Control(*this, id)) {
        control->setAccessibleName(ToQt(name));
    }
}

void CDialog::TieDlgItemToLabel(int boxId, int labelId) {
    auto* label = qobject_cast<QLabel*>(CDialogFace::Control(*this, labelId));
    QWidget* box = CDialogFace::Control(*this, boxId);
    if (label != nullptr && box != nullptr) {
        // The map is kept by box, so tying a box again replaces its former label. A label has a
        // single Qt buddy, so of several boxes tied to it only the last is renamed.
        window_->tiedLabels[boxId] = labelId;
        CAccessibility::TieToLabel(label, box);
    }
}

void CDialog::SetDlgItemWarning(int id, const std::string& cue) {
    if (auto* label = qobject_cast<QLabel*>(CDialogFace::Control(*this, id))) {
        CAccessibility::ShowWarningCue(label, ToQt(cue));
    }
}

// Returns the id the clone answers to, or 0 when the template lacks the model or there is no
// window. With `id` 0 the clone gets the next number from nextCloneId. An id already in use passes
// to the clone, and the earlier control stays on screen but can no longer be reached by it.
int CDialog::CloneControl(int modelId, int id, const Rect& place) {
    const ControlTemplate* model =
        template_ != nullptr ? FindControl(*template_, modelId) : nullptr;
    if (model == nullptr || !HasWindow()) {
        return 0;
    }
    QWidget* clone = CControlFactory::Clone(*model, window_->widget, CFontUnits::ToQRect(place));
    window_->widget->TakeEnterFrom(clone);
    if (id != 0) {
        clone->setObjectName(ToQt(ControlName(id)));
    }
    const int answersTo = id != 0 ? id : window_->nextCloneId++;
    window_->controls[answersTo] = clone;
    return answersTo;
}

void CDialog::RefreshControlColor(int id) {
    auto* label = qobject_cast<QLabel*>(CDialogFace::Control(*this, id));
    if (label == nullptr) {
        return;
    }
    // Starting from the window's palette rather than the label's own drops an earlier colour once
    // OnCtlColor returns none.
    QPalette palette = window_->widget->palette();
    if (const std::optional<Color> color = OnCtlColor(id)) {
        palette.setColor(QPalette::WindowText, QColor(color->red, color->green, color->blue));
    }
    label->setPalette(palette);
}

void CDialog::SetWindowText(const std::string& text) {
    if (HasWindow()) {
        window_->widget->setWindowTitle(ToQt(text));
    }
}

std::string CDialog::GetWindowText() const {
    return HasWindow() ? window_->widget->windowTitle().toStdString() : std::string();
}

void CDialog::EnableWindow(bool enable) {
    if (HasWindow()) {
        window_->widget->setEnabled(enable);
    }
}

bool CDialog::IsWindowEnabled() const {
    return HasWindow() && window_->widget->isEnabled();
}

void CDialog::ShowWindow(bool show) {
    if (HasWindow()) {
        window_->widget->setVisible(show);
    }
}

bool CDialog::IsWindowVisible() const {
    return HasWindow() && window_->widget->isVisible();
}

Rect CDialog::GetClientRect() const {
    return HasWindow() ? Rect{0, 0, window_->widget->width(), window_->widget->height()} : Rect{};
}

Rect CDialog::GetWindowRect() const {
    return HasWindow() ? CFontUnits::FromQRect(window_->widget->frameGeometry()) : Rect{};
}

void CDialog::SetClientSize(int width, int height) {
    if (HasWindow()) {
        // BuildWindow fixed the size, so a plain resize would be held to the old one; the fixed
        // size itself has to change.
        window_->widget->setFixedSize(width, height);
    }
}

void CDialog::MoveWindow(int x, int y) {
    if (HasWindow()) {
        window_->widget->move(x, y);
    }
}

// Centres over the owner, or in the screen's free area when there is no owner. An owner frame of
// 800 by 600 at (100, 100) puts a dialog frame of 400 by 300 at (300, 250). Frame sizes are used
// throughout because move() places the frame, not the client area.
void CDialog::CenterWindow() {
    if (!HasWindow()) {
        return;
    }
    QRect area;
    if (!window_->owner.isNull()) {
        area = window_->owner->frameGeometry();
    } else if (QScreen* screen = window_->widget->screen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        QRect frame = window_->widget->frameGeometry();
        frame.moveCenter(area.center());
        window_->widget->move(frame.topLeft());
    }
}

// While the user works in another program or the window is minimised, taking the focus would
// either fail or snatch the keyboard: the window asks for attention instead, and comes to the front
// once the user restores or activates it.
void CDialog::BringWindowToTop() {
    if (!HasWindow()) {
        return;
    }
    QDialog* widget = window_->widget.data();
    const bool userIsHere =
        QGuiApplication::applicationState() == Qt::ApplicationActive && !widget->isMinimized();
    if (!userIsHere) {
        // Remembered for CDialogFace::Restored, which clears it and brings the window to the
        // front.
        window_->raiseWhenRestored = true;
        CWindowAlert::Alert(widget);
        return;
    }
    widget->raise();
    widget->activateWindow();
}

void CDialog::SetActiveWindow() {
    if (HasWindow()) {
        window_->widget->activateWindow();
    }
}

void CDialog::UpdateWindow() {
    if (HasWindow()) {
        // repaint() draws at once, so the change shows even if the caller keeps the thread busy
        // and no paint event gets its turn.
        window_->widget->repaint();
    }
}

void CDialog::SetIcons(int group, int bigSize, int smallSize) {
    if (!HasWindow()) {
        return;
    }
    QIcon icon;
    icon.addPixmap(CIconResource::Load(group, bigSize));
    icon.addPixmap(CIconResource::Load(group, smallSize));
    window_->widget->setWindowIcon(icon);
}

// A window of ours has the keyboard focus even when no control in it has: an active window that
// was still disabled when it was activated holds the focus itself.
bool CDialog::HasFocus() const {
    return QGuiApplication::focusWindow() != nullptr;
}

int CDialog::UnitsToPixelsX(int units) const {
    if (!HasWindow()) {
        return 0;
    }
    return CFontUnits::Of(window_->widget->font()).X(units);
}

void CDialog::AcceptDroppedFiles(bool accept) {
    if (HasWindow()) {
        window_->widget->setAcceptDrops(accept);
    }
}

void CDialog::SetTimer(uint32_t id, uint32_t intervalMs) {
    if (!HasWindow()) {
        return;
    }
    // Each id has one timer. Calling again with the same id restarts it with the new interval, and
    // the connection to OnTimer is made just once. It repeats until KillTimer or the end of the
    // window.
    QPointer<QTimer>& timer = window_->timers[id];
    if (timer.isNull()) {
        // The timer goes with the window.
        timer = new QTimer(window_->widget);
        QObject::connect(timer, &QTimer::timeout, window_->widget, [this, id] { OnTimer(id); });
    }
    timer->start(static_cast<int>(intervalMs));
}

void CDialog::KillTimer(uint32_t id) {
    if (!HasWindow()) {
        return;
    }
    const auto found = window_->timers.find(id);
    if (found != window_->timers.end() && !found->second.isNull()) {
        // The timer is stopped but not deleted, so OnTimer may stop the very timer that called it,
        // and a later SetTimer starts it again.
        found->second->stop();
    }
}

// --- The face's side ---

QDialog* CDialogFace::Widget(const CDialog& dialog) {
    return dialog.HasWindow() ? dialog.window_->widget.data() : nullptr;
}

// Gives null alike for a missing window, an unknown id and a control Qt has already deleted, so
// callers need to test only the pointer. A non-null result also means that window_ is set.
QWidget* CDialogFace::Control(const CDialog& dialog, int id) {
    if (!dialog.HasWindow()) {
        return nullptr;
    }
    const auto found = dialog.window_->controls.find(id);
    return found == dialog.window_->controls.end() ? nullptr : found->second.data();
}

// Null for a window that is not a CDialogWidget, and for a null `window`.
CDialog* CDialogFace::DialogOf(QWidget* window) {
    auto* widget = dynamic_cast<CDialogWidget*>(window);
    return widget != nullptr ? &widget->Owner() : nullptr;
}

void CDialogFace::Enter(CDialog& dialog) {
    dialog.HandleEnter();
}

void CDialogFace::Cancel(CDialog& dialog) {
    dialog.OnCancel();
}

void CDialogFace::SysCommand(CDialog& dialog, uint32_t command) {
    dialog.OnSysCommand(command);
}

void CDialogFace::Command(CDialog& dialog, int id) {
    dialog.HandleCommand(id);
}

void CDialogFace::Activated(CDialog& dialog, bool active) {
    dialog.OnActivate(active);
}

void CDialogFace::Restored(CDialog& dialog) {
    QDialog* widget = Widget(dialog);
    // Acts only if BringWindowToTop was put off earlier. While the window is still minimised the
    // request is kept for a later call.
    if (widget != nullptr && dialog.window_->raiseWhenRestored && !widget->isMinimized()) {
        dialog.window_->raiseWhenRestored = false;
        widget->raise();
        widget->activateWindow();
    }
}

void CDialogFace::DropFiles(CDialog& dialog, const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) {
        files.push_back(path.toStdString());
    }
    dialog.OnDropFiles(files);
}

// The type is written krm::Message because inside this class the plain name means this method.
void CDialogFace::Message(CDialog& dialog, const krm::Message& message) {
    dialog.HandleMessage(message);
}

void CDialogFace::ContextMenu(CDialog& dialog, const QPoint& globalPosition) {
    const std::vector<CSystemMenu::Item> items = dialog.SystemMenu().VisibleItems();
    QDialog* widget = Widget(dialog);
    // VisibleItems leaves out separators with nothing to divide, so a menu of separators alone is
    // empty and does not open.
    if (items.empty() || widget == nullptr) {
        return;
    }
    QMenu menu(widget);
    for (const CSystemMenu::Item& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        const uint32_t command = item.id;
        QAction* action =
            menu.addAction(ToQt(item.text), [&dialog, command] { dialog.OnSysCommand(command); });
        action->setEnabled(item.enabled);
        if (command == IDM_ABOUTBOX) {
            action->setShortcut(QKeySequence(Qt::Key_F1));
        }
    }
    // exec() returns only after a choice or a dismissal, so the menu on the stack lives as long as
    // it is open.
    menu.exec(globalPosition);
}

}  // namespace krm
