// The window's texts in UTF-8: what the string tables and the licence bring in, and the place
// markers the texts carry.
#include <gtest/gtest.h>

#include "ui/Utf8Text.h"

namespace krm::test {
namespace {

TEST(Utf8TextTest, OnlyWellFormedUtf8IsValid) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"KRM-2468", true},
        {"\xE6\x9B\xB4\xE6\x96\xB0", true},  // 更新
        {"\xF0\x9F\x98\x80", true},          // U+1F600
        {"\xC0\xAF", false},                 // overlong '/'
        {"\xED\xA0\x80", false},             // a surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xE6\x9B", false},                 // cut short
        {"\x80", false},                     // a stray continuation byte
    };
    for (const auto& tested : cases) {
        EXPECT_EQ(Utf8Text::IsValid(tested.text), tested.valid) << tested.text;
    }
}

TEST(Utf8TextTest, Utf16PairsJoinAndLoneSurrogatesAreReplaced) {
    EXPECT_EQ(Utf8Text::FromUtf16(u"A\u00E9\u66F4"), "A\xC3\xA9\xE6\x9B\xB4");
    EXPECT_EQ(Utf8Text::FromUtf16(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8Text::FromUtf16(std::u16string{0xD83D, u'A'}),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(Utf8Text::ToWide("3.12\xE6\x9B\xB4"), L"3.12\u66F4");
}

TEST(Utf8TextTest, MarkersTakeTheirArgumentsInTurn) {
    EXPECT_EQ(Utf8Text::Fill("%1 reads %2 after %3 was written.", {"UAMC", "3.12", "3.13"}),
              "UAMC reads 3.12 after 3.13 was written.");
    EXPECT_EQ(Utf8Text::Fill("%2、%1", {"a", "b"}), "b、a");
    EXPECT_EQ(Utf8Text::Fill("%1 % left, %3", {"12"}), "12 % left, %3");
    EXPECT_EQ(Utf8Text::Trimmed("FQI "), "FQI");
}

}  // namespace
}  // namespace krm::test
