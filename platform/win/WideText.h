#pragma once

#include <string>
#include <string_view>

namespace krm {

// UTF-8, the text of every layer above, to and from the UTF-16 that Windows' wide calls take.
// Invalid sequences become U+FFFD rather than failing: a name that cannot be read is still shown.
class WideText {
  public:
    static std::wstring FromUtf8(std::string_view text);
    static std::string ToUtf8(std::wstring_view text);
};

}  // namespace krm
