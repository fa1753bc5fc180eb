#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/cli/ToolCall.h"
#include "tests/support/MatrixPackage.h"
#include "tests/support/TemporaryPackage.h"

namespace krm::test {
namespace {

namespace fs = std::filesystem;

// The three recorded sessions of tests/cli/replay/ (README.md there says how they were made):
// each replays through the tool's real update to the result it was recorded with.
struct Recording {
    const char* name;
    const char* settings;  // of the emulated device the recording was made on
    int exitCode;
};

constexpr Recording kRecordings[] = {
    {"whole-update", "restart-ms=200", 0},
    {"refused-block", "restart-ms=200,nak=0x0901@2+", 1},
    {"unplug-in-transfer", "restart-ms=200,unplug=block:1", 1},
};

fs::path FixturePath(const Recording& recording) {
    return fs::path(KRM_REPLAY_FIXTURES) / (std::string(recording.name) + ".json");
}

nlohmann::json ReadJson(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

class ReplayTest : public testing::TestWithParam<Recording> {
  protected:
    // With KRM_REPLAY_RECORD=1 the recording is made again first, from the emulated device.
    void RecordWhenAsked(const Recording& recording) {
        const char* record = std::getenv("KRM_REPLAY_RECORD");
        if (record == nullptr || std::string(record) != "1") {
            return;
        }
        const ToolCall call = ToolCall::Run(
            {std::string("--emulate=speedup=50,") + recording.settings, "--json", "update", "--yes",
             "--package", package_.String(), "--report", FixturePath(recording).string()});
        ASSERT_EQ(call.exitCode, recording.exitCode) << call.err;
    }

    ToolCall Replay(const Recording& recording, const std::string& package) {
        std::vector<std::string> args = {
            "--emulate=speedup=50,replay=" + FixturePath(recording).string(), "--json", "update",
            "--yes"};
        if (!package.empty()) {
            args.insert(args.end(), {"--package", package});
        }
        return ToolCall::Run(args);
    }

    const TemporaryPackage package_{std::string("replay-") + GetParam().name, MatrixPackage()};
};

TEST_P(ReplayTest, EndsAsTheRecordedUpdateEnded) {
    const Recording& recording = GetParam();
    RecordWhenAsked(recording);
    const nlohmann::json recorded = ReadJson(FixturePath(recording));
    ASSERT_TRUE(recorded.is_object()) << FixturePath(recording);

    const ToolCall call = Replay(recording, package_.String());
    EXPECT_EQ(call.exitCode, recording.exitCode) << call.err;
    EXPECT_EQ(call.LastJson()["status"], recorded["update"]["status"]) << call.out << call.err;
    EXPECT_EQ(call.err.find("replay stopped"), std::string::npos) << call.err;
}

INSTANTIATE_TEST_SUITE_P(Recordings, ReplayTest, testing::ValuesIn(kRecordings),
                         [](const testing::TestParamInfo<Recording>& param) {
                             std::string name = param.param.name;
                             std::erase(name, '-');
                             return name;
                         });

// Another package than the recorded one: the replay names the first request that differs, the
// trace line it was held against and the first byte that differs, and the update fails.
TEST(ReplayDivergenceTest, NamesTheFirstDifference) {
    const ToolCall call =
        ToolCall::Run({"--emulate=speedup=50,replay=" + FixturePath(kRecordings[0]).string(),
                       "--json", "update", "--yes"});
    EXPECT_EQ(call.exitCode, 1) << call.err;
    EXPECT_NE(call.err.find("krm2468-tool: replay stopped: request "), std::string::npos)
        << call.err;
    EXPECT_NE(call.err.find(" differs from trace line "), std::string::npos) << call.err;
    EXPECT_NE(call.err.find(": first difference at byte "), std::string::npos) << call.err;
    EXPECT_NE(call.err.find(", expected 0x"), std::string::npos) << call.err;
}

// A file that is no report is refused before anything starts.
TEST(ReplayDivergenceTest, RefusesAFileThatIsNoReport) {
    const fs::path file =
        fs::temp_directory_path() / ("krm-replay-bad-" + std::to_string(getpid()));
    std::ofstream(file)
        << R"({"trace": {"lines": [{"ms": 0, "line": "+ 4021"}, {"ms": 1, "line": "> 80"}]}})";
    const ToolCall call = ToolCall::Run({"--emulate=replay=" + file.string(), "versions"});
    fs::remove(file);
    EXPECT_EQ(call.exitCode, 2) << call.err;
    EXPECT_NE(call.err.find("trace line 2: wants 64 bytes"), std::string::npos) << call.err;
}

}  // namespace
}  // namespace krm::test
