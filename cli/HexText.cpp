/*
 * Converts between hex text and bytes: ParseHex reads pairs and skips separators between them, and
 * ToHex writes a plain form that ParseHex can read back.
 */
#include "cli/HexText.h"

namespace krm {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsSeparator(char c) {
    return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '\n';
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHex(std::string_view text) {
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        // The prefix is optional before each pair; a bare `0x` at the end runs into the check
        // below and gives nullopt.
        if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
            i += 2;
        }
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i]);
        // A separator inside a pair, as in `0 5`, is no digit and fails the whole text.
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    // Empty text, or separators alone, gives an empty vector and not nullopt.
    return bytes;
}

std::string ToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace krm
