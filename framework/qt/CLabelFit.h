#pragma once

class QFont;
class QLabel;

namespace krm {

// A static text that does not show whole (a long translation in a box sized for English) gets a
// smaller font, down to 3/4 of its size, so the whole text shows.
class CLabelFit {
  public:
    // The width a word-wrapped static control lays its text out in, with `font`.
    static int TextWidth(const QLabel& label, const QFont& font);
    // From the full size each time, in the weight the label has.
    static void Fit(QLabel* label);
};

}  // namespace krm
