#include "framework/qt/CKinsokuBreaker.h"

#include <QLabel>
#include <QList>
#include <algorithm>
#include <string_view>

namespace krm {
namespace {

// Closing punctuation: never at the start of a line, and the end of a Japanese phrase.
constexpr char16_t kClosing[] = u"、。，．：；！？）］｝〉》」』】〕〗〙〟”’・…‥";
// Never at the start of a line either, though inside a word: iteration marks, the prolonged sound
// mark and small kana.
constexpr char16_t kInsideWord[] =
    u"々〻ゝゞヽヾーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ";
// Latin punctuation that must not open a line after a space ("连接 !!!").
constexpr char16_t kAsciiClosing[] = u"!?.,:;)]}";
constexpr char16_t kHonorific[] = u"おご";
// Opening punctuation: never at the end of a line.
constexpr char16_t kOpening[] = u"（［｛〈《「『【〔〖〘〝“‘";
// A quoted name runs from one of these to its partner.
constexpr char16_t kQuoteOpen[] = u"“「『‘";
constexpr char16_t kQuoteClose[] = u"”」』’";
// A longer "name" is a sentence in quotes, which may break.
constexpr qsizetype kLongestName = 16;

bool IsIn(const char16_t* set, QChar c) {
    for (const char16_t* p = set; *p != 0; ++p) {
        if (*p == c.unicode()) {
            return true;
        }
    }
    return false;
}

bool IsHiragana(QChar c) {
    return c.unicode() >= 0x3041 && c.unicode() <= 0x309F;
}

bool IsKatakana(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x30A0 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) ||
           (u >= 0xFF66 && u <= 0xFF9F);
}

bool IsIdeograph(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) ||
           (u >= 0xF900 && u <= 0xFAFF) || u == 0x3005;
}

bool IsCjk(QChar c) {
    return IsHiragana(c) || IsKatakana(c) || IsIdeograph(c) || IsIn(kClosing, c) ||
           IsIn(kOpening, c);
}

bool IsLatinWord(QChar c) {
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

}  // namespace

QString CKinsokuBreaker::Join(const QString& text) {
    const bool cjk = std::any_of(text.begin(), text.end(), IsCjk);
    if (!cjk) {
        return text;
    }
    const bool japanese = std::any_of(text.begin(), text.end(),
                                      [](QChar c) { return IsHiragana(c) || IsKatakana(c); });
    QList<bool> quoted(text.size(), false);
    MarkQuotedNames(text, &quoted);
    QString joined;
    joined.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool keep = i > 0 && (quoted[i] || !MayBreak(text[i - 1], text[i], japanese));
        if (keep && text[i - 1] == u' ') {
            // Qt's layout breaks after any space, joiner or not, but never after a no-break one.
            joined.back() = QChar(kJoiner);
            joined.append(QChar(kNoBreakSpace));
        } else if (keep) {
            joined.append(QChar(kJoiner));
        }
        joined.append(text[i]);
    }
    return joined;
}

QString CKinsokuBreaker::Plain(const QString& text) {
    // A joiner never stands before a no-break space of the text itself.
    return QString(text)
        .replace(QString(QChar(kJoiner)) + QChar(kNoBreakSpace), QStringLiteral(" "))
        .remove(QChar(kJoiner));
}

void CKinsokuBreaker::SetText(QLabel* label, const QString& text) {
    label->setText(Join(text));
    // A screen reader reads the text as written.
    label->setAccessibleName(text);
}

// Marks each character that follows another within a short quoted name, closing quote included.
void CKinsokuBreaker::MarkQuotedNames(const QString& text, QList<bool>* quoted) {
    for (qsizetype open = 0; open < text.size(); ++open) {
        const size_t kind = std::u16string_view(kQuoteOpen).find(text[open].unicode());
        if (kind == std::u16string_view::npos) {
            continue;
        }
        const qsizetype close = text.indexOf(QChar(kQuoteClose[kind]), open + 1);
        if (close < 0 || close - open > kLongestName) {
            continue;
        }
        for (qsizetype i = open + 1; i <= close; ++i) {
            (*quoted)[i] = true;
        }
        open = close;
    }
}

bool CKinsokuBreaker::MayBreak(QChar before, QChar after, bool japanese) {
    if (before.isSurrogate() || after.isSurrogate() || after.isSpace()) {
        return true;
    }
    // Qt breaks at a space; not where the next line would start with punctuation or a particle.
    if (before.isSpace()) {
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
bool CKinsokuBreaker::StartsPhrase(QChar after) {
    return IsIdeograph(after) || IsKatakana(after) || IsLatinWord(after) || IsIn(kOpening, after);
}

}  // namespace krm
