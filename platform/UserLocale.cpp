/*
 * Maps a POSIX locale name to a Windows locale identifier with two constant tables. The name is
 * cut down to its language and territory; the exact pair is looked up first, then the language
 * alone, and a language in neither table gives the neutral identifier. No state is kept, and the
 * lookups are linear scans that compare case-sensitively, so "de_AT" is found and "DE_at" is not.
 */
#include "platform/UserLocale.h"

#include <array>

namespace krm {
namespace {

// One exact pair. In 0x0C07 for "de" and "AT" the low 10 bits are 7, German, and the bits above
// give sublanguage 3; "de" with "DE" has the same 7 with sublanguage 1.
struct TerritoryLcid {
    std::string_view language;
    std::string_view territory;
    uint32_t lcid;
};

// Fallback for a language without a matching pair. Its value need not equal that of the home
// territory: "es" alone gives 0x040A, while "es" with "ES" gives 0x0C0A.
struct LanguageLcid {
    std::string_view language;
    uint32_t lcid;
};

// Common language and territory pairs; the sublanguage tells the territories apart.
constexpr std::array kTerritories = {
    TerritoryLcid{"ar", "SA", 0x0401}, TerritoryLcid{"ar", "EG", 0x0C01},
    TerritoryLcid{"ar", "AE", 0x3801}, TerritoryLcid{"bg", "BG", 0x0402},
    TerritoryLcid{"ca", "ES", 0x0403}, TerritoryLcid{"zh", "TW", 0x0404},
    TerritoryLcid{"zh", "CN", 0x0804}, TerritoryLcid{"zh", "HK", 0x0C04},
    TerritoryLcid{"zh", "SG", 0x1004}, TerritoryLcid{"zh", "MO", 0x1404},
    TerritoryLcid{"cs", "CZ", 0x0405}, TerritoryLcid{"da", "DK", 0x0406},
    TerritoryLcid{"de", "DE", 0x0407}, TerritoryLcid{"de", "CH", 0x0807},
    TerritoryLcid{"de", "AT", 0x0C07}, TerritoryLcid{"de", "LU", 0x1007},
    TerritoryLcid{"de", "LI", 0x1407}, TerritoryLcid{"el", "GR", 0x0408},
    TerritoryLcid{"en", "US", 0x0409}, TerritoryLcid{"en", "GB", 0x0809},
    TerritoryLcid{"en", "AU", 0x0C09}, TerritoryLcid{"en", "CA", 0x1009},
    TerritoryLcid{"en", "NZ", 0x1409}, TerritoryLcid{"en", "IE", 0x1809},
    TerritoryLcid{"en", "ZA", 0x1C09}, TerritoryLcid{"en", "PH", 0x3409},
    TerritoryLcid{"en", "IN", 0x4009}, TerritoryLcid{"en", "SG", 0x4809},
    TerritoryLcid{"es", "ES", 0x0C0A}, TerritoryLcid{"es", "MX", 0x080A},
    TerritoryLcid{"es", "CO", 0x240A}, TerritoryLcid{"es", "AR", 0x2C0A},
    TerritoryLcid{"es", "CL", 0x340A}, TerritoryLcid{"es", "US", 0x540A},
    TerritoryLcid{"fi", "FI", 0x040B}, TerritoryLcid{"fr", "FR", 0x040C},
    TerritoryLcid{"fr", "BE", 0x080C}, TerritoryLcid{"fr", "CA", 0x0C0C},
    TerritoryLcid{"fr", "CH", 0x100C}, TerritoryLcid{"fr", "LU", 0x140C},
    TerritoryLcid{"he", "IL", 0x040D}, TerritoryLcid{"hu", "HU", 0x040E},
    TerritoryLcid{"is", "IS", 0x040F}, TerritoryLcid{"it", "IT", 0x0410},
    TerritoryLcid{"it", "CH", 0x0810}, TerritoryLcid{"ja", "JP", 0x0411},
    TerritoryLcid{"ko", "KR", 0x0412}, TerritoryLcid{"nl", "NL", 0x0413},
    TerritoryLcid{"nl", "BE", 0x0813}, TerritoryLcid{"nb", "NO", 0x0414},
    TerritoryLcid{"nn", "NO", 0x0814}, TerritoryLcid{"pl", "PL", 0x0415},
    TerritoryLcid{"pt", "BR", 0x0416}, TerritoryLcid{"pt", "PT", 0x0816},
    TerritoryLcid{"ro", "RO", 0x0418}, TerritoryLcid{"ru", "RU", 0x0419},
    TerritoryLcid{"hr", "HR", 0x041A}, TerritoryLcid{"sk", "SK", 0x041B},
    TerritoryLcid{"sv", "SE", 0x041D}, TerritoryLcid{"sv", "FI", 0x081D},
    TerritoryLcid{"th", "TH", 0x041E}, TerritoryLcid{"tr", "TR", 0x041F},
    TerritoryLcid{"id", "ID", 0x0421}, TerritoryLcid{"uk", "UA", 0x0422},
    TerritoryLcid{"sl", "SI", 0x0424}, TerritoryLcid{"et", "EE", 0x0425},
    TerritoryLcid{"lv", "LV", 0x0426}, TerritoryLcid{"lt", "LT", 0x0427},
    TerritoryLcid{"vi", "VN", 0x042A}, TerritoryLcid{"hi", "IN", 0x0439},
};

// ISO 639-1 language with its default sublanguage (1), except Chinese: Simplified (2) is the
// default Chinese, and Nynorsk is its own sublanguage (2) of Norwegian.
constexpr std::array kLanguages = {
    LanguageLcid{"ar", 0x0401}, LanguageLcid{"bg", 0x0402}, LanguageLcid{"ca", 0x0403},
    LanguageLcid{"zh", 0x0804}, LanguageLcid{"cs", 0x0405}, LanguageLcid{"da", 0x0406},
    LanguageLcid{"de", 0x0407}, LanguageLcid{"el", 0x0408}, LanguageLcid{"en", 0x0409},
    LanguageLcid{"es", 0x040A}, LanguageLcid{"fi", 0x040B}, LanguageLcid{"fr", 0x040C},
    LanguageLcid{"he", 0x040D}, LanguageLcid{"hu", 0x040E}, LanguageLcid{"is", 0x040F},
    LanguageLcid{"it", 0x0410}, LanguageLcid{"ja", 0x0411}, LanguageLcid{"ko", 0x0412},
    LanguageLcid{"nl", 0x0413}, LanguageLcid{"nb", 0x0414}, LanguageLcid{"no", 0x0414},
    LanguageLcid{"nn", 0x0814}, LanguageLcid{"pl", 0x0415}, LanguageLcid{"pt", 0x0416},
    LanguageLcid{"ro", 0x0418}, LanguageLcid{"ru", 0x0419}, LanguageLcid{"hr", 0x041A},
    LanguageLcid{"sk", 0x041B}, LanguageLcid{"sq", 0x041C}, LanguageLcid{"sv", 0x041D},
    LanguageLcid{"th", 0x041E}, LanguageLcid{"tr", 0x041F}, LanguageLcid{"ur", 0x0420},
    LanguageLcid{"id", 0x0421}, LanguageLcid{"uk", 0x0422}, LanguageLcid{"be", 0x0423},
    LanguageLcid{"sl", 0x0424}, LanguageLcid{"et", 0x0425}, LanguageLcid{"lv", 0x0426},
    LanguageLcid{"lt", 0x0427}, LanguageLcid{"fa", 0x0429}, LanguageLcid{"vi", 0x042A},
    LanguageLcid{"hy", 0x042B}, LanguageLcid{"eu", 0x042D}, LanguageLcid{"mk", 0x042F},
    LanguageLcid{"af", 0x0436}, LanguageLcid{"ka", 0x0437}, LanguageLcid{"hi", 0x0439},
    LanguageLcid{"ms", 0x043E}, LanguageLcid{"kk", 0x043F}, LanguageLcid{"sw", 0x0441},
    LanguageLcid{"bn", 0x0445}, LanguageLcid{"ta", 0x0449}, LanguageLcid{"te", 0x044A},
};

}  // namespace

// For example, "de_AT.UTF-8" is cut at the dot to "de_AT", split into "de" and "AT", and found
// among the pairs as 0x0C07.
uint32_t UserLocale::LcidFromPosixName(std::string_view name) {
    // Codeset and modifier say nothing about the language.
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" counts as "C", and a name holding only a codeset counts
    // as empty.
    if (base.empty() || base == "C" || base == "POSIX") {
        return kEnglishUs;
    }
    // Without an underscore this is npos, and the substr below then takes the whole base as the
    // language.
    const size_t separator = base.find('_');
    const std::string_view language = base.substr(0, separator);
    // The npos case needs its own branch: npos + 1 wraps to 0, which would make the territory of
    // "de" the whole "de" again. A trailing underscore, as in "de_", gives an empty territory,
    // which no pair holds.
    const std::string_view territory =
        separator == std::string_view::npos ? std::string_view() : base.substr(separator + 1);
    // Must come before the language scan, which would answer "de_AT" with 0x0407.
    for (const TerritoryLcid& entry : kTerritories) {
        if (entry.language == language && entry.territory == territory) {
            return entry.lcid;
        }
    }
    // "de_XX" ends up here and gets 0x0407. So does "no_NO", since the pairs list Norwegian only
    // as "nb" and "nn"; it gets 0x0414.
    for (const LanguageLcid& entry : kLanguages) {
        if (entry.language == language) {
            return entry.lcid;
        }
    }
    // Reached by "xx_DE", for example: a known territory does not help an unknown language.
    return kNeutral;
}

}  // namespace krm
