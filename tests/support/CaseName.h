#pragma once

#include <cctype>
#include <string>

namespace krm::test {

// A test name made of a case's text, for cases a text names best (a locale, a path, settings):
// its letters and digits, each run of them starting with a capital ("en_US.UTF-8" reads
// "EnUSUTF8").
inline std::string CaseName(const std::string& text) {
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}

}  // namespace krm::test
