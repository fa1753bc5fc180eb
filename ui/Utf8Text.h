#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace krm {

// The window's texts are UTF-8; these turn the other encodings they meet into it and fill in
// their place markers.
class Utf8Text {
  public:
    // Well-formed UTF-8: no stray, overlong or surrogate sequence, nothing above U+10FFFF.
    static bool IsValid(std::string_view text);
    // UTF-16 code units; a lone surrogate becomes U+FFFD.
    static std::string FromUtf16(std::u16string_view text);
    // Wide text as code points (the device's versions).
    static std::string FromWide(const std::wstring& text);
    static std::wstring ToWide(std::string_view text);
    // `text` without leading and trailing spaces.
    static std::string Trimmed(std::string_view text);
    // `pattern` with %1, %2 ... replaced by the arguments in turn; a marker without an argument
    // stays as it is.
    static std::string Fill(std::string_view pattern, std::initializer_list<std::string> args);

  private:
    static void Append(std::string& out, char32_t codePoint);
};

}  // namespace krm
