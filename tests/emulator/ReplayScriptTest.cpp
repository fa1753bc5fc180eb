/*
 * Checks that a recorded trace can stand in for the device. Load turns timed text lines into a
 * script, Opening returns what happened before the first host request, and OnHostReport compares
 * each host report with the recording and hands back the device actions that followed it. The
 * tests cover a matching run, the wording of divergences, limited reordering and recordings that
 * Load refuses. Matching is stateful, so the order of OnHostReport calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/CReplayScript.h"

namespace krm {
namespace {

// Builds one trace line: a direction sign, two chosen bytes in hex and zeros for the rest of the
// report. '>' marks host to device and '<' device to host.
std::string Line(char direction, uint8_t first, uint8_t second) {
    char head[16];
    std::snprintf(head, sizeof head, "%c %02x %02x", direction, first, second);
    std::string line = head;
    // Starts at 2 because the head already holds the first two bytes.
    for (size_t i = 2; i < kTraceReportLength; ++i) {
        line += " 00";
    }
    return line;
}

std::vector<uint8_t> HostReport(uint8_t first, uint8_t second) {
    // A host report is one byte longer than a traced one: index 0 stays zero and the traced bytes
    // start at index 1. Reports in the released actions have no such extra byte.
    std::vector<uint8_t> report(kTraceReportLength + 1, 0);
    report[1] = first;
    report[2] = second;
    return report;
}

// Opened in normal mode; a request and its answer; a restart request answered, the device gone
// and back in update mode 900 ms later; one more request answered twice.
std::vector<CReplayScript::RecordedLine> Recording() {
    return {{0, "+ 4021"},
            {10, Line('>', 0x80, 0x01)},
            {11, Line('<', 0x83, 0x01)},
            {20, Line('>', 0x80, 0x02)},
            {21, Line('<', 0x83, 0x02)},
            {100, "-"},
            {1000, "+ 4022"},
            {1010, Line('>', 0x80, 0x03)},
            {1011, Line('<', 0x83, 0x03)},
            {1012, Line('<', 0x90, 0x00)}};
}

TEST(ReplayScriptTest, ReleasesWhatTheDeviceDidAfterEachMatchedRequest) {
    std::string error;
    std::optional<CReplayScript> script = CReplayScript::Load(Recording(), &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->RecordedRequests(), 3u);

    const std::vector<ReplayAction> opening = script->Opening();
    // The script opens with the "+" line alone, since the next line is already a host request.
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening[0].type, ReplayAction::Type::kAppear);
    EXPECT_EQ(opening[0].productId, 0x4021);

    std::vector<ReplayAction> actions;
    std::string divergence;
    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x01), &actions, &divergence));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].report[1], 0x01);

    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x02), &actions, &divergence));
    // The list is replaced by each call, not extended: this request brings its answer, the "-" and
    // the "+", which makes 3 rather than 4 with the earlier action.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].type, ReplayAction::Type::kSend);
    EXPECT_EQ(actions[1].type, ReplayAction::Type::kLeave);
    EXPECT_EQ(actions[2].type, ReplayAction::Type::kAppear);
    EXPECT_EQ(actions[2].productId, 0x4022);
    // The delay is the gap to the preceding line, 1000 - 100.
    EXPECT_EQ(actions[2].delayMs, 900u);

    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x03), &actions, &divergence));
    // Both device lines after the last request belong to it, the 0x83 answer and the 0x90 report.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1].report[0], 0x90);
    EXPECT_EQ(script->MatchedRequests(), 3u);
}

TEST(ReplayScriptTest, NamesTheFirstDifferenceAndStopsThere) {
    std::string error;
    std::optional<CReplayScript> script = CReplayScript::Load(Recording(), &error);
    ASSERT_TRUE(script) << error;
    script->Opening();
    std::vector<ReplayAction> actions;
    std::string divergence;
    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x01), &actions, &divergence));

    EXPECT_FALSE(script->OnHostReport(HostReport(0x80, 0x07), &actions, &divergence));
    EXPECT_NE(divergence.find("request 2 differs from trace line 4"), std::string::npos)
        << divergence;
    // The byte position counts from the report type as 0, leaving out the extra leading byte of
    // the host report.
    EXPECT_NE(divergence.find("byte 1, expected 0x02, got 0x07"), std::string::npos) << divergence;
    // Even the recorded request is refused once the replay has stopped.
    EXPECT_FALSE(script->OnHostReport(HostReport(0x80, 0x02), &actions, &divergence));
}

TEST(ReplayScriptTest, SaysWhenTheHostGoesOnPastTheRecording) {
    std::string error;
    std::optional<CReplayScript> script =
        CReplayScript::Load({{0, "+ 4021"}, {1, Line('>', 0x80, 0x01)}}, &error);
    ASSERT_TRUE(script) << error;
    std::vector<ReplayAction> actions;
    std::string divergence;
    // Opening was not called here, so matching does not depend on it.
    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x01), &actions, &divergence));
    // The same bytes matched a moment ago; they fail now because no recorded request is left.
    EXPECT_FALSE(script->OnHostReport(HostReport(0x80, 0x01), &actions, &divergence));
    EXPECT_NE(divergence.find("request 2: the recording ends after request 1"), std::string::npos)
        << divergence;
}

// Two threads of the host read versions at once: a whole one-report request answered by reports
// may come a little ahead of its recorded turn and still gets its own answer; a request whose
// turn brings a restart may not be overtaken.
TEST(ReplayScriptTest, TakesInterleavedVersionReadsInEitherOrder) {
    std::string error;
    std::optional<CReplayScript> script = CReplayScript::Load({{0, "+ 4021"},
                                                               {1, Line('>', 0x80, 0x00)},
                                                               {2, Line('<', 0x83, 0x00)},
                                                               {3, Line('>', 0x80, 0x21)},
                                                               {4, Line('<', 0x83, 0x21)},
                                                               {5, Line('>', 0x80, 0x01)},
                                                               {6, "-"},
                                                               {7, Line('>', 0x80, 0x22)},
                                                               {8, Line('<', 0x83, 0x22)}},
                                                              &error);
    ASSERT_TRUE(script) << error;
    std::vector<ReplayAction> actions;
    std::string divergence;
    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x21), &actions, &divergence)) << divergence;
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].report[1], 0x21);
    ASSERT_TRUE(script->OnHostReport(HostReport(0x80, 0x00), &actions, &divergence)) << divergence;
    EXPECT_EQ(actions[0].report[1], 0x00);
    EXPECT_FALSE(script->OnHostReport(HostReport(0x80, 0x22), &actions, &divergence));
    EXPECT_NE(divergence.find("request 3 differs from trace line 6"), std::string::npos)
        << divergence;
}

// `name` becomes the suffix of the test's name, and `reasonPart` need only occur somewhere in the
// error.
struct BadRecording {
    const char* name;
    std::vector<CReplayScript::RecordedLine> lines;
    const char* reasonPart;
};

class ReplayScriptRefusalTest : public testing::TestWithParam<BadRecording> {};

TEST_P(ReplayScriptRefusalTest, RefusesWithWhere) {
    std::string error;
    // A refused recording yields an empty optional, with the reason left in `error`.
    EXPECT_FALSE(CReplayScript::Load(GetParam().lines, &error));
    EXPECT_NE(error.find(GetParam().reasonPart), std::string::npos) << error;
}

// The cases are a line with too few bytes, a request before any "+", and a trace that has no "+"
// at all.
INSTANTIATE_TEST_SUITE_P(
    Recordings, ReplayScriptRefusalTest,
    testing::Values(
        BadRecording{"BadLine", {{0, "+ 4021"}, {1, "> 80"}}, "trace line 2: wants 64 bytes"},
        BadRecording{"WriteBeforeOpen", {{0, Line('>', 0x80, 0x01)}}, "began too late"},
        BadRecording{"NeverOpened", {{0, "-"}}, "never shows the device opened"}),
    [](const testing::TestParamInfo<BadRecording>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so the names contain no
        // spaces.
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace krm
