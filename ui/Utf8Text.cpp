/*
 * Converts between UTF-8, UTF-16 and wide text and fills place markers. Decode reads one sequence
 * and moves the position on; IsValid stops at its first failure, while ToWide puts in U+FFFD and
 * carries on. In the other direction, FromUtf16 and FromWide hand code points to Append, which
 * replaces values that UTF-8 may not hold.
 */
#include "ui/Utf8Text.h"

#include <vector>

namespace krm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLargest = 0x10FFFF;

bool IsSurrogate(char32_t value) {
    return value >= 0xD800 && value <= 0xDFFF;
}

// The length of the sequence a lead byte starts, and its payload bits; 0 for a byte that starts
// none.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    // Reached by continuation bytes (0x80 to 0xBF) and by 0xF8 and above.
    return 0;
}

// Decodes one sequence at `at`; false when it is not well formed.
bool Decode(std::string_view text, size_t& at, char32_t& value) {
    // Indexed by sequence length: a value below its entry was written longer than needed, as C0
    // 80, which decodes to 0 in two bytes.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = SequenceLength(lead);
    // The whole sequence must fit before its later bytes are read, or text cut off in
    // mid-character would be read past its end.
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        return false;
    }
    // The shift leaves the lead's payload bits: length 3 gives the mask 0x0F, so E2 82 AC starts
    // with 2 and ends as 0x20AC.
    value = length == 1 ? lead : lead & (0x7F >> length);
    for (int next = 1; next < length; ++next) {
        const auto byte = static_cast<unsigned char>(text[at + static_cast<size_t>(next)]);
        if ((byte & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    // Moves on before the range check, so after a false result `at` may or may not have advanced;
    // a caller that continues must restore it.
    at += static_cast<size_t>(length);
    return value >= kSmallest[length] && value <= kLargest && !IsSurrogate(value);
}

}  // namespace

void Utf8Text::Append(std::string& out, char32_t codePoint) {
    if (codePoint > kLargest || IsSurrogate(codePoint)) {
        codePoint = kReplacement;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool Utf8Text::IsValid(std::string_view text) {
    size_t at = 0;
    char32_t value = 0;
    while (at < text.size()) {
        if (!Decode(text, at, value)) {
            return false;
        }
    }
    return true;
}

std::string Utf8Text::FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool lowFollows =
            at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
        if (high && lowFollows) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            Append(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(text[at + 1]) - 0xDC00));
            ++at;
        } else {
            // A lone surrogate goes through unchanged, as Append turns it into U+FFFD.
            Append(out, unit);
        }
    }
    return out;
}

std::string Utf8Text::FromWide(const std::wstring& text) {
    std::string out;
    for (const wchar_t character : text) {
        Append(out, static_cast<char32_t>(character));
    }
    return out;
}

std::wstring Utf8Text::ToWide(std::string_view text) {
    std::wstring out;
    size_t at = 0;
    while (at < text.size()) {
        char32_t value = 0;
        const size_t before = at;
        if (!Decode(text, at, value)) {
            // Skips just one byte after a failure, so a good character right after a bad byte is
            // still read.
            at = before + 1;
            value = kReplacement;
        }
        out.push_back(static_cast<wchar_t>(value));
    }
    return out;
}

std::string Utf8Text::Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::string();
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string Utf8Text::Fill(std::string_view pattern, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    for (size_t at = 0; at < pattern.size(); ++at) {
        // A marker has a single digit, so "%12" is marker %1 followed by "2".
        const bool marker = pattern[at] == '%' && at + 1 < pattern.size() &&
                            pattern[at + 1] >= '1' && pattern[at + 1] <= '9';
        const size_t index = marker ? static_cast<size_t>(pattern[at + 1] - '1') : 0;
        if (marker && index < values.size()) {
            // The argument goes straight to the output and is not scanned again, so a "%1" inside
            // it stays text.
            out += values[index];
            ++at;
        } else {
            out.push_back(pattern[at]);
        }
    }
    return out;
}

}  // namespace krm
