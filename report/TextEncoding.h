#pragma once

#include <string>

namespace krm {

// UTF-8 for a text whose characters are Latin-1 code points (the device's version texts).
std::string Latin1ToUtf8(const std::wstring& text);

}  // namespace krm
