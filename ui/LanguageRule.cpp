/*
 * Splits a locale identifier into its two parts, finds the language in one table and looks up that
 * language's text offset and licence in the same rows.
 */
#include "ui/LanguageRule.h"

namespace krm {
namespace {

struct LanguageRow {
    uint32_t primary;
    int sublanguage;  // -1: any
    int index;
    int textOffset;
    int licence;
};

// One row a language; the first row that fits the locale wins.
constexpr LanguageRow kLanguages[] = {
    {0x04, 0x02, LanguageRule::kSimplifiedChinese, 20000, 20130},
    {0x09, -1, LanguageRule::kEnglish, 0, 130},
    {0x11, -1, LanguageRule::kJapanese, 10000, 10130},
};

const LanguageRow* RowForIndex(int languageIndex) {
    for (const LanguageRow& row : kLanguages) {
        if (row.index == languageIndex) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

int LanguageRule::IndexForLocale(uint32_t lcid) {
    // 0x0804 gives primary 0x04 and sublanguage 0x02, Simplified Chinese; 0x0404 gives sublanguage
    // 0x01, fits no row and becomes kOther.
    const uint32_t primary = lcid & 0x3FFu;
    const auto sublanguage = static_cast<int>((lcid >> 10) & 0x3Fu);
    for (const LanguageRow& row : kLanguages) {
        if (row.primary == primary && (row.sublanguage < 0 || row.sublanguage == sublanguage)) {
            return row.index;
        }
    }
    return kOther;
}

int LanguageRule::TextOffset(int languageIndex) {
    const LanguageRow* row = RowForIndex(languageIndex);
    // kOther and kNotChosen have no row, so they fall back to the English offset, as they do to
    // the English licence below.
    return row != nullptr ? row->textOffset : 0;
}

int LanguageRule::LicenceResource(int languageIndex) {
    const LanguageRow* row = RowForIndex(languageIndex);
    return row != nullptr ? row->licence : 130;
}

}  // namespace krm
