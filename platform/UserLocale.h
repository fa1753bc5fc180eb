#pragma once

#include <cstdint>
#include <string_view>

namespace krm {

// The user's default locale as a Windows locale identifier (LCID): primary language in the low
// 10 bits, sublanguage in the next 6. The user-interface language is chosen from it.
class UserLocale {
  public:
    // English (United States), what the "C" and "POSIX" locales stand for.
    static constexpr uint32_t kEnglishUs = 0x0409;
    // No language: a name we cannot place.
    static constexpr uint32_t kNeutral = 0;

    // A POSIX locale name, language[_territory][.codeset][@modifier], as an LCID. A known
    // language with an unknown or no territory gets the language's default sublanguage.
    static uint32_t LcidFromPosixName(std::string_view name);

    // The locale of the message language: LC_ALL, then LC_MESSAGES, then LANG; the first one set
    // and not empty counts. None set: the "C" locale.
    static uint32_t DefaultLcid();
};

}  // namespace krm
