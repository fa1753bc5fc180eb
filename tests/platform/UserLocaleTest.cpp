/*
 * Table-driven checks of how a POSIX locale name becomes a Windows language identifier. Each row
 * gives LcidFromPosixName one name and the number expected: the codeset after the dot and the
 * modifier after the @ change nothing, and an unlisted territory falls back to the language's
 * default. A second test passes views that end before their literal does or carry a NUL inside.
 */
#include <gtest/gtest.h>

#include "platform/UserLocale.h"

namespace krm {
namespace {

struct NameCase {
    const char* name;
    // 0 when the name maps to nothing, as for "ja-JP"; the empty name gives 0x0409 instead.
    uint32_t lcid;
};

TEST(UserLocaleTest, PosixNamesMapToWindowsIdentifiers) {
    const NameCase cases[] = {
        {"ja_JP.UTF-8", 0x0411},
        {"ja_JP", 0x0411},
        {"ja_JP.eucJP", 0x0411},
        {"zh_CN.UTF-8", 0x0804},
        {"zh_CN.GB18030", 0x0804},
        {"zh_TW", 0x0404},
        {"zh_TW.UTF-8", 0x0404},
        {"zh_SG", 0x1004},
        {"zh_HK", 0x0C04},
        {"en_US", 0x0409},
        {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0809},
        {"en_AU.UTF-8", 0x0C09},
        {"de_DE", 0x0407},
        {"de_DE@euro", 0x0407},
        {"de_DE.UTF-8@euro", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"fr_FR", 0x040C},
        {"fr_CA.UTF-8", 0x0C0C},
        {"pt_BR.UTF-8", 0x0416},
        {"ko_KR.UTF-8", 0x0412},
        // The "C" locale and no name at all are English.
        {"C", 0x0409},
        {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},
        {"", 0x0409},
        // A bare language, or one with a territory not in the table: its default sublanguage.
        {"ja", 0x0411},
        {"ja.UTF-8", 0x0411},
        {"zh", 0x0804},
        {"zh.UTF-8", 0x0804},
        {"de", 0x0407},
        {"en", 0x0409},
        {"en_XX.UTF-8", 0x0409},
        {"ja_US", 0x0411},
        {"de_BE", 0x0407},
        {"es", 0x040A},
        // Not a language we know, or not a language at all.
        {"xx_YY", 0x0000},
        {"tlh", 0x0000},
        {"_JP", 0x0000},
        {"JA_jp", 0x0000},
        {"ja-JP", 0x0000},
        {"C_US", 0x0000},
        {"\xff\xfe_\x01", 0x0000},
        {"@euro", 0x0409},
        {".UTF-8", 0x0409},
    };
    for (const NameCase& test : cases) {
        EXPECT_EQ(UserLocale::LcidFromPosixName(test.name), test.lcid) << '"' << test.name << '"';
    }
}

TEST(UserLocaleTest, ReadsExactlyTheGivenCharacters) {
    // The NUL is the third of six characters, so the language is not "ja"; stopping there would
    // give 0x0411.
    EXPECT_EQ(UserLocale::LcidFromPosixName(std::string_view("ja\0_CN", 6)), 0u);
    // The view holds "en" alone; reading on to "_GB" would give 0x0809.
    EXPECT_EQ(UserLocale::LcidFromPosixName(std::string_view("en_GB", 2)), 0x0409u);
    EXPECT_EQ(UserLocale::LcidFromPosixName(std::string_view("zh_TWx", 5)), 0x0404u);
}

}  // namespace
}  // namespace krm
