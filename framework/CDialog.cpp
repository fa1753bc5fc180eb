#include "framework/CDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include "framework/CAccessibility.h"
#include "framework/CControlFactory.h"
#include "framework/CDialogUnits.h"
#include "framework/CDialogWidget.h"
#include "framework/CKinsokuBreaker.h"
#include "framework/CPostedMessageEvent.h"
#include "framework/CWindowAlert.h"
#include "framework/WindowsConstants.h"

namespace krm {
namespace {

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

// The smallest share of its size a text may shrink to before it is cut.
constexpr double kSmallestFit = 0.75;

// Whether the label's text shows whole in `font`: on one line in a one-line box, otherwise
// word-wrapped within the box's height.
bool FitsIn(const QLabel& label, const QFont& font, bool oneLine) {
    const QFontMetrics metrics(font);
    const int width = CDialog::TextWidth(label, font);
    if (oneLine) {
        return metrics.horizontalAdvance(label.text()) <= width;
    }
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                               Qt::TextWordWrap | Qt::AlignLeft, label.text());
    return wrapped.height() <= label.contentsRect().height();
}

// A label whose text does not show whole (a long translation in a box sized for English) gets a
// smaller font, so the whole text shows.
void FitText(QLabel* label) {
    // From the full size each time, in the weight the dialog gave the label.
    QFont base = label->font();
    if (label->parentWidget() != nullptr) {
        base.setPointSizeF(label->parentWidget()->font().pointSizeF());
    }
    const QFontMetrics baseMetrics(base);
    const bool oneLine =
        label->height() < 2 * baseMetrics.lineSpacing() && !label->text().contains(u'\n');
    QFont fitted = base;
    const double smallest = base.pointSizeF() * kSmallestFit;
    while (!FitsIn(*label, fitted, oneLine) && fitted.pointSizeF() - 0.5 >= smallest) {
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    label->setFont(fitted);
}

const ControlTemplate* FindControl(const DialogTemplate& shape, int id) {
    for (const ControlTemplate& control : shape.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

}  // namespace

CDialog::CDialog(int templateId) : template_(FindDialogTemplate(templateId)) {}

CDialog::~CDialog() {
    ReleaseWindow();
}

QDialog* CDialog::Widget() const {
    return widget_.data();
}

// A modal dialog is a Qt child of its owner, so Qt keeps it modal over it. A modeless one is a
// window of its own that the window system keeps above its owner: as a Qt child it would follow
// the owner's enabled state, and the owner is disabled while, say, the progress window stands
// over it.
bool CDialog::BuildWindow(CDialog* parent, bool modal) {
    if (template_ == nullptr || HasWindow()) {
        return false;
    }
    QWidget* ownerWidget = parent != nullptr ? parent->Widget() : nullptr;
    owner_ = ownerWidget;
    widget_ = new CDialogWidget(*this, modal ? ownerWidget : nullptr, FlagsFor(*template_));
    if (!modal && ownerWidget != nullptr) {
        widget_->winId();
        ownerWidget->winId();
        widget_->windowHandle()->setTransientParent(ownerWidget->windowHandle());
    }
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    const QFont font = DialogFont(*template_);
    widget_->setFont(font);
    const CDialogUnits units(font);
    widget_->setFixedSize(units.ToPixels(template_->cx, template_->cy));
    widget_->setWindowTitle(QString::fromUtf8(template_->caption));
    for (const ControlTemplate& control : template_->controls) {
        QWidget* made = CControlFactory::Create(control, widget_, units);
        widget_->TakeEnterFrom(made);
        if (control.id != 0) {
            made->setObjectName(ControlName(control.id));
            controls_[control.id] = made;
        }
    }
    ConnectButtons();
    QDialog* window = widget_.data();
    handle_ = WindowRegistry::Register([window](const Message& message) {
        QCoreApplication::postEvent(window, new CPostedMessageEvent(message));
    });
    return true;
}

void CDialog::ConnectButtons() {
    for (const auto& [id, control] : controls_) {
        if (auto* button = qobject_cast<QAbstractButton*>(control.data())) {
            const int clickedId = id;
            QObject::connect(button, &QAbstractButton::clicked, widget_,
                             [this, clickedId] { HandleCommand(clickedId); });
        }
    }
}

int CDialog::DoModal(CDialog* owner) {
    if (!BuildWindow(owner, true)) {
        return -1;
    }
    modal_ = true;
    widget_->setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    if (!HasWindow()) {
        return IDCANCEL;
    }
    const int result = widget_->exec();
    DestroyWindow();
    modal_ = false;
    return result;
}

bool CDialog::Create(CDialog* parent) {
    if (!BuildWindow(parent, false)) {
        return false;
    }
    if ((template_->style & DialogStyle::kVisible) != 0) {
        widget_->show();
    }
    if (!OnInitDialog() && !HasWindow()) {
        return false;
    }
    return true;
}

void CDialog::EndDialog(int result) {
    if (HasWindow() && modal_) {
        widget_->done(result);
    }
}

bool CDialog::DestroyWindow() {
    if (!HasWindow()) {
        return false;
    }
    OnDestroy();
    ReleaseWindow();
    return true;
}

void CDialog::ReleaseWindow() {
    // Unregistered first: once this returns no worker's post can reach the window.
    WindowRegistry::Unregister(handle_);
    handle_ = 0;
    controls_.clear();
    tiedLabels_.clear();
    if (!widget_.isNull()) {
        QDialog* window = widget_.data();
        widget_.clear();
        window->hide();
        delete window;
    }
}

int CDialog::TextWidth(const QLabel& label, const QFont& font) {
    int indent = label.indent();
    // A framed label without an indent of its own keeps half an "x" from the edge it aligns to.
    if (indent < 0) {
        indent = label.frameWidth() > 0 ? QFontMetrics(font).horizontalAdvance(u'x') / 2 : 0;
    }
    const bool indented = (label.alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0;
    return label.contentsRect().width() - 2 * label.margin() - (indented ? indent : 0);
}

QString CDialog::ControlName(int id) {
    return QStringLiteral("control%1").arg(id);
}

bool CDialog::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return WindowRegistry::Post(window, Message{message, wParam, lParam});
}

QWidget* CDialog::GetDlgItem(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second.data();
}

void CDialog::SetDlgItemText(int id, const QString& text) {
    QWidget* control = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        CKinsokuBreaker::SetText(label, text);
        FitText(label);
        ApplyControlColor(id);
        RenameTiedBoxes(id);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    }
}

QString CDialog::GetDlgItemText(int id) const {
    QWidget* control = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return CKinsokuBreaker::Plain(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    return QString();
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setEnabled(enable);
    }
}

void CDialog::ShowDlgItem(int id, bool show) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setVisible(show);
    }
}

