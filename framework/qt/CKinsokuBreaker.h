#pragma once

#include <QString>

class QLabel;

namespace krm {

// Where Japanese and Chinese text may not break (CKinsokuRules), told to Qt's line breaker by word
// joiners (U+2060). Text without Chinese or Japanese is left as it is.
class CKinsokuBreaker {
  public:
    static constexpr char16_t kJoiner = u'\u2060';
    // A space a line must not break after becomes a joiner and a no-break space.
    static constexpr char16_t kNoBreakSpace = u'\u00A0';

    // `text` with a joiner wherever a line must not break.
    static QString Join(const QString& text);
    // The text as written: `Join` undone.
    static QString Plain(const QString& text);
    // Shows `text` in a word-wrapped label, joined.
    static void SetText(QLabel* label, const QString& text);
};

}  // namespace krm
