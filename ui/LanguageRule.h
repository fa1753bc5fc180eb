#pragma once

#include <cstdint>

namespace krm {

// Which of the program's languages a locale gets, and where its texts are.
class LanguageRule {
  public:
    static constexpr int kNotChosen = -1;
    static constexpr int kEnglish = 0;
    static constexpr int kJapanese = 1;
    static constexpr int kSimplifiedChinese = 2;
    static constexpr int kOther = 3;  // shown in English

    // The language index of a locale identifier (primary language in the low 10 bits,
    // sublanguage in the next 6).
    static int IndexForLocale(uint32_t lcid);

    // What is added to an English text identifier for the language: 0, 10000 or 20000.
    static int TextOffset(int languageIndex);
    // The licence text resource (type 23) of the language.
    static int LicenceResource(int languageIndex);
};

}  // namespace krm
