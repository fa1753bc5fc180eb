// The carried package cut inside FWUP, as an interrupted download leaves it: the UAMC in front of
// the cut is whole and sound, but neither update nor inspect takes a part of a package.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "firmware/ComponentKind.h"
#include "resources/CarriedPackage.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/SessionQueueTest.h"

namespace krm::test {
namespace {

// Falls inside the second component: UAMC ends at 2740312, which leaves 2900000 - 2740312 = 159688
// of FWUP's 290336 bytes. Moving the cut changes the available length spelled out in kUnplaced.
constexpr size_t kCut = 2'900'000;
constexpr const char* kUnplaced =
    "component FWUP at offset 2740312, declared length 290336, available length 159688: "
    "cut short";

class CutPackageTest : public SessionQueueTest {
  protected:
    static constexpr uint32_t kSpeedup = 10;

    CutPackageTest() : SessionQueueTest(kSpeedup) {}

    // The tool itself exports the package before the cut. If the export fails, the ASSERT ends
    // SetUp and GoogleTest skips the test body, but TearDown still runs; removing a file that is
    // not there is no error.
    void SetUp() override {
        SessionQueueTest::SetUp();
        ASSERT_EQ(ToolCall::Run({"export-carried", path_}).exitCode, 0);
        std::filesystem::resize_file(path_, kCut);
    }
    void TearDown() override {
        std::filesystem::remove(path_);
        SessionQueueTest::TearDown();
    }

    const std::string path_ = ::testing::TempDir() + "cut-package.bin";
};

TEST_F(CutPackageTest, UpdateRefusesItAndSendsNothing) {
    const ToolCall call = ToolCall::Run(
        {"--emulate=restart-ms=100", "--json", "--trace", "update", "--package", path_, "--yes"});
    EXPECT_EQ(call.exitCode, 1) << call.out;
    const nlohmann::json document = call.LastJson();
    // Each default given to value() is one the check rejects, so a missing key fails just like a
    // wrong value: 0 is not -9, true is not false and null is not an empty array.
    EXPECT_EQ(document.value("status", 0), -9) << call.out;
    EXPECT_EQ(document.value("phase", ""), "package") << call.out;
    EXPECT_FALSE(document.value("updated", true)) << call.out;
    EXPECT_EQ(document.value("written", nlohmann::json()), nlohmann::json::array()) << call.out;
    EXPECT_NE(call.err.find(kUnplaced), std::string::npos) << call.err;
    EXPECT_TRUE(call.Trace().Requests().empty()) << call.err;
}

// One emulated device on the system's bus outlives the tool calls, so a later call reads what
// the refused one left on it.
TEST_F(CutPackageTest, TheDeviceKeepsItsVersions) {
    EmulatedDeviceRig rig("restart-ms=100");
    ASSERT_TRUE(rig.Configured());
    const ToolCall update = ToolCall::Run({"update", "--package", path_, "--yes"});
    // Messages left by the update are handled before the next call starts.
    DrainMessages();
    // Each call hands the system's bus back when it ends.
    rig.Install();
    const ToolCall versions = ToolCall::Run({"--json", "versions"});

    EXPECT_EQ(update.exitCode, 1) << update.out;
    EXPECT_EQ(update.out.find("Firmware has been updated."), std::string::npos) << update.out;
    ASSERT_EQ(versions.exitCode, 0) << versions.err;
    const nlohmann::json texts = versions.LastJson()["versions"];
    // The whole UAMC in the cut file is version 3.13, so 3.12 here shows that not even the sound
    // component was written. The kinds index the array, and size_t selects the lookup by position.
    EXPECT_EQ(texts[size_t{kKindUamc}], "3.12") << versions.out;
    EXPECT_EQ(texts[size_t{kKindFwup}], "3.12") << versions.out;
}

TEST_F(CutPackageTest, InspectListsTheUamcAndNamesTheUnplacedBytes) {
    const ToolCall text = ToolCall::Run({"inspect", path_});
    EXPECT_EQ(text.exitCode, 1) << text.out;
    // UAMC is listed because it was placed before the tool came to the cut, although the package
    // as a whole is refused and the exit code is 1.
    EXPECT_NE(text.out.find("1     UAMC  0         2740312   3.13"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(std::string("Refused, cannot place ") + kUnplaced), std::string::npos)
        << text.out;

    const ToolCall json = ToolCall::Run({"--json", "inspect", path_});
    EXPECT_EQ(json.exitCode, 1) << json.out;
    const nlohmann::json document = json.LastJson();
    EXPECT_FALSE(document["split"].get<bool>());
    ASSERT_EQ(document["components"].size(), 1u) << json.out;
    EXPECT_EQ(document["components"][0]["tag"], "UAMC");
    EXPECT_EQ(document["components"][0]["length"], kCarriedUamcSize);
    // A list of pairs that each start with a string becomes a JSON object, so this compares every
    // key at once and an additional one would fail. The check result is null because a component
    // cut short is refused for its length, without a result from the integrity check.
    EXPECT_EQ(document["refused"], nlohmann::json({{"offset", kCarriedUamcSize},
                                                   {"tag", "FWUP"},
                                                   {"declared", kCarriedFwupSize},
                                                   {"available", kCut - kCarriedUamcSize},
                                                   {"reason", "cut short"},
                                                   {"check", nullptr}}))
        << json.out;
}

}  // namespace
}  // namespace krm::test
