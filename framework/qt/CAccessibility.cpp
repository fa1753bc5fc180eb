#include "framework/qt/CAccessibility.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "framework/qt/CKinsokuBreaker.h"

namespace krm {
namespace {

// The small icon size, and the room kept around it.
constexpr int kCueSize = 16;
constexpr int kCueGap = 4;

// "&Start" reads "Start", "A && B" reads "A & B".
QString WithoutMnemonics(const QString& text) {
    QString plain;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'&' && at + 1 < text.size()) {
            ++at;
        }
        plain.append(text[at]);
    }
    return plain;
}

// The text as written, without the joiners that steer its line breaks.
QString TextOf(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr ? CKinsokuBreaker::Plain(label->text()) : QString();
}

}  // namespace

QString CAccessibility::TiedName(const QString& labelText, const QString& boxText) {
    const QString label = WithoutMnemonics(labelText).simplified();
    const QString box = boxText.simplified();
    if (box.isEmpty()) {
        return label;
    }
    return label.isEmpty() ? box : label + u' ' + box;
}

void CAccessibility::TieToLabel(QLabel* label, QWidget* box) {
    label->setBuddy(box);
    RenameTiedBox(label);
}

void CAccessibility::RenameTiedBox(QLabel* label) {
    if (QWidget* box = label->buddy()) {
        SetName(box, TiedName(TextOf(label), TextOf(box)));
    }
}

void CAccessibility::ShowWarningCue(QLabel* label, const QString& cue) {
    SetDescription(label, cue);
    QLabel* icon = WarningCue(label);
    if (cue.isEmpty()) {
        if (icon != nullptr) {
            icon->hide();
        }
        label->setContentsMargins(0, 0, 0, 0);
        return;
    }
    if (icon == nullptr) {
        icon = CueIcon(label);
    }
    SetName(icon, cue);
    PlaceCue(label, icon);
    icon->raise();
    icon->show();
}

QLabel* CAccessibility::WarningCue(const QLabel* label) {
    QWidget* window = label->parentWidget();
    return window != nullptr
               ? window->findChild<QLabel*>(CueName(label), Qt::FindDirectChildrenOnly)
               : nullptr;
}

QString CAccessibility::CueName(const QLabel* label) {
    return label->objectName() + QLatin1String(kWarningCueSuffix);
}

QLabel* CAccessibility::CueIcon(QLabel* label) {
    auto* icon = new QLabel(label->parentWidget());
    icon->setObjectName(CueName(label));
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kCueSize));
    icon->setFixedSize(kCueSize, kCueSize);
    return icon;
}

// Below the text at its left edge where that spot is free, so the text keeps its whole width
// and wraps as it would without the cue; else inside the frame before the text, which then
// keeps clear of it.
void CAccessibility::PlaceCue(QLabel* label, QLabel* icon) {
    const QRect below(label->x(), label->geometry().bottom() + 1 + kCueGap, kCueSize,
                      kCueSize + kCueGap);
    if (IsFree(label, icon, below)) {
        icon->move(below.topLeft());
        label->setContentsMargins(0, 0, 0, 0);
        return;
    }
    const int frame = label->frameWidth();
    icon->move(label->x() + frame + kCueGap, label->y() + (label->height() - kCueSize) / 2);
    label->setContentsMargins(kCueSize + 2 * kCueGap, 0, 0, 0);
}

// Inside the window and clear of every other shown control.
bool CAccessibility::IsFree(const QLabel* label, const QLabel* icon, const QRect& place) {
    const QWidget* window = label->parentWidget();
    if (window == nullptr || !window->rect().contains(place)) {
        return false;
    }
    for (const QObject* child : window->children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (other != nullptr && other != icon && !other->isHidden() &&
            other->geometry().intersects(place)) {
            return false;
        }
    }
    return true;
}

void CAccessibility::SetName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

void CAccessibility::SetDescription(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

}  // namespace krm
