#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "platform/CVersionInfo.h"

namespace {

// Every high surrogate followed by a low one, and no low one alone.
bool WellFormed(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (low ||
            (high && (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF))) {
            return false;
        }
        i += high ? 1 : 0;
    }
    return true;
}

}  // namespace

// Any bytes: loading and every query stay inside them; nothing is found after a refused load,
// and strings found are well-formed UTF-16.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krm::CVersionInfo info;
    const bool loaded = info.Load(std::span(data, size));

    uint16_t language = 0;
    uint16_t codePage = 0;
    const bool translated = info.QueryTranslation(&language, &codePage);
    // The product name as the program looks it up: path built from the first translation.
    char path[64];
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\ProductName", language,
                  codePage);
    std::u16string name;
    const bool named = info.QueryString(path, &name);
    std::u16string other;
    const bool otherFound = info.QueryString("\\StringFileInfo\\040904b0\\FileDescription", &other);
    krm::CVersionInfo::FixedVersion fixed;
    const bool hasFixed = info.QueryFixed(&fixed);

    const bool anything = translated || named || otherFound || hasFixed;
    if ((anything && !loaded) || (named && !WellFormed(name)) ||
        (otherFound && !WellFormed(other))) {
        __builtin_trap();
    }
    return 0;
}
