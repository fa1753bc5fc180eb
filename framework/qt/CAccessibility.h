#pragma once

#include <QString>

class QLabel;
class QRect;
class QWidget;

namespace krm {

// What assistive technology is told beyond a control's own text: a box named after the label
// beside it, and the second cue of a warning, which colour alone would not carry to everyone.
class CAccessibility {
  public:
    // The warning icon of a control is a sibling named after it with this suffix.
    static constexpr const char* kWarningCueSuffix = "WarningCue";

    // "Current version 3.12": the label's text (without mnemonic marks), then the box's.
    static QString TiedName(const QString& labelText, const QString& boxText);
    // Names `box` after `label` and ties the two (labelled-by, label-for).
    static void TieToLabel(QLabel* label, QWidget* box);
    // Renames a box tied to `label` after the texts both show now.
    static void RenameTiedBox(QLabel* label);
    // A standard warning icon beside the label's text and `cue` as its description; an empty cue
    // removes both.
    static void ShowWarningCue(QLabel* label, const QString& cue);
    // The label's warning icon, shown or not; null before its first warning.
    static QLabel* WarningCue(const QLabel* label);

  private:
    static QString CueName(const QLabel* label);
    static QLabel* CueIcon(QLabel* label);
    static void PlaceCue(QLabel* label, QLabel* icon);
    static bool IsFree(const QLabel* label, const QLabel* icon, const QRect& place);
    static void SetName(QWidget* widget, const QString& name);
    static void SetDescription(QWidget* widget, const QString& description);
};

}  // namespace krm
