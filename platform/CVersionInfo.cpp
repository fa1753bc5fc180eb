/*
 * Load reads a text resource line by line into three stores: the fixed version, the first
 * translation pair, and a map of strings by path. Strict parsers check each value before it is
 * stored, so a malformed entry leaves nothing behind. The Query methods only read those stores and
 * leave the caller's output untouched when they return false. Load empties all three stores first,
 * so answers never mix two resources.
 */
#include "platform/CVersionInfo.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace krm {
namespace {

constexpr std::string_view kFixedPath = "\\";
constexpr std::string_view kTranslationPath = "\\VarFileInfo\\Translation";

// Splits `text` at `separator` into `fields.size()` fields. The last one takes the rest, further
// separators included, for the caller's check of each field to refuse.
bool Split(std::string_view text, char separator, std::span<std::string_view> fields) {
    for (size_t k = 0; k + 1 < fields.size(); ++k) {
        const size_t end = text.find(separator);
        if (end == std::string_view::npos) {
            return false;
        }
        fields[k] = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    fields.back() = text;
    return true;
}

// Hexadecimal digits only, no sign or prefix; the caller cuts four characters.
bool ParseHex16(std::string_view text, uint16_t* value) {
    const char* last = text.data() + text.size();
    const auto [end, status] = std::from_chars(text.data(), last, *value, 16);
    // Parsing stops at the first character that is no digit, so the end must be the text's end;
    // empty text fails with an error status.
    return status == std::errc() && end == last;
}

// One or more "llll cccc" pairs (language, code page), all separated by single spaces.
bool ParseTranslation(std::string_view text, uint16_t* language, uint16_t* codePage) {
    constexpr size_t kPairWidth = 10;  // "llll cccc" and the space before the next pair
    // One pair is 9 characters and two are 19, so the length plus one is a multiple of 10. Empty
    // text gives 1 and is refused.
    if ((text.size() + 1) % kPairWidth != 0) {
        return false;
    }
    // Numbers start at 0, 5, 10 and so on, each with its separator at offset 4. The last number
    // has none, hence the bound check before reading it.
    for (size_t at = 0; at < text.size(); at += 5) {
        uint16_t number = 0;
        if (!ParseHex16(text.substr(at, 4), &number) ||
            (at + 4 < text.size() && text[at + 4] != ' ')) {
            return false;
        }
        // Pairs after the first are checked but not stored, so one bad later pair still refuses
        // the whole entry.
        if (at == 0) {
            *language = number;
        } else if (at == 5) {
            *codePage = number;
        }
    }
    return true;
}

// One part of a.b.c.d: decimal digits only, at most 65535.
bool ParsePart(std::string_view text, uint32_t* part) {
    const char* last = text.data() + text.size();
    const auto [end, status] = std::from_chars(text.data(), last, *part);
    // Parsing into 32 bits lets 65536 through to the range check, which refuses it; numbers too
    // large for 32 bits already fail in the status.
    return status == std::errc() && end == last && *part <= 0xFFFF;
}

// a.b.c.d packed as Windows does: MS = a << 16 | b, LS = c << 16 | d.
bool ParseVersion(std::string_view text, uint32_t* ms, uint32_t* ls) {
    std::string_view fields[4];
    uint32_t parts[4] = {};
    if (!Split(text, '.', fields)) {
        return false;
    }
    for (size_t k = 0; k < 4; ++k) {
        if (!ParsePart(fields[k], &parts[k])) {
            return false;
        }
    }
    *ms = parts[0] << 16 | parts[1];
    *ls = parts[2] << 16 | parts[3];
    return true;
}

// File version, a space, product version.
bool ParseFixed(std::string_view text, CVersionInfo::FixedVersion* fixed) {
    std::string_view fields[2];
    return Split(text, ' ', fields) &&
           ParseVersion(fields[0], &fixed->fileVersionMS, &fixed->fileVersionLS) &&
           ParseVersion(fields[1], &fixed->productVersionMS, &fixed->productVersionLS);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequences.
bool Utf8ToUtf16(std::string_view text, std::u16string* out) {
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            // The smallest code that needs this length. C1 81 decodes to 0x41, below 0x80, and is
            // refused below as overlong.
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            minimum = 0x10000;
        } else {
            // A continuation byte with no lead, or a byte from 0xF8 up.
            return false;
        }
        // Compared with what remains before any continuation byte is read, so a sequence cut off
        // at the end is not read past.
        if (length > text.size() - i) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3Fu);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            // Surrogates carry 20 bits above 0x10000: U+1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            code -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
}

}  // namespace

bool CVersionInfo::Load(std::span<const uint8_t> resource) {
    strings_.clear();
    translation_.reset();
    fixed_.reset();
    const std::string_view text(reinterpret_cast<const char*>(resource.data()), resource.size());
    bool usable = false;
    for (size_t begin = 0; begin < text.size();) {
        // A last line without a newline gives npos, which min turns into the text's end; begin
        // then passes the size and the loop stops.
        const size_t newline = std::min(text.find('\n', begin), text.size());
        std::string_view line = text.substr(begin, newline - begin);
        begin = newline + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // The first '=' separates, so a value may contain more of them.
        const size_t equals = line.find('=');
        // Every path starts at the root, so this also skips '#' comments.
        if (!line.starts_with('\\') || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view path = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // Where a path comes twice, its first good entry counts.
        if (path == kFixedPath) {
            FixedVersion fixed;
            if (ParseFixed(value, &fixed)) {
                usable = true;
                // value_or returns the entry already held, if there is one, so a later duplicate
                // changes nothing.
                fixed_ = fixed_.value_or(fixed);
            }
        } else if (path == kTranslationPath) {
            Translation translation;
            if (ParseTranslation(value, &translation.language, &translation.codePage)) {
                usable = true;
                translation_ = translation_.value_or(translation);
            }
        } else {
            std::u16string converted;
            // An empty value converts to an empty string and still counts as usable.
            if (Utf8ToUtf16(value, &converted)) {
                usable = true;
                // emplace leaves an existing key alone, which keeps the first entry for a path.
                strings_.emplace(path, std::move(converted));
            }
        }
    }
    return usable;
}

bool CVersionInfo::QueryTranslation(uint16_t* language, uint16_t* codePage) const {
    if (!translation_) {
        return false;
    }
    *language = translation_->language;
    *codePage = translation_->codePage;
    return true;
}

bool CVersionInfo::QueryString(std::string_view path, std::u16string* value) const {
    // The map's transparent comparison looks the view up without building a string.
    const auto found = strings_.find(path);
    if (found == strings_.end()) {
        return false;
    }
    *value = found->second;
    return true;
}

bool CVersionInfo::QueryFixed(FixedVersion* fixed) const {
    if (!fixed_) {
        return false;
    }
    *fixed = *fixed_;
    return true;
}

}  // namespace krm
