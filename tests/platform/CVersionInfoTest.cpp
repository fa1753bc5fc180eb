/*
 * Feeds CVersionInfo small version resources written as text, one path=value entry per line, and
 * checks what its queries give back. Load takes the bytes and succeeds when at least one entry is
 * good; the translation, the fixed versions and the strings are then asked for separately. A bad
 * entry is dropped without harming its neighbours, and a query that finds nothing returns false
 * and leaves its outputs as they were. Each test builds its own CVersionInfo, so no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CVersionInfo.h"

namespace krm {
namespace {

constexpr std::string_view kProductNamePath = "\\StringFileInfo\\040904b0\\ProductName";

// The span only views the text and owns nothing. Callers may pass a temporary std::string because
// it lives until the end of the full expression, which includes the Load call; a span kept in a
// variable would dangle.
std::span<const uint8_t> TextBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void ExpectProgramResource(const CVersionInfo& info) {
    uint16_t language = 0;
    uint16_t codePage = 0;
    ASSERT_TRUE(info.QueryTranslation(&language, &codePage));
    EXPECT_EQ(language, 0x0409);
    EXPECT_EQ(codePage, 0x04B0);
    std::u16string name;
    ASSERT_TRUE(info.QueryString(kProductNamePath, &name));
    EXPECT_EQ(name, u"KRM-2468 FW-Updater");
    CVersionInfo::FixedVersion fixed;
    ASSERT_TRUE(info.QueryFixed(&fixed));
    EXPECT_EQ(fixed.fileVersionMS, 0x00020003u);
    EXPECT_EQ(fixed.fileVersionLS, 0x00040005u);
    EXPECT_EQ(fixed.productVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.productVersionLS, 0x00040000u);
}

TEST(CVersionInfoTest, ResourceAnswersEveryQuery) {
    CVersionInfo info;
    ASSERT_TRUE(
        info.Load(TextBytes("# the program's own version\n"
                            "\\VarFileInfo\\Translation=0409 04b0\n"
                            "\\StringFileInfo\\040904b0\\ProductName=KRM-2468 FW-Updater\n"
                            "\\=2.3.4.5 1.0.4.0")));
    ExpectProgramResource(info);
}

// A carriage return left on a line would show up at the end of the product name.
TEST(CVersionInfoTest, CrlfLineEndsAreNotPartOfTheValues) {
    CVersionInfo info;
    ASSERT_TRUE(
        info.Load(TextBytes("# the program's own version\r\n"
                            "\\VarFileInfo\\Translation=0409 04b0\r\n"
                            "\\StringFileInfo\\040904b0\\ProductName=KRM-2468 FW-Updater\r\n"
                            "\\=2.3.4.5 1.0.4.0\r\n")));
    ExpectProgramResource(info);
}

TEST(CVersionInfoTest, MissingEntriesFailAndLeaveTheOutputsAlone) {
    CVersionInfo info;
    // One good entry under another language block is enough for Load to succeed, so each failure
    // below comes from the query and not from an empty object.
    ASSERT_TRUE(info.Load(TextBytes("\\StringFileInfo\\041104b0\\ProductName=x\n")));
    uint16_t language = 7;
    uint16_t codePage = 8;
    EXPECT_FALSE(info.QueryTranslation(&language, &codePage));
    EXPECT_EQ(language, 7);
    EXPECT_EQ(codePage, 8);
    CVersionInfo::FixedVersion fixed{1, 2, 3, 4};
    EXPECT_FALSE(info.QueryFixed(&fixed));
    EXPECT_EQ(fixed.productVersionMS, 3u);
    std::u16string name = u"kept";
    // Paths match whole and by exact case. The list tries another language block, a lower-case
    // name, a name one letter short, a trailing backslash, two paths this resource does not hold
    // and an empty path.
    for (const std::string_view path :
         {kProductNamePath, std::string_view("\\StringFileInfo\\041104b0\\productname"),
          std::string_view("\\StringFileInfo\\041104b0\\ProductNam"),
          std::string_view("\\StringFileInfo\\041104b0\\ProductName\\"), std::string_view("\\"),
          std::string_view("\\VarFileInfo\\Translation"), std::string_view()}) {
        EXPECT_FALSE(info.QueryString(path, &name)) << path;
    }
    EXPECT_EQ(name, u"kept");
}

struct FixedCase {
    const char* value;
    bool good;
    CVersionInfo::FixedVersion expected;
};

TEST(CVersionInfoTest, FixedEntryIsTwoVersionsOfFourSixteenBitParts) {
    // Each part is decimal, at most 65535, and may carry leading zeros; the value is exactly four
    // parts, one space and four more parts. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits,
    // so the range check cannot rely on a number that has already wrapped.
    const FixedCase cases[] = {
        {"1.0.4.0 1.0.4.0", true, {0x00010000, 0x00040000, 0x00010000, 0x00040000}},
        {"65535.65535.65535.65535 0.0.0.0", true, {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}},
        {"01.002.0003.00004 7.8.9.10", true, {0x00010002, 0x00030004, 0x00070008, 0x0009000A}},
        {"65536.0.0.0 1.0.4.0", false, {}},
        {"1.0.4.0 1.0.4.65536", false, {}},
        {"4294967297.0.0.0 1.0.4.0", false, {}},
        {"99999999999999999999.0.0.0 1.0.4.0", false, {}},
        {"1.0.4 1.0.4.0", false, {}},
        {"1.0.4.0.1 1.0.4.0", false, {}},
        {"1.0.4.0 1.0.4.0.", false, {}},
        {"1.0.4.0", false, {}},
        {"1.0.4.0 1.0.4.0 1.0.4.0", false, {}},
        {"1.0.4.0  1.0.4.0", false, {}},
        {" 1.0.4.0 1.0.4.0", false, {}},
        {"1.0.4.0 1.0.4.0 ", false, {}},
        {"1..4.0 1.0.4.0", false, {}},
        {"-1.0.4.0 1.0.4.0", false, {}},
        {"+1.0.4.0 1.0.4.0", false, {}},
        {"0x1.0.4.0 1.0.4.0", false, {}},
        {"a.b.c.d 1.0.4.0", false, {}},
        {"1,0,4,0 1,0,4,0", false, {}},
        {"", false, {}},
    };
    for (const FixedCase& test : cases) {
        SCOPED_TRACE(test.value);
        CVersionInfo info;
        // A good entry beside the fixed one: a bad fixed entry costs only itself.
        ASSERT_TRUE(info.Load(TextBytes(std::string("\\=") + test.value + "\n\\A\\B=x\n")));
        CVersionInfo::FixedVersion fixed;
        ASSERT_EQ(info.QueryFixed(&fixed), test.good);
        if (test.good) {
            EXPECT_EQ(fixed.fileVersionMS, test.expected.fileVersionMS);
            EXPECT_EQ(fixed.fileVersionLS, test.expected.fileVersionLS);
            EXPECT_EQ(fixed.productVersionMS, test.expected.productVersionMS);
            EXPECT_EQ(fixed.productVersionLS, test.expected.productVersionLS);
        }
        // Without the second entry, Load itself reports whether the fixed entry was good. The text
        // has no final line feed, so the last line must count without one.
        EXPECT_EQ(info.Load(TextBytes(std::string("\\=") + test.value)), test.good)
            << "alone it is the only candidate";
    }
}

struct TranslationCase {
    const char* value;
    bool good;
    // Zero in the failing rows, because the outputs start at zero and a failed query must leave
    // them so.
    uint16_t language;
    uint16_t codePage;
};

TEST(CVersionInfoTest, TranslationIsPairsOfFourHexDigits) {
    // Every number takes exactly four hex digits in either case, with single spaces between. Only
    // the first pair is returned, but a later pair that is incomplete or malformed spoils the
    // whole entry. 0x09 and +409 are four characters long and would pass a lenient number parser,
    // so each character has to be a hex digit.
    const TranslationCase cases[] = {
        {"0409 04b0", true, 0x0409, 0x04B0},
        {"0411 03A4", true, 0x0411, 0x03A4},
        {"0411 03a4 0409 04b0", true, 0x0411, 0x03A4},
        {"ffff 0000", true, 0xFFFF, 0x0000},
        {"409 04b0", false, 0, 0},
        {"0409 4b0", false, 0, 0},
        {"04090 4b0", false, 0, 0},
        {"0409  04b0", false, 0, 0},
        {"0409 04b0 ", false, 0, 0},
        {" 0409 04b0", false, 0, 0},
        {"0409_04b0", false, 0, 0},
        {"0409", false, 0, 0},
        {"0409 04b0 0411", false, 0, 0},
        {"0409 04b0 0411 03a", false, 0, 0},
        {"0409 04b0 0411 03ag", false, 0, 0},
        {"0x09 04b0", false, 0, 0},
        {"+409 04b0", false, 0, 0},
        {"04g9 04b0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const TranslationCase& test : cases) {
        SCOPED_TRACE(test.value);
        CVersionInfo info;
        EXPECT_EQ(info.Load(TextBytes(std::string("\\VarFileInfo\\Translation=") + test.value)),
                  test.good);
        uint16_t language = 0;
        uint16_t codePage = 0;
        ASSERT_EQ(info.QueryTranslation(&language, &codePage), test.good);
        EXPECT_EQ(language, test.language);
        EXPECT_EQ(codePage, test.codePage);
    }
}

struct Utf8Case {
    const char* value;
    bool good;
    std::u16string expected;
};

TEST(CVersionInfoTest, ValuesAreStrictUtf8) {
    // Code points above U+FFFF come back as surrogate pairs: F0 9F 98 80 is U+1F600, less 0x10000
    // leaves 0xF600, whose upper ten bits give D83D and lower ten DE00. Refused are stray and cut
    // sequences, overlong forms such as C0 AF, encoded surrogates such as ED A0 80, and anything
    // above U+10FFFF. The row a=b shows that only the first equals sign ends the path. One literal
    // is split before its a, since the hex escape would otherwise swallow that letter.
    const Utf8Case cases[] = {
        {"", true, u""},
        {"KRM-2468 FW-Updater", true, u"KRM-2468 FW-Updater"},
        {"a=b", true, u"a=b"},
        {"caf\xc3\xa9", true, u"caf\u00e9"},
        {"\xe6\x9b\xb4\xe6\x96\xb0", true, u"\u66f4\u65b0"},
        {"\xef\xbf\xbf", true, u"\uffff"},
        {"\xf0\x9f\x98\x80", true, u"\xd83d\xde00"},
        {"\xf4\x8f\xbf\xbf", true, u"\xdbff\xdfff"},
        {"\xf1\x80\x80\x80", true, u"\xd8c0\xdc00"},
        {"\xff", false, u""},
        {"\x80", false, u""},
        {"ab\xc3", false, u""},
        {"\xe6\x9b", false, u""},
        {"\xe6\x9b"
         "a",
         false, u""},
        {"\xc0\xaf", false, u""},
        {"\xc1\xbf", false, u""},
        {"\xe0\x80\xaf", false, u""},
        {"\xf0\x8f\xbf\xbf", false, u""},
        {"\xed\xa0\x80", false, u""},
        {"\xed\xbf\xbf", false, u""},
        {"\xf4\x90\x80\x80", false, u""},
        {"\xf8\x88\x80\x80\x80", false, u""},
        {"\xf9\x80\x80\x80", false, u""},
        {"\xfe", false, u""},
    };
    for (const Utf8Case& test : cases) {
        SCOPED_TRACE(test.value);
        // Exactly as long as the resource, so a read past a cut sequence's end is out of bounds.
        const std::string text = std::string(kProductNamePath) + "=" + test.value;
        const std::vector<uint8_t> resource(text.begin(), text.end());
        CVersionInfo info;
        EXPECT_EQ(info.Load(resource), test.good);
        std::u16string value = u"kept";
        ASSERT_EQ(info.QueryString(kProductNamePath, &value), test.good);
        EXPECT_EQ(value, test.good ? test.expected : u"kept");
    }
}

TEST(CVersionInfoTest, NothingUsableIsRefused) {
    // Comments, lines without an equals sign, paths that do not begin with a backslash, and a text
    // whose three entries all have bad values leave nothing to load. The last row gives its
    // length, 1 + 2 + 7 + 1 + 7 = 18, because a string_view made from the literal alone would stop
    // at the leading zero byte.
    const std::string_view resources[] = {
        "",
        "\n\r\n\n",
        "# \\=1.0.4.0 1.0.4.0\n",
        "\\StringFileInfo\\040904b0\\ProductName\n",
        "StringFileInfo\\040904b0\\ProductName=x\n",
        " \\=1.0.4.0 1.0.4.0",
        "\\=1.0.4.0\n\\VarFileInfo\\Translation=0409\n\\A=\xff\n",
        std::string_view("\0\\=1.0.4.0 1.0.4.0", 18),
    };
    for (const std::string_view resource : resources) {
        CVersionInfo info;
        EXPECT_FALSE(info.Load(TextBytes(resource))) << resource;
    }
    CVersionInfo info;
    EXPECT_FALSE(info.Load({}));
}

TEST(CVersionInfoTest, LoadReplacesWhatWasLoaded) {
    CVersionInfo info;
    ASSERT_TRUE(
        info.Load(TextBytes("\\VarFileInfo\\Translation=0409 04b0\n"
                            "\\StringFileInfo\\040904b0\\ProductName=old\n"
                            "\\=1.0.4.0 1.0.4.0\n")));
    ASSERT_TRUE(info.Load(TextBytes("\\StringFileInfo\\041104b0\\ProductName=new\n")));
    uint16_t language = 0;
    uint16_t codePage = 0;
    CVersionInfo::FixedVersion fixed;
    std::u16string value;
    EXPECT_FALSE(info.QueryTranslation(&language, &codePage));
    EXPECT_FALSE(info.QueryFixed(&fixed));
    EXPECT_FALSE(info.QueryString(kProductNamePath, &value));
    ASSERT_TRUE(info.QueryString("\\StringFileInfo\\041104b0\\ProductName", &value));
    EXPECT_EQ(value, u"new");
    // A failed Load also drops the earlier contents; it does not fall back to them.
    EXPECT_FALSE(info.Load({}));
    EXPECT_FALSE(info.QueryString("\\StringFileInfo\\041104b0\\ProductName", &value));
}

TEST(CVersionInfoTest, FirstGoodEntryOfAPathCounts) {
    CVersionInfo info;
    ASSERT_TRUE(
        info.Load(TextBytes("\\=1.0.4.0\n"
                            "\\=3.1.4.1 5.9.2.6\n"
                            "\\=9.9.9.9 9.9.9.9\n"
                            "\\VarFileInfo\\Translation=0411\n"
                            "\\VarFileInfo\\Translation=0411 03a4\n"
                            "\\VarFileInfo\\Translation=0409 04b0\n"
                            "\\StringFileInfo\\040904b0\\ProductName=\xff\n"
                            "\\StringFileInfo\\040904b0\\ProductName=first\n"
                            "\\StringFileInfo\\040904b0\\ProductName=second\n")));
    CVersionInfo::FixedVersion fixed;
    ASSERT_TRUE(info.QueryFixed(&fixed));
    EXPECT_EQ(fixed.fileVersionMS, 0x00030001u);
    EXPECT_EQ(fixed.productVersionLS, 0x00020006u);
    uint16_t language = 0;
    uint16_t codePage = 0;
    ASSERT_TRUE(info.QueryTranslation(&language, &codePage));
    EXPECT_EQ(language, 0x0411);
    EXPECT_EQ(codePage, 0x03A4);
    std::u16string value;
    ASSERT_TRUE(info.QueryString(kProductNamePath, &value));
    EXPECT_EQ(value, u"first");
}

}  // namespace
}  // namespace krm