void CDialog::CheckRadioButton(int id, bool checked) {
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id))) {
        radio->setChecked(checked);
    }
}

void CDialog::SetDlgItemFont(int id, const QFont& font) {
    QWidget* control = GetDlgItem(id);
    if (control == nullptr) {
        return;
    }
    control->setFont(font);
    // A bolder font may no longer fit the text the label shows.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        FitText(label);
    }
}

void CDialog::GotoDlgCtrl(int id) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void CDialog::SetDlgItemAccessibleName(int id, const QString& name) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setAccessibleName(name);
    }
}

void CDialog::TieDlgItemToLabel(int boxId, int labelId) {
    auto* label = qobject_cast<QLabel*>(GetDlgItem(labelId));
    QWidget* box = GetDlgItem(boxId);
    if (label != nullptr && box != nullptr) {
        tiedLabels_[boxId] = labelId;
        CAccessibility::TieToLabel(label, box);
    }
}

void CDialog::SetDlgItemWarning(int id, const QString& cue) {
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
        CAccessibility::ShowWarningCue(label, cue);
    }
}

// A tied box is read with its label's text, so a change of either renames it.
void CDialog::RenameTiedBoxes(int id) {
    for (const auto& [boxId, labelId] : tiedLabels_) {
        if (boxId == id || labelId == id) {
            if (auto* label = qobject_cast<QLabel*>(GetDlgItem(labelId))) {
                CAccessibility::RenameTiedBox(label);
            }
        }
    }
}

void CDialog::SetWindowText(const QString& text) {
    if (HasWindow()) {
        widget_->setWindowTitle(text);
    }
}

QString CDialog::WindowText() const {
    return HasWindow() ? widget_->windowTitle() : QString();
}

void CDialog::EnableWindow(bool enable) {
    if (HasWindow()) {
        widget_->setEnabled(enable);
    }
}

bool CDialog::IsWindowEnabled() const {
    return HasWindow() && widget_->isEnabled();
}

void CDialog::ShowWindow(bool show) {
    if (HasWindow()) {
        widget_->setVisible(show);
    }
}

