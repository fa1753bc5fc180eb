/*
 * Turns the bytes of one language table into a map from identifier to text. Load drops what an
 * earlier call left, refuses input that is not UTF-8 throughout, then walks it line by line. It
 * reads offset lines itself and hands the rest to ParseLine, which stores a text only when both
 * its number and its quoted part parse. Find and Offset answer from what the last Load stored.
 */
#include "ui/CStringTable.h"

#include <charconv>
#include <optional>

#include "ui/Utf8Text.h"

namespace krm {
namespace {

// The quoted text with its escapes resolved; none when it is not one well-formed quoted text.
std::optional<std::string> Unquote(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        return std::nullopt;
    }
    std::string text;
    // Stops short of the closing quote, so a bare quote met inside the loop means the text ended
    // too early.
    for (size_t at = 1; at < quoted.size() - 1; ++at) {
        const char character = quoted[at];
        if (character == '"') {
            return std::nullopt;
        }
        if (character != '\\') {
            text.push_back(character);
            continue;
        }
        // Steps on to the escaped character; if that is the closing quote, the backslash escapes
        // nothing and the text is refused.
        if (++at >= quoted.size() - 1) {
            return std::nullopt;
        }
        switch (quoted[at]) {
            case 'r':
                text.push_back('\r');
                break;
            case 'n':
                text.push_back('\n');
                break;
            case '"':
                text.push_back('"');
                break;
            case '\\':
                text.push_back('\\');
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

// A whole decimal number, spaces around it allowed.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    const std::string trimmed = Utf8Text::Trimmed(text);
    Number value{};
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    // from_chars stops at the first character that does not fit: "12x" yields 12 with `stop`
    // before `end`, so both the error and the end are checked.
    if (trimmed.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool CStringTable::Load(std::span<const uint8_t> bytes) {
    texts_.clear();
    offset_ = 0;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!Utf8Text::IsValid(content)) {
        return false;
    }
    bool offsetSeen = false;
    size_t start = 0;
    // The last line sets `start` to size + 1, which ends the loop; content ending in a newline
    // only adds an empty line, which is skipped.
    while (start <= content.size()) {
        const size_t end = std::min(content.find('\n', start), content.size());
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.starts_with("offset ")) {
            const std::optional<uint32_t> value = ParseNumber<uint32_t>(line.substr(7));
            offsetSeen = offsetSeen || value.has_value();
            // A malformed offset line keeps the value read before it; of several good ones the
            // last wins.
            offset_ = value.value_or(offset_);
            continue;
        }
        ParseLine(line);
    }
    return offsetSeen && !texts_.empty();
}

bool CStringTable::ParseLine(std::string_view line) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0) {
        return false;
    }
    const std::optional<int> id = ParseNumber<int>(line.substr(0, space));
    const std::optional<std::string> text = Unquote(line.substr(space + 1));
    if (!id || *id <= 0 || !text) {
        return false;
    }
    texts_[*id] = *text;
    return true;
}

std::string CStringTable::Find(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? std::string() : found->second;
}

}  // namespace krm
