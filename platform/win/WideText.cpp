/*
 * Converts between UTF-8 and UTF-16 with two Windows calls each way: one measures, the next fills
 * a string of that size.
 */
#include "platform/win/WideText.h"

#include <windows.h>

#include <climits>

namespace krm {

std::wstring WideText::FromUtf8(std::string_view text) {
    // The API takes an int length and fails on zero, so empty or oversized text gives an empty
    // result.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // An explicit length means no terminator is counted: "é" is 2 bytes in, 1 unit out.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string WideText::ToUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

}  // namespace krm
