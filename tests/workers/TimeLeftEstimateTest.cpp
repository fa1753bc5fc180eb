/*
 * Replays hand-written sequences of update states and ticks into a TimeLeftEstimate and compares
 * the seconds left after the last state with an expected value, or with no value. Each table row
 * runs against a new estimate for one entry of 100,000 bytes and one of 50,000, so rows share no
 * state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "workers/TimeLeftEstimate.h"

namespace krm::test {
namespace {

constexpr uint32_t kFirstLength = 100000;
constexpr uint32_t kSecondLength = 50000;
// 1,000 ticks before the 32-bit counter returns to 0. Adding 4,000 gives tick 3,000, so the
// elapsed time comes out as 4,000 only if it is taken by unsigned subtraction.
constexpr uint32_t kNearWrap = UINT32_MAX - 999;

struct Seen {
    UpdateState state;
    uint32_t tick;
};

// Bytes count within the entry, not from the start of the package: Writing(1, 10000) means 110,000
// bytes are done in all.
UpdateState Writing(uint32_t index, uint32_t bytes) {
    return {UpdatePhase::kWriting, index, bytes};
}

struct EstimateCase {
    const char* name;
    std::vector<Seen> seen;
    std::optional<uint32_t> secondsLeft;
};

class TimeLeft : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(TimeLeft, ComesFromTheWritingRateOnceEnoughIsKnown) {
    TimeLeftEstimate estimate({kFirstLength, kSecondLength});
    for (const Seen& seen : GetParam().seen) {
        estimate.Note(seen.state, seen.tick);
    }
    // Both sides are optionals, so a row expecting nullopt fails on any number, 0 included.
    EXPECT_EQ(estimate.SecondsLeft(), GetParam().secondsLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TimeLeft,
    ::testing::Values(
        EstimateCase{"NothingSeen", {}, std::nullopt},
        EstimateCase{"TooShort", {{Writing(0, 0), 0}, {Writing(0, 40960), 2999}}, std::nullopt},
        EstimateCase{"TooFewBytes", {{Writing(0, 0), 0}, {Writing(0, 16384), 9000}}, std::nullopt},
        // 109,040 bytes left at 40,960 bytes per 4 s: 10.6 s, rounded up.
        EstimateCase{"Enough", {{Writing(0, 0), 0}, {Writing(0, 40960), 4000}}, 11},
        EstimateCase{"AcrossTheWrap",
                     {{Writing(0, 0), kNearWrap}, {Writing(0, 40960), kNearWrap + 4000}},
                     11},
        EstimateCase{"WaitingBeforeDoesNotCount",
                     {{{UpdatePhase::kWaitingForDevice, 0, 0}, 0},
                      {Writing(0, 0), 60000},
                      {Writing(0, 40960), 64000}},
                     11},
        // The minute the device spent finishing the first entry is not transfer time: 110,000
        // bytes took 6 s, so 40,000 take 2.2 s.
        EstimateCase{"FinishingDoesNotCount",
                     {{Writing(0, 0), 0},
                      {Writing(0, 50000), 4000},
                      {{UpdatePhase::kFinishing, 0, kFirstLength}, 5000},
                      {Writing(1, 0), 65000},
                      {Writing(1, 10000), 66000}},
                     3},
        EstimateCase{"NoneWhileFinishing",
                     {{Writing(0, 0), 0},
                      {Writing(0, 50000), 4000},
                      {{UpdatePhase::kFinishing, 0, kFirstLength}, 5000}},
                     std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm::test
