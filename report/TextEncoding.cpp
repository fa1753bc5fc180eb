/*
 * Recodes wide text as UTF-8, keeping the low eight bits of each character.
 */
#include "report/TextEncoding.h"

namespace krm {

std::string Latin1ToUtf8(const std::wstring& text) {
    std::string utf8;
    for (const wchar_t c : text) {
        const auto code = static_cast<uint32_t>(c) & 0xFF;
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else {
            // Two bytes hold the rest: 0xE9 becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

}  // namespace krm
