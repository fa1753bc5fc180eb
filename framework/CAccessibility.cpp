/*
 * Gives widgets accessible names and descriptions that match what they show. TieToLabel stores the
 * box as the label's buddy and RenameTiedBox finds it there again, so renaming does nothing for a
 * label without a buddy. ShowWarningCue puts the cue in the label's description and also shows it
 * as an icon, which is created on first need and then reused.
 */
#include "framework/CAccessibility.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

namespace krm {
namespace {

// The small icon size, and the room left on either side of it.
constexpr int kCueSize = 16;
constexpr int kCueGap = 4;

// "&Start" reads "Start", "A && B" reads "A & B".
QString WithoutMnemonics(const QString& text) {
    QString plain;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Skipping one ampersand and appending the next character unexamined turns "&&" into "&";
        // a lone one at the end stays.
        if (text[at] == u'&' && at + 1 < text.size()) {
            ++at;
        }
        plain.append(text[at]);
    }
    return plain;
}

QString TextOf(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr ? label->text() : QString();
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
    // The name is built from the texts as they are now, so a later text change needs another call.
    if (QWidget* box = label->buddy()) {
        SetName(box, TiedName(label->text(), TextOf(box)));
    }
}

void CAccessibility::ShowWarningCue(QLabel* label, const QString& cue) {
    SetDescription(label, cue);
    // CueIcon sets this object name, so a repeated cue finds the existing icon instead of stacking
    // another.
    auto* icon = label->findChild<QLabel*>(kWarningCueName, Qt::FindDirectChildrenOnly);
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
    // A child added to a visible parent stays hidden until shown, and a reused icon may have been
    // hidden by an empty cue.
    icon->show();
}

QLabel* CAccessibility::CueIcon(QLabel* label) {
    auto* icon = new QLabel(label);
    icon->setObjectName(kWarningCueName);
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kCueSize));
    icon->setFixedSize(kCueSize, kCueSize);
    return icon;
}

// Inside the frame at the left, centred in height; the text keeps clear of it, and a centred
// text stays centred.
void CAccessibility::PlaceCue(QLabel* label, QLabel* icon) {
    const int frame = label->frameWidth();
    icon->move(frame + kCueGap, (label->height() - kCueSize) / 2);
    // This is 16 + 2 * 4 = 24 pixels; a centred text gets them on both sides, so its middle does
    // not move.
    const int room = kCueSize + 2 * kCueGap;
    const bool centred = (label->alignment() & Qt::AlignHCenter) != 0;
    label->setContentsMargins(room, 0, centred ? room : 0, 0);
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
