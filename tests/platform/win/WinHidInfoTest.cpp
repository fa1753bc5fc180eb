/*
 * Checks how the report lengths of Windows' HIDP_CAPS become a ReportCaps, first against fixed
 * numbers and then against what ReportDescriptorParser finds in a vendor descriptor made for the
 * same device. Both tests fill their HIDP_CAPS by hand through HidpCaps, so no HID device is
 * opened.
 */
#include <gtest/gtest.h>

#include "platform/ReportDescriptorParser.h"
#include "platform/VendorDescriptor.h"
#include "platform/hid/win/WinHidInfo.h"

namespace krm {
namespace {

HIDP_CAPS HidpCaps(USHORT input, USHORT output, USHORT feature) {
    HIDP_CAPS caps{};
    caps.InputReportByteLength = input;
    caps.OutputReportByteLength = output;
    caps.FeatureReportByteLength = feature;
    return caps;
}

struct LengthCase {
    USHORT input, output, feature;  // as HidP_GetCaps gives them, identifier byte included
    uint8_t outputId;
    bool numbered;
};

TEST(WinHidInfoTest, HidpLengthsPassUnchangedWithTheirReportIdentifiers) {
    // 65 stands for 64 data bytes and the identifier byte, and must come out as 65. The 0xFFFF row
    // holds the largest USHORT, so a length cut to fewer bits or changed by one on the way would
    // show.
    const LengthCase cases[] = {
        {65, 65, 0, 0, false}, {65, 0, 0, 0, false},    {0, 65, 0, 0, false},
        {9, 3, 17, 5, true},   {257, 257, 0, 0, false}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFF, true},
    };
    for (const LengthCase& test : cases) {
        const ReportCaps caps = WinHidInfo::FromHidp(
            HidpCaps(test.input, test.output, test.feature), test.outputId, test.numbered);
        EXPECT_EQ(caps.inputLength, test.input);
        EXPECT_EQ(caps.outputLength, test.output);
        EXPECT_EQ(caps.featureLength, test.feature);
        EXPECT_EQ(caps.firstOutputReportId, test.outputId);
        EXPECT_EQ(caps.numbered, test.numbered);
    }
}

// Windows' parser and ours must agree, or a device would match on one system and not the other:
// for a descriptor of n data bytes Windows reports n + 1, with or without numbered reports.
TEST(WinHidInfoTest, LengthsEqualWhatTheDescriptorParserFindsForTheSameDevice) {
    // The sizes count data bytes without the identifier; a reportId of 0 means the device does not
    // number its reports.
    struct DeviceCase {
        int inputBytes, outputBytes;
        uint8_t reportId;
    };
    const DeviceCase devices[] = {{64, 64, 0}, {64, 64, 3}, {8, 0, 0}, {0, 32, 1}, {256, 256, 0}};
    for (const DeviceCase& device : devices) {
        ReportCaps parsed;
        ASSERT_TRUE(ReportDescriptorParser::Parse(
            MakeVendorDescriptor(device.inputBytes, device.outputBytes, device.reportId), &parsed));
        // A direction without data has no report at all, so its length is 0 and not 1: {8, 0, 0}
        // gives 9 for input and 0 for output.
        const auto windowsLength = [](int dataBytes) {
            return static_cast<USHORT>(dataBytes > 0 ? dataBytes + 1 : 0);
        };
        const ReportCaps fromWindows = WinHidInfo::FromHidp(
            HidpCaps(windowsLength(device.inputBytes), windowsLength(device.outputBytes), 0),
            device.outputBytes > 0 ? device.reportId : 0, device.reportId != 0);
        EXPECT_EQ(fromWindows.inputLength, parsed.inputLength) << device.inputBytes;
        EXPECT_EQ(fromWindows.outputLength, parsed.outputLength) << device.outputBytes;
        EXPECT_EQ(fromWindows.firstOutputReportId, parsed.firstOutputReportId);
        EXPECT_EQ(fromWindows.numbered, parsed.numbered);
    }
}

}  // namespace
}  // namespace krm
