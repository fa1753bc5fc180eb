// krm2468-tool doctor: each preflight check in words or as JSON, exit 1 when one blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/EmulatedHidBus.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/LockHolderProcess.h"

namespace krm::test {
namespace {

// The order matters: the tests pair each id with the check at the same index, take index 4 for
// update-lock, and take 0 to 3 for the checks that do not apply to the emulated device.
const std::vector<std::string> kIds = {"access-normal", "access-update", "holders",
                                       "usb-path",      "update-lock",   "power"};

class DoctorTest : public ::testing::Test {
  protected:
    std::string Emulate() const { return "--emulate=port=" + port_; }

    // The process id gives each run a port of its own, so a lock held in one run cannot block the
    // doctor of another.
    const std::string port_ = "cli-doctor-" + std::to_string(getpid());
};

TEST_F(DoctorTest, JsonHasEveryCheckWithItsVerdictAndTheEmulatedDeviceSkipsTheNodesChecks) {
    const ToolCall call = ToolCall::Run({Emulate(), "--json", "doctor"});
    EXPECT_EQ(call.exitCode, 0) << call.out << call.err;
    const nlohmann::json json = call.LastJson();
    ASSERT_TRUE(json.contains("checks")) << call.out;
    ASSERT_EQ(json["checks"].size(), kIds.size()) << call.out;
    // The size is asserted first because indexing a const json array past its end is undefined.
    for (size_t i = 0; i < kIds.size(); ++i) {
        const nlohmann::json& check = json["checks"][i];
        EXPECT_EQ(check["id"], kIds[i]);
        for (const char* field : {"verdict", "found", "fix"}) {
            EXPECT_TRUE(check[field].is_string()) << kIds[i] << " " << field;
        }
        EXPECT_TRUE(check["facts"].is_object()) << kIds[i];
        // For the power check this is the one demand on the verdict's value: it may be anything
        // that does not block.
        EXPECT_NE(check["verdict"], "blocking") << kIds[i];
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(json["checks"][i]["verdict"], "unknown") << kIds[i];
        EXPECT_EQ(json["checks"][i]["found"], "not applicable on the emulated device") << kIds[i];
    }
    EXPECT_EQ(json["checks"][4]["verdict"], "ok");
    EXPECT_EQ(json["blocking"], false);
}

TEST_F(DoctorTest, AnotherProgramUpdatingTheDeviceBlocksWithTheFixAndExitsOne) {
    // The lock is taken on the place named after the port that Emulate() passes, so the tool meets
    // it there.
    LockHolderProcess other(EmulatedHidBus::NamedPlace(port_));
    ASSERT_TRUE(other.Holds()) << other.Answer();

    const ToolCall words = ToolCall::Run({Emulate(), "doctor"});
    EXPECT_EQ(words.exitCode, 1);
    EXPECT_NE(words.out.find("[blocking] update-lock: another program is updating this KRM-2468\n"
                             "    Wait until it has finished, then start again.\n"),
              std::string::npos)
        << words.out;
    EXPECT_NE(words.out.find("An update would fail now"), std::string::npos) << words.out;

    const ToolCall json = ToolCall::Run({Emulate(), "--json", "doctor"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.LastJson()["checks"][4]["verdict"], "blocking") << json.out;
    EXPECT_EQ(json.LastJson()["blocking"], true);

    // The same call passing once the lock is gone ties the earlier exit code 1 to the lock alone.
    other.Release();
    EXPECT_EQ(ToolCall::Run({Emulate(), "doctor"}).exitCode, 0);
}

TEST_F(DoctorTest, TakesNoArguments) {
    // Exit code 2 keeps a wrong call apart from a blocking check, which gives 1.
    const ToolCall call = ToolCall::Run({Emulate(), "doctor", "now"});
    EXPECT_EQ(call.exitCode, 2);
    EXPECT_EQ(call.out, "");
}

}  // namespace
}  // namespace krm::test
