/*
 * Checks that CTraceLineParser reads one line of a trace or refuses it with a fitting reason. The
 * first character picks the kind: ">" and "<" carry a full report in hex, "+" a product id, and
 * "-" stands alone. One parameterised test runs all cases, and Report pads the short ones to full
 * length.
 */
#include <gtest/gtest.h>

#include <string>

#include "emulator/CTraceLineParser.h"

namespace krm {
namespace {

// Each byte in firstBytes must be written as a space and two digits, because the count is the
// length divided by 3: " 80 01" counts as two, and padding starts at the third.
std::string Report(char direction, const std::string& firstBytes) {
    std::string line(1, direction);
    line += firstBytes;
    const size_t bytes = firstBytes.size() / 3;
    for (size_t i = bytes; i < kTraceReportLength; ++i) {
        line += " 00";
    }
    return line;
}

struct LineCase {
    const char* name;
    std::string text;
    bool accepted;
    TraceLine::Kind kind;
    uint8_t firstByte;       // of the report
    uint16_t productId;      // of an open
    const char* reasonPart;  // when refused
};

class TraceLineParserTest : public testing::TestWithParam<LineCase> {};

TEST_P(TraceLineParserTest, ReadsOrRefusesWithReason) {
    const LineCase& c = GetParam();
    TraceLine line;
    std::string error;
    ASSERT_EQ(CTraceLineParser::Parse(c.text, &line, &error), c.accepted) << error;
    if (!c.accepted) {
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
        return;
    }
    // Fields that the kind does not use are expected to be zero, so an opened line must leave the
    // report's first byte at 0.
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.report[0], c.firstByte);
    EXPECT_EQ(line.productId, c.productId);
}

using Kind = TraceLine::Kind;
// Reasons count bytes from 0, so "byte 1" is the second one. The names become test names and must
// be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, TraceLineParserTest,
    testing::Values(
        LineCase{"ToDevice", Report('>', " 80 01"), true, Kind::kToDevice, 0x80, 0, ""},
        LineCase{"FromDeviceUpperHex", Report('<', " 8F"), true, Kind::kFromDevice, 0x8F, 0, ""},
        LineCase{"Opened", "+ 4022", true, Kind::kOpened, 0, 0x4022, ""},
        LineCase{"Left", "-", true, Kind::kLeft, 0, 0, ""},
        LineCase{"Empty", "", false, Kind::kLeft, 0, 0, "empty"},
        LineCase{"UnknownKind", "* 80", false, Kind::kLeft, 0, 0, "neither"},
        LineCase{"ShortReport", "> 80 01", false, Kind::kLeft, 0, 0, "64 bytes"},
        LineCase{"LongReport", Report('>', " 80") + " 00", false, Kind::kLeft, 0, 0, "64 bytes"},
        LineCase{"NotHex", Report('>', " 80 0g"), false, Kind::kLeft, 0, 0, "byte 1"},
        LineCase{"NoSpace", Report('>', " 80,01"), false, Kind::kLeft, 0, 0, "byte 1"},
        LineCase{"CarriageReturn", "-\r", false, Kind::kLeft, 0, 0, "alone"},
        LineCase{"ProductShort", "+ 402", false, Kind::kLeft, 0, 0, "four hex digits"},
        LineCase{"ProductNotHex", "+ 40x2", false, Kind::kLeft, 0, 0, "not hex"}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm
