#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace krm {

// The program's version resource, queried by path as on Windows. The resource is UTF-8 text,
// one `path=value` entry a line (LF or CRLF), '#' lines are comments:
//   \VarFileInfo\Translation=0409 04b0
//   \StringFileInfo\040904b0\ProductName=KRM-2468 FW-Updater
//   \=1.0.4.0 1.0.4.0
// The "\" entry is the fixed information: file version, then product version, each a.b.c.d with
// 16-bit parts.
class CVersionInfo {
  public:
    // Windows packing: MS = a << 16 | b, LS = c << 16 | d.
    struct FixedVersion {
        uint32_t fileVersionMS = 0;
        uint32_t fileVersionLS = 0;
        uint32_t productVersionMS = 0;
        uint32_t productVersionLS = 0;
    };

    // Replaces what was loaded. Unusable lines are skipped; false when no line is usable. The
    // bytes are not kept.
    bool Load(std::span<const uint8_t> resource);

    // The first language and code page of the translation entry.
    bool QueryTranslation(uint16_t* language, uint16_t* codePage) const;
    // The value at exactly `path`, as UTF-16.
    bool QueryString(std::string_view path, std::u16string* value) const;
    bool QueryFixed(FixedVersion* fixed) const;

  private:
    struct Translation {
        uint16_t language = 0;
        uint16_t codePage = 0;
    };

    std::map<std::string, std::u16string, std::less<>> strings_;
    std::optional<Translation> translation_;
    std::optional<FixedVersion> fixed_;
};

}  // namespace krm
