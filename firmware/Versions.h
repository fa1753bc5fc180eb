#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace krm {

// Display rule for version texts, for a component's version field and for the text the
// device returns for command 11 alike: the bytes are taken as a text cut at the first zero byte
// and after at most 4 characters; while the first character is "0" and the next one a decimal
// digit, the first is dropped ("0001" gives "1", "05" "5", "00" "0", "0.12" stays); each byte
// becomes the wide character of the same value (ISO 8859-1 stands in for the ANSI code page).
std::wstring VersionDisplayText(std::span<const uint8_t> text);

// Comparison value of a version text: "d.dd" gives (d0 << 24) | (d2 << 16) | (d3 << 8), "3.13"
// gives 0x03010300; "dddL" (L a letter A-Z or a-z) gives (d0 << 24) | (d1 << 16) | (d2 << 8) | L,
// "123a" gives 0x01020361; any other text, or a length other than 4, gives 0.
uint32_t ParseVersionValue(std::wstring_view text);

// True when the component must be written: the classes of the two values' low bytes (upper-case
// letter 2, lower-case letter 1, other 0) differ; or, the classes being the same, the values are
// letter versions that differ; or else the device's value is below the package's.
bool NeedsUpdate(std::wstring_view deviceText, std::wstring_view packageText);

}  // namespace krm
