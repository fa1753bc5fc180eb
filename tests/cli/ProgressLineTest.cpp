/*
 * Checks the text FormatProgressLine makes for a given state and terminal width. Each LineCase
 * pairs a ProgressLine with the exact line expected, and one parameterised test compares them and
 * then checks the length. The cases with kWritingUamc keep the state fixed and narrow the width
 * from 100 columns to 0, which shows the order in which parts give way: the bar shrinks and goes,
 * then the time left, then the bytes, and at last the words are cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/ProgressLine.h"

namespace krm::test {
namespace {

constexpr uint32_t kMiB = 1024 * 1024;

// The filled part is rounded down: 42% of 40 columns is 16.8, so 16 marks. `filled` must not
// exceed `width`, or the unsigned subtraction wraps.
std::string Bar(size_t filled, size_t width) {
    return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
}

struct LineCase {
    const char* name;
    ProgressLine line;
    size_t width;
    std::string expected;
};

class ProgressLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineFormat, FitsTheWidthDroppingTheLeastNeededFirst) {
    const LineCase& c = GetParam();
    const std::string text = FormatProgressLine(c.line, c.width);
    EXPECT_EQ(text, c.expected);
    // The last column stays free: at width 12 the cut line has 11 characters. The maximum with 1
    // lets the empty line pass at width 0, where 0 < 0 would fail.
    EXPECT_LT(text.size(), std::max<size_t>(c.width, 1)) << "the cursor must not wrap";
}

// 1.25 of 2.5 MiB at 42%, with 42 seconds left, which prints as 0:42; 1.25 is rounded down to 1.2.
const ProgressLine kWritingUamc{42, "writing UAMC", ProgressLine::Bytes{kMiB * 5 / 4, kMiB * 5 / 2},
                                42};
const std::string kUamcBytes = "1.2 / 2.5 MiB";

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineFormat,
    ::testing::Values(
        LineCase{"Restarting",
                 {3, "restarting into update mode", {}, {}},
                 80,
                 Bar(0, 31) + "  3%  restarting into update mode"},
        LineCase{"Waiting",
                 {10, "waiting for the device", {}, {}},
                 80,
                 Bar(3, 31) + " 10%  waiting for the device"},
        LineCase{"WritingWithTimeLeft", kWritingUamc, 100,
                 Bar(16, 40) + " 42%  writing UAMC  " + kUamcBytes + "  0:42 left"},
        LineCase{"WritingBeforeAnEstimate",
                 {55, "writing FWUP", ProgressLine::Bytes{2048, 4097}, {}},
                 80,
                 Bar(17, 31) + " 55%  writing FWUP  2.0 / 4.0 KiB"},
        // Tenths round down: 4095 of 4096 bytes is not yet 4.0 KiB.
        LineCase{"AlmostAllOfAKiBBlock",
                 {60, "writing FWUP", ProgressLine::Bytes{4095, 4096}, {}},
                 80,
                 Bar(18, 31) + " 60%  writing FWUP  3.9 / 4.0 KiB"},
        LineCase{"SmallInBytes",
                 {20, "writing AGPF", ProgressLine::Bytes{300, 800}, {}},
                 80,
                 Bar(6, 31) + " 20%  writing AGPF  300 / 800 bytes"},
        LineCase{"HoursLeft",
                 {1, "writing FQI", ProgressLine::Bytes{0, kMiB}, 3725},
                 100,
                 Bar(0, 40) + "  1%  writing FQI  0.0 / 1.0 MiB  1:02:05 left"},
        LineCase{"Finishing", {50, "finishing", {}, {}}, 80, Bar(15, 31) + " 50%  finishing"},
        LineCase{"Done",
                 {100, "restarting into normal mode", {}, {}},
                 80,
                 Bar(31, 31) + "100%  restarting into normal mode"},
        LineCase{"ShorterBar", kWritingUamc, 60,
                 Bar(4, 11) + " 42%  writing UAMC  " + kUamcBytes + "  0:42 left"},
        LineCase{"WithoutBar", kWritingUamc, 50,
                 " 42%  writing UAMC  " + kUamcBytes + "  0:42 left"},
        LineCase{"WithoutTimeLeft", kWritingUamc, 40, " 42%  writing UAMC  " + kUamcBytes},
        LineCase{"WithoutBytes", kWritingUamc, 25, " 42%  writing UAMC"},
        LineCase{"Cut", kWritingUamc, 12, " 42%  writi"},
        LineCase{"OneColumn", kWritingUamc, 1, ""}, LineCase{"NoColumns", kWritingUamc, 0, ""}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm::test
