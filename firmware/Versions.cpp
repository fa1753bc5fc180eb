/*
 * Cuts version bytes down to a display text and turns version texts into numbers that decide
 * whether a component must be written. NeedsUpdate parses both texts, compares the letter classes
 * of the values and only then the values. A text in neither accepted form counts as 0, which
 * shares class 0 with the dotted versions.
 */
#include "firmware/Versions.h"

#include <type_traits>

namespace krm {
namespace {

constexpr size_t kVersionChars = 4;

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool IsUpper(uint32_t c) {
    return c >= 'A' && c <= 'Z';
}

bool IsLower(uint32_t c) {
    return c >= 'a' && c <= 'z';
}

uint32_t Digit(wchar_t c) {
    return static_cast<uint32_t>(c - L'0');
}

int LetterClass(uint32_t value) {
    const uint32_t low = value & 0xFF;
    return IsUpper(low) ? 2 : IsLower(low) ? 1 : 0;
}

}  // namespace

std::wstring VersionDisplayText(std::span<const uint8_t> text) {
    std::wstring result;
    for (size_t i = 0; i < text.size() && i < kVersionChars && text[i] != 0; ++i) {
        result.push_back(static_cast<wchar_t>(text[i]));
    }
    size_t drop = 0;
    // The size test keeps at least one character: "0012" drops two and gives "12", "0000" gives
    // "0".
    while (result.size() - drop >= 2 && result[drop] == L'0' && IsDigit(result[drop + 1])) {
        ++drop;
    }
    return result.substr(drop);
}

uint32_t ParseVersionValue(std::wstring_view text) {
    if (text.size() != kVersionChars) {
        return 0;
    }
    if (IsDigit(text[0]) && text[1] == L'.' && IsDigit(text[2]) && IsDigit(text[3])) {
        return (Digit(text[0]) << 24) | (Digit(text[2]) << 16) | (Digit(text[3]) << 8);
    }
    // Through the unsigned type of its own width: a negative wchar_t must not pass as a letter.
    const auto last = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[3]));
    if (IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
        (IsUpper(last) || IsLower(last))) {
        return (Digit(text[0]) << 24) | (Digit(text[1]) << 16) | (Digit(text[2]) << 8) | last;
    }
    return 0;
}

bool NeedsUpdate(std::wstring_view deviceText, std::wstring_view packageText) {
    const uint32_t device = ParseVersionValue(deviceText);
    const uint32_t package = ParseVersionValue(packageText);
    const int deviceClass = LetterClass(device);
    if (deviceClass != LetterClass(package)) {
        return true;
    }
    if (deviceClass != 0) {
        // Letter versions have no order here: device "123b" with package "123a" also asks for a
        // write.
        return device != package;
    }
    // Equal values need no write; a device text that parsed to 0 is below any non-zero package
    // value of this class.
    return device < package;
}

}  // namespace krm