void CDialog::CenterWindow() {
    if (!HasWindow()) {
        return;
    }
    QRect area;
    if (!owner_.isNull()) {
        area = owner_->frameGeometry();
    } else if (QScreen* screen = widget_->screen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        QRect frame = widget_->frameGeometry();
        frame.moveCenter(area.center());
        widget_->move(frame.topLeft());
    }
}

// While the user works in another program or the window is minimised, taking the focus would
// either fail or snatch the keyboard: the window asks for attention instead, and comes to the front
// once the user restores or activates it.
void CDialog::BringWindowToTop() {
    if (!HasWindow()) {
        return;
    }
    const bool userIsHere =
        QGuiApplication::applicationState() == Qt::ApplicationActive && !widget_->isMinimized();
    if (!userIsHere) {
        raiseWhenRestored_ = true;
        CWindowAlert::Alert(widget_);
        return;
    }
    widget_->raise();
    widget_->activateWindow();
}

void CDialog::HandleRestored() {
    if (raiseWhenRestored_ && HasWindow() && !widget_->isMinimized()) {
        raiseWhenRestored_ = false;
        widget_->raise();
        widget_->activateWindow();
    }
}

void CDialog::SetIcons(const QPixmap& big, const QPixmap& small) {
    if (!HasWindow()) {
        return;
    }
    QIcon icon;
    icon.addPixmap(big);
    icon.addPixmap(small);
    widget_->setWindowIcon(icon);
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
    return CDialogUnits(widget_->font()).X(units);
}

QWidget* CDialog::CloneControl(int modelId, int id, const QRect& geometry) {
    const ControlTemplate* model =
        template_ != nullptr ? FindControl(*template_, modelId) : nullptr;
    if (model == nullptr || !HasWindow()) {
        return nullptr;
    }
    QWidget* clone = CControlFactory::Clone(*model, widget_, geometry);
    widget_->TakeEnterFrom(clone);
    if (id != 0) {
        clone->setObjectName(ControlName(id));
        controls_[id] = clone;
    }
    return clone;
}

void CDialog::DestroyControl(QWidget* control) {
    for (auto entry = controls_.begin(); entry != controls_.end();) {
        entry = entry->second.data() == control ? controls_.erase(entry) : std::next(entry);
    }
    delete control;
}

void CDialog::RefreshControlColor(int id) {
    ApplyControlColor(id);
}

void CDialog::ApplyControlColor(int id) {
    auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
    if (label == nullptr) {
        return;
    }
    QPalette palette = widget_->palette();
    if (const std::optional<QColor> color = OnCtlColor(id)) {
        palette.setColor(QPalette::WindowText, *color);
    }
    label->setPalette(palette);
}

void CDialog::AcceptDroppedFiles(bool accept) {
    if (HasWindow()) {
        widget_->setAcceptDrops(accept);
    }
}

void CDialog::OnSysCommand(uint32_t command) {
    if (command == SC_CLOSE) {
        OnCancel();
    }
}

void CDialog::OnCommand(int controlId, CommandHandler handler) {
    commands_[controlId] = std::move(handler);
}

void CDialog::OnMessage(uint32_t message, MessageHandler handler) {
    messages_[message] = std::move(handler);
}

// Enter is the dialog's OK command, unless the dialog's OK button is there and disabled.
void CDialog::HandleEnter() {
    QWidget* okButton = GetDlgItem(IDOK);
    if (okButton != nullptr && !okButton->isEnabled()) {
        return;
    }
    HandleCommand(IDOK);
}

void CDialog::HandleCommand(int id) {
    const auto found = commands_.find(id);
    if (found != commands_.end()) {
        found->second();
    } else if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::HandleMessage(const Message& message) {
    const auto found = messages_.find(message.id);
    if (found != messages_.end()) {
        found->second(message.wParam, message.lParam);
    }
}

void CDialog::ShowContextMenu(const QPoint& globalPosition) {
    const std::vector<CSystemMenu::Item> items = systemMenu_.VisibleItems();
    if (items.empty() || !HasWindow()) {
        return;
    }
    QMenu menu(widget_);
    for (const CSystemMenu::Item& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        const uint32_t command = item.id;
        QAction* action = menu.addAction(item.text, [this, command] { OnSysCommand(command); });
        action->setEnabled(item.enabled);
        if (command == IDM_ABOUTBOX) {
            action->setShortcut(QKeySequence(Qt::Key_F1));
        }
    }
    menu.exec(globalPosition);
}

}  // namespace krm
