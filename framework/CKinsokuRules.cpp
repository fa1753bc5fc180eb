#include "framework/CKinsokuRules.h"

#include <algorithm>

namespace krm {
namespace {

// Closing punctuation: never at the start of a line, and the end of a Japanese phrase.
constexpr std::u16string_view kClosing = u"、。，．：；！？）］｝〉》」』】〕〗〙〟”’・…‥";
// Never at the start of a line either, though inside a word: iteration marks, the prolonged sound
// mark and small kana.
constexpr std::u16string_view kInsideWord =
    u"々〻ゝゞヽヾーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ";
// Latin punctuation that must not open a line after a space ("连接 !!!").
constexpr std::u16string_view kAsciiClosing = u"!?.,:;)]}";
constexpr std::u16string_view kHonorific = u"おご";
// Opening punctuation: never at the end of a line.
constexpr std::u16string_view kOpening = u"（［｛〈《「『【〔〖〘〝“‘";
// A quoted name runs from one of these to its partner.
constexpr std::u16string_view kQuoteOpen = u"“「『‘";
constexpr std::u16string_view kQuoteClose = u"”」』’";
// A longer "name" is a sentence in quotes, which may break.
constexpr size_t kLongestName = 16;

bool IsIn(std::u16string_view set, char16_t c) {
    return set.find(c) != std::u16string_view::npos;
}

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// White space as Unicode has it.
bool IsSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool IsHiragana(char16_t c) {
    return c >= 0x3041 && c <= 0x309F;
}

bool IsKatakana(char16_t c) {
    return (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}

bool IsIdeograph(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005;
}

bool IsCjk(char16_t c) {
    return IsHiragana(c) || IsKatakana(c) || IsIdeograph(c) || IsIn(kClosing, c) ||
           IsIn(kOpening, c);
}

bool IsLatinWord(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

bool CKinsokuRules::HasCjk(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), IsCjk);
}

std::vector<bool> CKinsokuRules::KeptWithPrevious(std::u16string_view text) {
    std::vector<bool> kept(text.size(), false);
    if (text.empty()) {
        return kept;
    }
    const bool japanese = std::any_of(text.begin(), text.end(),
                                      [](char16_t c) { return IsHiragana(c) || IsKatakana(c); });
    std::vector<bool> quoted(text.size(), false);
    MarkQuotedNames(text, &quoted);
    kept[0] = true;
    for (size_t i = 1; i < text.size(); ++i) {
        kept[i] = quoted[i] || !MayBreak(text[i - 1], text[i], japanese);
    }
    return kept;
}

std::vector<bool> CKinsokuRules::LineStarts(std::u16string_view text) {
    const std::vector<bool> kept = KeptWithPrevious(text);
    std::vector<bool> starts(text.size(), false);
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t before = text[i - 1];
        const char16_t after = text[i];
        const bool opportunity =
            (IsSpace(before) && !IsSpace(after)) || IsCjk(before) || IsCjk(after);
        starts[i] = opportunity && !kept[i] && !IsSpace(after) && !IsSurrogate(after);
    }
    return starts;
}

// Marks each character that follows another within a short quoted name, closing quote included.
void CKinsokuRules::MarkQuotedNames(std::u16string_view text, std::vector<bool>* quoted) {
    for (size_t open = 0; open < text.size(); ++open) {
        const size_t kind = kQuoteOpen.find(text[open]);
        if (kind == std::u16string_view::npos) {
            continue;
        }
        const size_t close = text.find(kQuoteClose[kind], open + 1);
        if (close == std::u16string_view::npos || close - open > kLongestName) {
            continue;
        }
        for (size_t i = open + 1; i <= close; ++i) {
            (*quoted)[i] = true;
        }
        open = close;
    }
}

bool CKinsokuRules::MayBreak(char16_t before, char16_t after, bool japanese) {
    if (IsSurrogate(before) || IsSurrogate(after) || IsSpace(after)) {
        return true;
    }
    // A break at a space; not where the next line would start with punctuation or a particle.
    if (IsSpace(before)) {
        return !IsIn(kClosing, after) && !IsIn(kAsciiClosing, after) &&
               !(japanese && IsHiragana(after));
    }
    if (IsIn(kClosing, after) || IsIn(kInsideWord, after) || IsIn(kOpening, before)) {
        return false;
    }
    // Names such as KRM-2468 and 70-krm2468.rules stay whole.
    if (before == u'-' && IsLatinWord(after)) {
        return false;
    }
    if (!japanese) {
        return true;
    }
    if (IsLatinWord(before) && IsLatinWord(after)) {
        return true;
    }
    // The honorific prefixes belong to the word after them (お待ち, ご確認).
    if (IsIn(kHonorific, before)) {
        return false;
    }
    return (IsHiragana(before) || IsIn(kClosing, before)) && StartsPhrase(after);
}

// Kanji, katakana, Latin letters and opening punctuation begin a phrase; the kana that follow
// (endings, particles) belong to it.
bool CKinsokuRules::StartsPhrase(char16_t after) {
    return IsIdeograph(after) || IsKatakana(after) || IsLatinWord(after) || IsIn(kOpening, after);
}

}  // namespace krm
