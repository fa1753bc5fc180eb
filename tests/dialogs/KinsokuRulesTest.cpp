// The Japanese and Chinese line-break rules both faces lay static texts out by: where a line may
// start in the program's own texts, and where it must not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CKinsokuRules.h"

namespace krm::test {
namespace {

// The strings in both lists are looked up in the text rather than given as offsets, so a part has
// to be long enough for its first occurrence to be the intended place. The name becomes the suffix
// of the generated test's name, so googletest needs it unique and made of letters, digits or
// underscores.
struct BreakCase {
    const char* name;
    std::u16string text;
    // A line may start where each of these begins (first occurrence), and must not where each of
    // the others begins.
    std::vector<std::u16string> mayStart;
    // These cover places inside words and numbers as well as punctuation: a line must not begin
    // with 。 nor just after an opening 「, which is why 開始」 is listed here while 「開始」 is among the
    // allowed ones.
    std::vector<std::u16string> mayNotStart;
};

class KinsokuRulesTest : public ::testing::TestWithParam<BreakCase> {
  protected:
    // Turns the part into its offset in UTF-16 units and reads the flag LineStarts gives for that
    // unit. In the English text KRM is at 8, after a space, and 2468 at 12, after the hyphen. A
    // missing part records a failure of its own; without that, a mistyped entry of mayNotStart
    // would pass, since the result is false too. The short circuit keeps npos from being used as
    // an index.
    static bool StartsAt(const std::u16string& text, const std::u16string& part) {
        const size_t at = text.find(part);
        EXPECT_NE(at, std::u16string::npos) << "no such part";
        return at != std::u16string::npos && CKinsokuRules::LineStarts(text)[at];
    }
};

TEST_P(KinsokuRulesTest, LinesStartOnlyWhereTheRulesAllow) {
    const BreakCase& test = GetParam();
    for (const std::u16string& part : test.mayStart) {
        // The streamed number is the part's offset in the text, which tells the failing entry
        // apart from the others in the list.
        EXPECT_TRUE(StartsAt(test.text, part)) << test.text.find(part);
    }
    for (const std::u16string& part : test.mayNotStart) {
        EXPECT_FALSE(StartsAt(test.text, part)) << test.text.find(part);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KinsokuRulesTest,
    ::testing::Values(BreakCase{"JapaneseReady",
                                u"KRM-"
                                u"2468を使用している全てのアプリケーションを終了してから、「開始」"
                                u"ボタンを押してください。",
                                {u"全て", u"アプリケーション", u"終了", u"「開始」", u"ボタン"},
                                {u"ンを終了", u"ョン", u"い。", u"。", u"さい", u"開始」", u"」",
                                 u"2468", u"てか"}},
                      BreakCase{"JapaneseConnect",
                                u"USBポートにKRM-2468を接続してください。",
                                {u"KRM", u"接続"},
                                {u"SB", u"ートに", u"468", u"を接続", u"い。"}},
                      BreakCase{"ChineseReady",
                                u"关闭使用 KRM-2468 的所有应用程序后，按“开始”按钮。",
                                {u"使用", u"KRM", u"的所", u"按“", u"按钮"},
                                {u"，", u"。", u"开始”", u"始”", u"”按钮", u"2468 "}},
                      BreakCase{"ChineseWarning",
                                u"不要断开 KRM-2468 与 USB 端口的连接 !!!",
                                {u"断开", u"USB"},
                                {u"!!!", u"RM"}},
                      BreakCase{"EnglishOnlyAtSpaces",
                                u"Connect KRM-2468 to USB port.",
                                {u"KRM", u"to", u"port"},
                                {u"onnect", u"2468", u"."}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// HasCjk answers a separate question from LineStarts, which also gives an answer for purely
// English text, as EnglishOnlyAtSpaces shows. The second text mixes kanji and kana, the third is
// Han characters alone. An empty text yields no flags at all, so there is no element 0 to read.
TEST(KinsokuRulesAloneTest, TextWithoutChineseOrJapaneseIsLeftToTheSystem) {
    EXPECT_FALSE(CKinsokuRules::HasCjk(u"Connect KRM-2468 to USB port."));
    EXPECT_TRUE(CKinsokuRules::HasCjk(u"更新後のバージョン"));
    EXPECT_TRUE(CKinsokuRules::HasCjk(u"当前版本"));
    EXPECT_TRUE(CKinsokuRules::LineStarts(u"").empty());
}

}  // namespace
}  // namespace krm::test
