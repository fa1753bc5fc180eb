#pragma once

#include <string_view>
#include <vector>

namespace krm {

// The Japanese and Chinese line-break rules, for every face: no line starts with closing
// punctuation or a small kana, none ends with opening punctuation, a quoted name such as “开始”
// or 「開始」 stays whole, and Japanese breaks only between phrases (a run of kanji, katakana or
// Latin letters with the hiragana that follow it), so a sentence never ends with a lone "た。".
// Texts are UTF-16, as the systems lay them out.
class CKinsokuRules {
  public:
    // Whether `text` holds Chinese or Japanese; other text is left to the system's own breaks.
    static bool HasCjk(std::u16string_view text);
    // For each position, whether a line must not start there (the first always may not).
    static std::vector<bool> KeptWithPrevious(std::u16string_view text);
    // Whether a line may start at `index`: after a space, or beside Chinese or Japanese, and
    // where the rules allow it.
    static std::vector<bool> LineStarts(std::u16string_view text);

  private:
    static bool MayBreak(char16_t before, char16_t after, bool japanese);
    static bool StartsPhrase(char16_t after);
    static void MarkQuotedNames(std::u16string_view text, std::vector<bool>* quoted);
};

}  // namespace krm
