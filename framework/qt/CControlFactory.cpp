/*
 * Turns one control of a dialog template into the Qt widget that plays its part. Create and Clone
 * both let Make pick a builder by the control's kind, then set the geometry and hand the widget to
 * ApplyCommonStyle. The builders deal only with what is particular to a kind, while focus, enabled
 * state and visibility are settled once for all kinds. Each widget is made as a child of the given
 * parent, so Qt deletes it along with that parent.
 */
#include "framework/qt/CControlFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "framework/qt/CFontUnits.h"
#include "framework/qt/CIconResource.h"
#include "framework/qt/CKinsokuBreaker.h"

namespace krm {
namespace {

using namespace ControlStyle;

bool Has(const ControlTemplate& control, uint32_t style) {
    return (control.style & style) != 0;
}

// Plain text format keeps Qt from reading markup in a text that happens to contain angle brackets.
QWidget* MakeStatic(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const Qt::Alignment horizontal = Has(control, kCentered) ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    if (Has(control, kSunkenEdge)) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        // Replaces the top alignment set above: a framed label centres its text between the edges,
        // and the horizontal choice stays.
        label->setAlignment(horizontal | Qt::AlignVCenter);
    }
    CKinsokuBreaker::SetText(label, QString::fromUtf8(control.text));
    return label;
}

QWidget* MakeIcon(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A static icon shows the group at the standard icon size until the dialog sets another.
    label->setPixmap(CIconResource::Load(control.iconId, 32));
    return label;
}

QWidget* MakeButton(const ControlTemplate& control, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(control.text), parent);
    // Enter is the dialog's own command, never a click of whichever button has the focus.
    button->setAutoDefault(false);
    button->setDefault(Has(control, kDefaultButton));
    return button;
}

QWidget* MakeRadio(const ControlTemplate& control, QWidget* parent) {
    return new QRadioButton(QString::fromUtf8(control.text), parent);
}

QWidget* MakeProgress(const ControlTemplate& /*control*/, QWidget* parent) {
    // The range of 0 to 100 is also what CDialog::SetDlgItemPos clamps to, so a position reads as
    // a percentage.
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// The view starts empty, as the template's text is not used here; CDialog::SetDlgItemText fills
// it.
QWidget* MakeTextView(const ControlTemplate& control, QWidget* parent) {
    auto* view = new QTextEdit(parent);
    view->setReadOnly(Has(control, kReadOnly));
    view->setAcceptRichText(false);
    view->setVerticalScrollBarPolicy(Has(control, kVerticalScroll) ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    // No sideways scrolling is needed, because QTextEdit wraps its lines at the widget's width by
    // default.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read-only text still takes the keyboard, so the agreement can be scrolled without a mouse.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return view;
}

QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromUtf8(control.text), parent);
    edit->setReadOnly(Has(control, kReadOnly));
    return edit;
}

QWidget* MakeCheckBox(const ControlTemplate& control, QWidget* parent) {
    return new QCheckBox(QString::fromUtf8(control.text), parent);
}

// The list starts without entries; nothing from the template is put in it.
QWidget* MakeComboBox(const ControlTemplate& /*control*/, QWidget* parent) {
    return new QComboBox(parent);
}

// Only the frame and its title: the controls inside are the dialog's own, drawn over it.
QWidget* MakeGroupBox(const ControlTemplate& control, QWidget* parent) {
    auto* group = new QGroupBox(QString::fromUtf8(control.text), parent);
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}

}  // namespace

// Create and Clone use the result without a null test, so a new ControlKind needs its own case
// here before a template may use it.
QWidget* CControlFactory::Make(const ControlTemplate& control, QWidget* parent) {
    switch (control.kind) {
        case ControlKind::kStaticText:
            return MakeStatic(control, parent);
        case ControlKind::kStaticIcon:
            return MakeIcon(control, parent);
        case ControlKind::kPushButton:
            return MakeButton(control, parent);
        case ControlKind::kRadioButton:
            return MakeRadio(control, parent);
        case ControlKind::kProgressBar:
            return MakeProgress(control, parent);
        case ControlKind::kTextView:
            return MakeTextView(control, parent);
        case ControlKind::kEdit:
            return MakeEdit(control, parent);
        case ControlKind::kCheckBox:
            return MakeCheckBox(control, parent);
        case ControlKind::kComboBox:
            return MakeComboBox(control, parent);
        case ControlKind::kGroupBox:
            return MakeGroupBox(control, parent);
    }
    return nullptr;
}

void CControlFactory::ApplyCommonStyle(const ControlTemplate& control, QWidget* widget) {
    const bool focusable =
        control.kind == ControlKind::kPushButton || control.kind == ControlKind::kRadioButton ||
        control.kind == ControlKind::kTextView || control.kind == ControlKind::kEdit ||
        control.kind == ControlKind::kCheckBox || control.kind == ControlKind::kComboBox;
    // Labels, icons, progress bars and group boxes are left with the focus policy they already
    // have.
    if (focusable) {
        // Without a tab stop the control still takes the focus from a mouse click, but the Tab key
        // passes it by.
        widget->setFocusPolicy(Has(control, kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Radio buttons stay reachable from the keyboard even without a tab stop of their own.
    if (control.kind == ControlKind::kRadioButton) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
    widget->setEnabled(!Has(control, kDisabled));
    // Showing a child of a hidden window only marks it to appear with that window. In a window
    // already on screen the call is needed, since Qt keeps a child added there hidden until it is
    // shown.
    widget->setVisible(!Has(control, kHidden));
}

// The template's place and size are in dialog units, so `units` must come from the font of the
// window that receives the control.
QWidget* CControlFactory::Create(const ControlTemplate& control, QWidget* parent,
                                 const CDialogUnits& units) {
    QWidget* widget = Make(control, parent);
    widget->setGeometry(
        CFontUnits::ToQRect(units.ToPixels(control.x, control.y, control.cx, control.cy)));
    ApplyCommonStyle(control, widget);
    return widget;
}

QWidget* CControlFactory::Clone(const ControlTemplate& model, QWidget* parent,
                                const QRect& geometry) {
    QWidget* widget = Make(model, parent);
    // Make has already filled in the model's content. Static icons are labels too, and clear()
    // empties a label of its text or its picture alike.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->clear();
    }
    widget->setGeometry(geometry);
    ApplyCommonStyle(model, widget);
    return widget;
}

}  // namespace krm
