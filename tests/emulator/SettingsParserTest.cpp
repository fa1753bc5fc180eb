/*
 * Checks how CModelSettingsParser turns a comma-separated list of key=value items into
 * ModelSettings. Good texts go through Parsed, which starts from default settings, so a test sees
 * both what an item changes and what it leaves alone. Malformed items are parsed directly, because
 * there the returned false and the error text are what counts. The parameterised suites hold one
 * item per case for fault rules, unplug points and refusals.
 */
#include <gtest/gtest.h>

#include "emulator/CModelSettingsParser.h"

namespace krm {
namespace {

// Uses EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that returns a
// value. On a refusal the test fails with the parser's own message and goes on with whatever the
// settings hold.
ModelSettings Parsed(std::string_view text) {
    ModelSettings settings;
    std::string error;
    EXPECT_TRUE(CModelSettingsParser::Parse(text, &settings, &error)) << error;
    return settings;
}

TEST(SettingsParser, EmptyTextKeepsTheDefaults) {
    const ModelSettings defaults;
    const ModelSettings settings = Parsed("");
    EXPECT_EQ(settings.mode, defaults.mode);
    EXPECT_EQ(settings.normalProductId, defaults.normalProductId);
    EXPECT_EQ(settings.versions, defaults.versions);
    EXPECT_EQ(settings.timing.finishMs, defaults.timing.finishMs);
    EXPECT_TRUE(settings.faults.answerFaults.empty());
}

TEST(SettingsParser, ReadsModeProductAndVersions) {
    // The space after the first comma is part of the test: it must be skipped. The item "version"
    // fills the four dotted entries, then "uamc" replaces entry 1 and "agpf" sets entry 4, which
    // "version" leaves to its own item.
    const ModelSettings settings =
        Parsed("mode=update, product=0x4026,version=3.12,uamc=3.13,agpf=07,versions-in-update=1");
    EXPECT_EQ(settings.mode, ModelMode::Update);
    EXPECT_EQ(settings.normalProductId, 0x4026);
    EXPECT_EQ(settings.versions,
              (std::array<std::string, 5>{"3.12", "3.13", "3.12", "3.12", "07"}));
    EXPECT_TRUE(settings.versionsInUpdateMode);
    // An empty version is a legal value, unlike an empty number such as "restart-ms=", which is
    // refused below.
    EXPECT_EQ(Parsed("fqi=").versions[3], "");
}

TEST(SettingsParser, ReadsTiming) {
    // As with versions, the general item comes first and the specific one overrides it:
    // finish-ms=100 fills all five entries, then finish-uamc-ms=9000 replaces entry 1. Numbers may
    // be decimal or hex, so 0x10 gives 16.
    const ModelSettings settings = Parsed(
        "report-ms=1,restart-ms=2500,finish-ms=100,finish-uamc-ms=9000,step-ms=7,"
        "ramp-unplug-ms=0x10");
    EXPECT_EQ(settings.timing.reportMs, 1u);
    EXPECT_EQ(settings.timing.restartMs, 2500u);
    EXPECT_EQ(settings.timing.finishMs, (std::array<uint32_t, 5>{100, 9000, 100, 100, 100}));
    EXPECT_EQ(settings.timing.stepMs, 7u);
    EXPECT_EQ(settings.timing.rampUnplugMs, 16u);
}

// One fault item and the rule it must produce. The number after "=" is the rule's second field,
// the one after "@" its third and the one after "*" its fourth; both of the latter are 1 when left
// out. A trailing "+" stores 0 in the fourth, so "bad-kind=6@1+" gives 6, 1, 0.
struct RuleCase {
    std::string text;
    ModelAnswerFaultRule rule;
};

class FaultRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(FaultRuleTest, ReadsTheRule) {
    const ModelSettings settings = Parsed(GetParam().text);
    ASSERT_EQ(settings.faults.answerFaults.size(), 1u);
    EXPECT_EQ(settings.faults.answerFaults[0], GetParam().rule);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FaultRuleTest,
    testing::Values(RuleCase{"nak=0x0901", {ModelAnswerFault::Nak, 0x0901, 1, 1}},
                    RuleCase{"drop=1@3", {ModelAnswerFault::Drop, 1, 3, 1}},
                    RuleCase{"bad-length=0x0006@2*4", {ModelAnswerFault::BadLength, 6, 2, 4}},
                    RuleCase{"bad-kind=6@1+", {ModelAnswerFault::BadKind, 6, 1, 0}},
                    RuleCase{"bad-opcode=0x0903@5", {ModelAnswerFault::BadOpcode, 0x0903, 5, 1}}));

TEST(SettingsParser, ReadsTheOtherFaults) {
    // Answer faults add up, so two nak items give two rules, while the other faults each set a
    // single value.
    const ModelSettings settings = Parsed(
        "nak=1,nak=2@2,last-block-result=3,unplug=block:7,no-update-mode=yes,versions-fail=true,"
        "keep-old=1,stall=block:4");
    EXPECT_EQ(settings.faults.answerFaults.size(), 2u);
    EXPECT_EQ(settings.faults.lastBlockResult, 3);
    EXPECT_EQ(settings.faults.unplugAt, ModelUnplugPoint::AtBlock);
    EXPECT_EQ(settings.faults.unplugBlock, 7u);
    EXPECT_TRUE(settings.faults.neverReturnInUpdateMode);
    EXPECT_TRUE(settings.faults.versionsFail);
    EXPECT_TRUE(settings.faults.keepOld);
    EXPECT_EQ(settings.faults.stallBlock, 4u);
    // A later "none" clears an earlier stall, so the value is absent again rather than block 0.
    EXPECT_EQ(Parsed("stall=block:4,stall=none").faults.stallBlock, std::nullopt);
    EXPECT_EQ(Parsed("").faults.stallBlock, std::nullopt);
}

TEST(SettingsParser, ReadsTheHostAccess) {
    EXPECT_EQ(Parsed("").hostAccess, ModelHostAccess::Granted);
    EXPECT_EQ(Parsed("access=denied").hostAccess, ModelHostAccess::Denied);
    EXPECT_EQ(Parsed("access=normal-only").hostAccess, ModelHostAccess::NormalModeOnly);
    // When a key is repeated, the last item wins.
    EXPECT_EQ(Parsed("access=denied,access=granted").hostAccess, ModelHostAccess::Granted);
}

TEST(SettingsParser, ReadsTheBusPort) {
    EXPECT_EQ(Parsed("").busPort, "");
    EXPECT_EQ(Parsed("port=bench-2").busPort, "bench-2");
    EXPECT_EQ(Parsed("port=a.b_C-9").busPort, "a.b_C-9");
    // The longest port name accepted is 32 characters; the malformed cases below include one of
    // 33.
    EXPECT_EQ(Parsed("port=" + std::string(32, 'p')).busPort, std::string(32, 'p'));
}

struct PointCase {
    std::string text;
    ModelUnplugPoint point;
};

class UnplugPointTest : public testing::TestWithParam<PointCase> {};

TEST_P(UnplugPointTest, ReadsThePoint) {
    EXPECT_EQ(Parsed("unplug=" + GetParam().text).faults.unplugAt, GetParam().point);
}

INSTANTIATE_TEST_SUITE_P(Points, UnplugPointTest,
                         testing::Values(PointCase{"none", ModelUnplugPoint::None},
                                         PointCase{"before-restart",
                                                   ModelUnplugPoint::BeforeRestart},
                                         PointCase{"restart", ModelUnplugPoint::DuringRestart},
                                         PointCase{"ramp", ModelUnplugPoint::DuringRamp},
                                         PointCase{"block:0", ModelUnplugPoint::AtBlock},
                                         PointCase{"finish", ModelUnplugPoint::DuringFinish}));

class MalformedSettingsTest : public testing::TestWithParam<std::string> {};

// The good item in front puts the bad one second, so the message must quote the failing item
// itself.
TEST_P(MalformedSettingsTest, IsRejectedWithTheItemNamed) {
    ModelSettings settings;
    std::string error;
    EXPECT_FALSE(CModelSettingsParser::Parse("report-ms=1," + GetParam(), &settings, &error));
    EXPECT_NE(error.find(GetParam()), std::string::npos) << error;
}

// Several values sit just past a limit: 0x10000 needs 17 bits, 256 does not fit a byte and
// 4294967296 is 2 to the power 32. Others have trailing characters, a missing value, a zero where
// counting starts at 1, or both "+" and "*", which exclude each other.
INSTANTIATE_TEST_SUITE_P(
    Items, MalformedSettingsTest,
    testing::Values("colour=red", "mode", "mode=fast", "product=0x4022", "product=16417x",
                    "report-ms=-1", "restart-ms=", "finish-tipa-ms=1.5", "finish-xyz-ms=3",
                    "uamc=12345678901234567", "nak=0x10000", "nak=1@0", "drop=1@2*0",
                    "bad-kind=1@2+*3", "bad-length=x", "last-block-result=256",
                    "unplug=block:", "unplug=later", "stall=block:", "stall=finish",
                    "stall=0x0901@2", "versions-fail=maybe", "keep-old=2", "restart-ms=4294967296",
                    "access=", "access=update-only", "port=", "port=a/b", "port=..\\x", "port=a b",
                    "port=" + std::string(33, 'p')));

// The error argument may be left out; a refusal must then still return false and leave the mode at
// its default.
TEST(SettingsParser, ErrorWithoutAPlaceForIt) {
    ModelSettings settings;
    EXPECT_FALSE(CModelSettingsParser::Parse("mode=sideways", &settings));
    EXPECT_EQ(settings.mode, ModelMode::Normal);
}

}  // namespace
}  // namespace krm
