/*
 * Checks the advice given to a user who may not open the device. The AccessFix tests print it
 * against two temporary rule directories, with and without the rule file in them. The tool tests
 * run whole commands on an emulated device that denies access and look at the exit code, the
 * output and the JSON. They search for the reload command, which both wordings contain, so they
 * pass whether or not the machine has the rule.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/AccessFix.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/SessionQueueTest.h"

namespace krm::test {
namespace {

constexpr char kReload[] = "sudo udevadm trigger --subsystem-match=hidraw\n";
// Serves both as the text expected in the printed rule and as the content of the installed file.
constexpr char kRuleLine[] = "ATTRS{idProduct}==\"4021|4022|4026\", TAG+=\"uaccess\"\n";

bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class AccessFixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            std::filesystem::temp_directory_path() /
            ("krm-access-fix-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(root_ / "etc");
        std::filesystem::create_directories(root_ / "lib");
    }
    // The seed, and so the path, is the same for all tests in one pass; a rule file left behind
    // would be found by the next test.
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Builds a new AccessFix on each call, after the test has put its files in place.
    std::string Printed() const {
        std::ostringstream out;
        AccessFix({root_ / "etc", root_ / "lib"}).Print(out);
        return out.str();
    }

    std::filesystem::path root_;
};

TEST_F(AccessFixTest, WithoutTheRuleGivesTheCommandsThatInstallIt) {
    const std::string text = Printed();
    // The quotes around EOF keep the shell from expanding anything inside the rule.
    EXPECT_TRUE(Contains(text, "sudo tee /etc/udev/rules.d/70-krm2468.rules >/dev/null <<'EOF'\n"))
        << text;
    EXPECT_TRUE(Contains(text, kRuleLine)) << text;
    // The here-document ends on a line of its own, before the reload.
    EXPECT_TRUE(
        Contains(text, "\nEOF\nsudo udevadm control --reload-rules\n" + std::string(kReload)))
        << text;
}

TEST_F(AccessFixTest, WithTheRuleInstalledNamesItAndHowToApplyIt) {
    // Placed in the second directory, so the search must go past the empty first one.
    const std::filesystem::path rule = root_ / "lib" / "70-krm2468.rules";
    // The temporary stream closes at the end of this statement, so the rule is on disk before
    // Printed looks for it.
    std::ofstream(rule) << kRuleLine;
    const std::string text = Printed();
    EXPECT_TRUE(Contains(text, "The udev rule " + rule.string() + " is installed")) << text;
    EXPECT_TRUE(Contains(text, "\nnot to remote (SSH) sessions")) << text;
    EXPECT_TRUE(Contains(text, kReload)) << text;
    EXPECT_FALSE(Contains(text, "sudo tee")) << text;
}

TEST_F(AccessFixTest, ADirectoryOfThatNameIsNotTheRule) {
    // The name exists here, so a check for existence alone would wrongly count the rule as
    // installed.
    std::filesystem::create_directories(root_ / "etc" / "70-krm2468.rules");
    EXPECT_TRUE(Contains(Printed(), "sudo tee")) << Printed();
}

// Whether the rule is installed on this machine decides the wording; the reload is in both.
class DeniedToolTest : public SessionQueueTest {
  protected:
    static constexpr uint32_t kSpeedup = 50;

    DeniedToolTest() : SessionQueueTest(kSpeedup) {}
};

TEST_F(DeniedToolTest, ListMarksTheDeviceAndNamesTheFix) {
    // Listing a device that cannot be opened still counts as success, unlike the commands tested
    // below.
    const ToolCall denied = ToolCall::Run({"--emulate=access=denied", "list"});
    EXPECT_EQ(denied.exitCode, 0) << denied.err;
    EXPECT_TRUE(Contains(denied.out, "normal mode (1)  not accessible to this user\n"))
        << denied.out;
    EXPECT_TRUE(Contains(denied.out, kReload)) << denied.out;

    const ToolCall json = ToolCall::Run({"--emulate=access=denied", "--json", "list"});
    // An assertion rather than an expectation, because the next line indexes the first device.
    ASSERT_EQ(json.LastJson()["devices"].size(), 1u) << json.out;
    EXPECT_EQ(json.LastJson()["devices"][0]["accessible"], false);

    // The counterpart: with access granted, the advice must not appear.
    const ToolCall granted = ToolCall::Run({"--emulate", "list"});
    EXPECT_FALSE(Contains(granted.out, "udevadm")) << granted.out;
}

struct DeniedCase {
    const char* name;
    std::vector<std::string> args;
    std::string said;  // the line on standard error before the fix
};

class DeniedCommandTest : public DeniedToolTest,
                          public ::testing::WithParamInterface<DeniedCase> {};

TEST_P(DeniedCommandTest, FailsSayingWhyAndNamesTheFix) {
    const DeniedCase& c = GetParam();
    const ToolCall call = ToolCall::Run(c.args);
    EXPECT_EQ(call.exitCode, 1) << call.err;
    // The prefix and the line break pin the end of the message, so extra words after it fail the
    // test.
    EXPECT_TRUE(Contains(call.err, "krm2468-tool: " + c.said + "\n")) << call.err;
    EXPECT_TRUE(Contains(call.err, kReload)) << call.err;
    // A denied device must not be reported as an absent one.
    EXPECT_FALSE(Contains(call.err, "no KRM-2468")) << call.err;
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, DeniedCommandTest,
    ::testing::Values(
        DeniedCase{"Versions", {"--emulate=access=denied", "versions"}, AccessFix::kDenied},
        DeniedCase{"Update", {"--emulate=access=denied", "update", "--yes"}, AccessFix::kDenied},
        // The commonest failure: a rule that covers the normal identity only.
        DeniedCase{"UpdateModeOnly",
                   {"--emulate=access=normal-only", "update", "--yes"},
                   AccessFix::kUpdateModeDenied}),
    [](const auto& param) { return std::string(param.param.name); });

// A device that fails in update mode for another reason is not blamed on permissions.
TEST_F(DeniedToolTest, AnotherFailureInUpdateModeNamesNoRule) {
    const ToolCall call = ToolCall::Run({"--emulate=no-update-mode=1", "update", "--yes"});
    EXPECT_EQ(call.exitCode, 1) << call.err;
    EXPECT_TRUE(Contains(call.err, "Failed to update firmware.")) << call.err;
    // Both wordings of the advice contain this word, so its absence rules out either.
    EXPECT_FALSE(Contains(call.err, "udev")) << call.err;
}

}  // namespace
}  // namespace krm::test
