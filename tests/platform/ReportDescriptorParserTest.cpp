/*
 * Runs ReportDescriptorParser over HID report descriptors and compares the report lengths it
 * finds. The cases sit mostly in tables, one parameterised suite per kind: known devices, small
 * crafted descriptors, malformed ones, ones with items to skip, and those built by
 * MakeVendorDescriptor. On success Parse fills the caps with the longest input, output and feature
 * report, counting one identifier byte even where reports are unnumbered; zero means no such
 * report. On failure it returns false, names a byte offset and a reason, and leaves the caps
 * alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ReportDescriptorParser.h"
#include "platform/VendorDescriptor.h"

namespace krm {
namespace {

using Bytes = std::vector<uint8_t>;

// Boot keyboard, HID 1.11 Appendix E.6. Appendix B.1 gives its reports: 8 input bytes (modifiers,
// reserved byte, six key codes) and 1 output byte (five LEDs and padding).
const Bytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// Wheel mouse of the early Linux samples/uhid/uhid-example.c, whose send_event() writes 4-byte
// input reports (buttons, X, Y, wheel).
const Bytes kWheelMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
    0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09,
    0x38, 0x15, 0x80, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0,
};

// The same sample in current Linux: the mouse is report 1 (send_event() writes 5 bytes with the
// identifier) and keyboard LEDs are output report 2 ("LED reports have length 2 bytes").
const Bytes kMouseWithLeds = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x85, 0x01, 0x05, 0x09, 0x19,
    0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
    0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25,
    0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0, 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,
    0x85, 0x02, 0x05, 0x08, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75,
    0x01, 0x91, 0x02, 0x95, 0x01, 0x75, 0x05, 0x91, 0x01, 0xC0,
};

// Sony DualSense gamepad over USB, as published with offsets in ShadowBlip/InputPlumber
// (src/drivers/dualsense/report_descriptor.rs). Linux drivers/hid/hid-playstation.c:
// DS_INPUT_REPORT_USB_SIZE 64, DS_FEATURE_REPORT_FIRMWARE_INFO_SIZE 64 (the longest feature
// report); output report 2 is the 47-byte dualsense_output_report_common after the identifier.
const Bytes kDualSenseUsb = {
    0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x09, 0x35,
    0x09, 0x33, 0x09, 0x34, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x06, 0x81, 0x02, 0x06,
    0x00, 0xFF, 0x09, 0x20, 0x95, 0x01, 0x81, 0x02, 0x05, 0x01, 0x09, 0x39, 0x15, 0x00, 0x25, 0x07,
    0x35, 0x00, 0x46, 0x3B, 0x01, 0x65, 0x14, 0x75, 0x04, 0x95, 0x01, 0x81, 0x42, 0x65, 0x00, 0x05,
    0x09, 0x19, 0x01, 0x29, 0x0F, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x0F, 0x81, 0x02, 0x06,
    0x00, 0xFF, 0x09, 0x21, 0x95, 0x0D, 0x81, 0x02, 0x06, 0x00, 0xFF, 0x09, 0x22, 0x15, 0x00, 0x26,
    0xFF, 0x00, 0x75, 0x08, 0x95, 0x34, 0x81, 0x02, 0x85, 0x02, 0x09, 0x23, 0x95, 0x2F, 0x91, 0x02,
    0x85, 0x05, 0x09, 0x33, 0x95, 0x28, 0xB1, 0x02, 0x85, 0x08, 0x09, 0x34, 0x95, 0x2F, 0xB1, 0x02,
    0x85, 0x09, 0x09, 0x24, 0x95, 0x13, 0xB1, 0x02, 0x85, 0x0A, 0x09, 0x25, 0x95, 0x1A, 0xB1, 0x02,
    0x85, 0x20, 0x09, 0x26, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0x21, 0x09, 0x27, 0x95, 0x04, 0xB1, 0x02,
    0x85, 0x22, 0x09, 0x40, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0x80, 0x09, 0x28, 0x95, 0x3F, 0xB1, 0x02,
    0x85, 0x81, 0x09, 0x29, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0x82, 0x09, 0x2A, 0x95, 0x09, 0xB1, 0x02,
    0x85, 0x83, 0x09, 0x2B, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0x84, 0x09, 0x2C, 0x95, 0x3F, 0xB1, 0x02,
    0x85, 0x85, 0x09, 0x2D, 0x95, 0x02, 0xB1, 0x02, 0x85, 0xA0, 0x09, 0x2E, 0x95, 0x01, 0xB1, 0x02,
    0x85, 0xE0, 0x09, 0x2F, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0xF0, 0x09, 0x30, 0x95, 0x3F, 0xB1, 0x02,
    0x85, 0xF1, 0x09, 0x31, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0xF2, 0x09, 0x32, 0x95, 0x0F, 0xB1, 0x02,
    0x85, 0xF4, 0x09, 0x35, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0xF5, 0x09, 0x36, 0x95, 0x03, 0xB1, 0x02,
    0xC0,
};

// FIDO U2F HID authenticator (FIDO U2F HID Protocol, "HID report descriptor and device
// discovery"): vendor-style 64-byte input and output reports, HID_RPT_SIZE 64.
const Bytes kU2fAuthenticator = {
    0x06, 0xD0, 0xF1, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x20, 0x15, 0x00, 0x26,
    0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x09, 0x21, 0x15, 0x00,
    0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02, 0xC0,
};

struct KnownDevice {
    const char* name;
    const Bytes* descriptor;
    int inputLength;
    int outputLength;
    int featureLength;
    // The identifier of the output report that comes first in the descriptor, or 0 when reports
    // are unnumbered or there is no output report.
    uint8_t firstOutputReportId;
    bool numbered;
};

class KnownDescriptorTest : public testing::TestWithParam<KnownDevice> {};

TEST_P(KnownDescriptorTest, GivesThePublishedReportLengthsWithTheIdentifierByte) {
    const KnownDevice& device = GetParam();
    ReportCaps caps;
    std::string error;

    ASSERT_TRUE(ReportDescriptorParser::Parse(*device.descriptor, &caps, &error)) << error;

    EXPECT_EQ(caps.inputLength, device.inputLength);
    EXPECT_EQ(caps.outputLength, device.outputLength);
    EXPECT_EQ(caps.featureLength, device.featureLength);
    EXPECT_EQ(caps.firstOutputReportId, device.firstOutputReportId);
    EXPECT_EQ(caps.numbered, device.numbered);
}

// The DualSense input report adds up to 63 bytes: 6 bytes and 1 more, then 4 + 15 + 13 = 32 bits,
// then 52 bytes; the identifier makes 64. Its output report is 0x2F + 1 = 48, and its longest
// feature reports are 0x3F + 1 = 64. The unnumbered U2F reports hold 64 data bytes and still come
// out as 65.
INSTANTIATE_TEST_SUITE_P(
    PublishedDevices, KnownDescriptorTest,
    testing::Values(KnownDevice{"BootKeyboard", &kBootKeyboard, 9, 2, 0, 0, false},
                    KnownDevice{"WheelMouse", &kWheelMouse, 5, 0, 0, 0, false},
                    KnownDevice{"MouseWithLeds", &kMouseWithLeds, 5, 2, 0, 2, true},
                    KnownDevice{"DualSenseUsb", &kDualSenseUsb, 64, 48, 64, 2, true},
                    KnownDevice{"U2fAuthenticator", &kU2fAuthenticator, 65, 65, 0, 0, false}),
    [](const testing::TestParamInfo<KnownDevice>& tested) {
        // googletest wants these names unique within the suite and made of letters and digits, so
        // the name field may hold no spaces or hyphens.
        return std::string(tested.param.name);
    });

// Cut anywhere inside its application collection (opened by bytes 4 and 5), a descriptor must
// be refused; the copy of exactly that length lets the address sanitizer catch any over-read.
TEST(ReportDescriptorParserTest, RefusesEveryTruncationOfARealDescriptor) {
    // Starts at 6 because a shorter prefix has not opened the collection yet, and stops one byte
    // short of the whole, where only the final End Collection is missing.
    for (size_t length = 6; length < kDualSenseUsb.size(); ++length) {
        const Bytes truncated(kDualSenseUsb.begin(), kDualSenseUsb.begin() + length);
        std::string error;
        EXPECT_FALSE(ReportDescriptorParser::Parse(truncated, nullptr, &error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
}

// The descriptors in this table have no collection at all, which the parser accepts, so each stays
// down to the items under test.
struct CraftedCase {
    const char* name;
    Bytes descriptor;
    int inputLength;
    int outputLength;
    uint8_t firstOutputReportId;
};

class CraftedDescriptorTest : public testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedDescriptorTest, CountsLengthsAsTheWindowsParserDoes) {
    const CraftedCase& crafted = GetParam();
    ReportCaps caps;
    std::string error;

    ASSERT_TRUE(ReportDescriptorParser::Parse(crafted.descriptor, &caps, &error)) << error;

    EXPECT_EQ(caps.inputLength, crafted.inputLength);
    EXPECT_EQ(caps.outputLength, crafted.outputLength);
    EXPECT_EQ(caps.firstOutputReportId, crafted.firstOutputReportId);
}

// Order counts in PopRestoresTheReportId: report 2 holds the first output item, so
// firstOutputReportId is 2 even though report 1 is longer and sets the length, 2 + 1 = 3. In
// SkipsLongItems the byte after FE announces 3 data bytes, 81 02 03. Read as items they would do
// damage, as 03 announces four data bytes and would swallow the real 95 02 81 02 behind it. A
// report with no bits gets length 0, not 1, since the identifier byte is added only to a report
// that exists.
INSTANTIATE_TEST_SUITE_P(
    Items, CraftedDescriptorTest,
    testing::Values(
        // Size 8, count 4; Push; 3 bits of input; Pop restores 8 x 4: 35 bits, 5 bytes + id.
        CraftedCase{
            "PopRestoresSizeAndCount",
            {0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0xB4, 0x81, 0x02},
            6,
            0,
            0},
        // Report 1; Push; report 2 gets 1 output byte; Pop: report 1 gets 2 bytes, the longest.
        CraftedCase{"PopRestoresTheReportId",
                    {0x75, 0x08, 0x85, 0x01, 0xA4, 0x85, 0x02, 0x95, 0x01, 0x91, 0x02, 0xB4, 0x95,
                     0x02, 0x91, 0x02},
                    0,
                    3,
                    2},
        // A long item (HID 1.11 section 6.2.2.3) between two items changes nothing.
        CraftedCase{"SkipsLongItems",
                    {0x75, 0x08, 0xFE, 0x03, 0xF0, 0x81, 0x02, 0x03, 0x95, 0x02, 0x81, 0x02},
                    3,
                    0,
                    0},
        // Bits are rounded up to whole bytes: 9 bits take 2 bytes.
        CraftedCase{"RoundsBitsUpToBytes", {0x75, 0x01, 0x95, 0x09, 0x81, 0x02}, 3, 0, 0},
        // A field of zero bits declares no report.
        CraftedCase{
            "IgnoresEmptyFields", {0x75, 0x08, 0x95, 0x00, 0x81, 0x02, 0x91, 0x02}, 0, 0, 0},
        // 65534 data bytes plus the identifier is the longest length 16 bits can hold.
        CraftedCase{
            "AcceptsTheLongestReport", {0x75, 0x08, 0x96, 0xFE, 0xFF, 0x81, 0x02}, 65535, 0, 0}),
    [](const testing::TestParamInfo<CraftedCase>& tested) {
        return std::string(tested.param.name);
    });

struct MalformedCase {
    const char* name;
    Bytes descriptor;
    // The complete message. The offset is that of the first byte of the offending item, or the
    // descriptor's length when the fault shows only at its end.
    std::string error;
};

class MalformedDescriptorTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescriptorTest, IsRefusedWithTheReasonAndOffset) {
    const MalformedCase& malformed = GetParam();
    ReportCaps caps;
    caps.inputLength = 123;
    std::string error;

    EXPECT_FALSE(ReportDescriptorParser::Parse(malformed.descriptor, &caps, &error));

    // The whole text is compared, so changing a message in the parser means changing it in the
    // table as well.
    EXPECT_EQ(error, malformed.error);
    EXPECT_EQ(caps.inputLength, 123) << "caps are left alone on failure";
}

// Builds nesting of a chosen depth. With 2-byte Collection items the 65th begins at offset 128, so
// 64 levels are allowed; with 1-byte Push items the 17th begins at offset 16, so 16 are.
Bytes Repeated(const Bytes& item, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) {
        out.insert(out.end(), item.begin(), item.end());
    }
    return out;
}

// The low two bits of a short item's first byte give its data size, 0, 1, 2 or 4, so 0x27 and 0x0F
// each need four bytes. DataBeforeTheFirstReportId is refused at offset 10, its end.
// ReportGrowsTooLong passes 32768 bytes and fails on the second field, at 65536. In
// SizeTimesCountBeyond32Bits both factors are 2^32 - 1; their product cut to 32 bits is 1, so a
// narrow multiplication would take it for a single bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDescriptorTest,
    testing::Values(
        MalformedCase{"Empty", {}, "offset 0: empty descriptor"},
        MalformedCase{"ShortItemWithoutData", {0x75, 0x08, 0x05}, "offset 2: item data truncated"},
        MalformedCase{"FourByteItemCut", {0x27, 0xFF, 0xFF}, "offset 0: item data truncated"},
        MalformedCase{"LongItemHeaderCut", {0xFE, 0x05}, "offset 0: long item header truncated"},
        MalformedCase{
            "LongItemDataCut", {0xFE, 0x05, 0x10, 0x01}, "offset 0: long item data truncated"},
        MalformedCase{"UnbalancedEndCollection",
                      {0xA1, 0x01, 0xC0, 0xC0},
                      "offset 3: End Collection without an open collection"},
        MalformedCase{"UnclosedCollection",
                      {0xA1, 0x01, 0x75, 0x08},
                      "offset 4: descriptor ends inside a collection"},
        MalformedCase{"CollectionsTooDeep", Repeated({0xA1, 0x00}, 65),
                      "offset 128: collections nested too deeply"},
        MalformedCase{
            "PopWithoutPush", {0x75, 0x08, 0xB4}, "offset 2: Pop without a matching Push"},
        MalformedCase{"PushBeyondTheStack", Repeated({0xA4}, 17),
                      "offset 16: Push beyond the global item stack"},
        MalformedCase{"ReportIdZero", {0x85, 0x00}, "offset 0: Report ID out of range 1..255"},
        MalformedCase{
            "ReportIdTooLarge", {0x86, 0x00, 0x01}, "offset 0: Report ID out of range 1..255"},
        MalformedCase{"ReservedGlobalTag", {0xC4}, "offset 0: reserved global item tag"},
        // What the Linux HID core skips does not excuse what it refuses.
        MalformedCase{"PaddingInsideAnUnclosedCollection",
                      {0xA1, 0x01, 0x75, 0x08, 0x00, 0x00},
                      "offset 6: descriptor ends inside a collection"},
        MalformedCase{
            "ReservedMainItemRunsPastTheEnd", {0x00, 0x03, 0x01}, "offset 1: item data truncated"},
        MalformedCase{"ReservedTypeItemRunsPastTheEnd",
                      {0x75, 0x08, 0x0F, 0x01, 0x02},
                      "offset 2: item data truncated"},
        MalformedCase{"ReservedGlobalTagAfterPadding",
                      {0x75, 0x08, 0x00, 0x00, 0xF4},
                      "offset 4: reserved global item tag"},
        MalformedCase{"DataBeforeTheFirstReportId",
                      {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02},
                      "offset 10: data item before the first Report ID"},
        MalformedCase{"ReportTooLong",
                      {0x75, 0x08, 0x96, 0xFF, 0xFF, 0x81, 0x02},
                      "offset 5: report longer than 65534 bytes"},
        MalformedCase{"ReportGrowsTooLong",
                      {0x75, 0x08, 0x96, 0x00, 0x80, 0x81, 0x02, 0x81, 0x02},
                      "offset 7: report longer than 65534 bytes"},
        MalformedCase{"SizeTimesCountBeyond32Bits",
                      {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
                      "offset 10: report longer than 65534 bytes"}),
    [](const testing::TestParamInfo<MalformedCase>& tested) {
        return std::string(tested.param.name);
    });

struct SkippedCase {
    const char* name;
    Bytes descriptor;
};

// The Linux HID core (hid_parser_main, hid_parser_reserved) warns about reserved main item tags
// and items of the reserved type 3 and goes on; real devices ship such items, most often zero
// bytes padding the descriptor to a fixed size.
class SkippedItemTest : public testing::TestWithParam<SkippedCase> {};

// The vendor descriptor declares 64 data bytes each way, so 65 with the identifier, and the added
// items must neither change that nor make Parse fail.
TEST_P(SkippedItemTest, ChangesNoLengthOfTheKrm2468Descriptor) {
    ReportCaps caps;
    std::string error;

    ASSERT_TRUE(ReportDescriptorParser::Parse(GetParam().descriptor, &caps, &error)) << error;

    EXPECT_EQ(caps.inputLength, 65);
    EXPECT_EQ(caps.outputLength, 65);
    EXPECT_EQ(caps.featureLength, 0);
}

// Puts bytes outside the collection, before the descriptor's first item or after the one that
// closes it; either list may be empty.
Bytes Krm2468With(const Bytes& before, const Bytes& after) {
    Bytes descriptor = before;
    const Bytes vendor = MakeVendorDescriptor(64, 64);
    descriptor.insert(descriptor.end(), vendor.begin(), vendor.end());
    descriptor.insert(descriptor.end(), after.begin(), after.end());
    return descriptor;
}

// Inserts `items` right after the collection opens (bytes 5 and 6 of the descriptor).
Bytes Krm2468WithInside(const Bytes& items) {
    Bytes descriptor = MakeVendorDescriptor(64, 64);
    // The 7 is 3 bytes of usage page, 2 of usage and 2 of Collection, so it holds only as long as
    // MakeVendorDescriptor keeps that order; another offset could split an item. The inserted
    // bytes come before the items that declare the reports.
    descriptor.insert(descriptor.begin() + 7, items.begin(), items.end());
    return descriptor;
}

// A zero byte is a main item with tag 0 and no data. The vendor descriptor takes 27 bytes, so 37
// of them pad it to 64. The two cases inside the collection run through data sizes 0, 1, 2 and 4:
// D0 has none, E1 one byte, F2 two and 13 four, and likewise 0C, 1D, 2E and 3F. Skipping the wrong
// number of bytes would put the parser out of step with the real items that follow.
INSTANTIATE_TEST_SUITE_P(
    KernelSkips, SkippedItemTest,
    testing::Values(
        SkippedCase{"ZeroPaddingAfterTheLastItem", Krm2468With({}, Bytes(37, 0x00))},
        SkippedCase{"OneZeroByte", Krm2468With({}, {0x00})},
        SkippedCase{"ZeroBytesBeforeTheFirstItem", Krm2468With({0x00, 0x00}, {})},
        SkippedCase{
            "ReservedMainTagsWithData",
            Krm2468WithInside({0xD0, 0xE1, 0x01, 0xF2, 0x01, 0x02, 0x13, 0x01, 0x02, 0x03, 0x04})},
        SkippedCase{
            "ReservedTypeItemsOfEverySize",
            Krm2468WithInside({0x0C, 0x1D, 0x01, 0x2E, 0x01, 0x02, 0x3F, 0x01, 0x02, 0x03, 0x04})},
        SkippedCase{"ReservedTypeItemsPaddingTheEnd", Krm2468With({}, {0xFC, 0xFC, 0xFC})}),
    [](const testing::TestParamInfo<SkippedCase>& tested) {
        return std::string(tested.param.name);
    });

TEST(ReportDescriptorParserTest, ValidatesWithoutCapsOrErrorText) {
    // Both pointers are optional, so the call can serve as a plain check. The lone C0 closes a
    // collection that was never opened, which tries the failure path with nowhere to put the
    // message.
    EXPECT_TRUE(ReportDescriptorParser::Parse(kBootKeyboard, nullptr, nullptr));
    EXPECT_FALSE(ReportDescriptorParser::Parse(Bytes{0xC0}, nullptr, nullptr));
}

struct VendorCase {
    const char* name;
    // Data bytes asked for, without the identifier; zero or less asks for no report of that kind.
    int inputBytes;
    int outputBytes;
    // 0 asks for unnumbered reports.
    uint8_t reportId;
    int inputLength;
    int outputLength;
};

class VendorDescriptorTest : public testing::TestWithParam<VendorCase> {};

TEST_P(VendorDescriptorTest, DeclaresTheAskedReports) {
    const VendorCase& vendor = GetParam();
    ReportCaps caps;
    std::string error;

    ASSERT_TRUE(ReportDescriptorParser::Parse(
        MakeVendorDescriptor(vendor.inputBytes, vendor.outputBytes, vendor.reportId), &caps,
        &error))
        << error;

    EXPECT_EQ(caps.inputLength, vendor.inputLength);
    EXPECT_EQ(caps.outputLength, vendor.outputLength);
    EXPECT_EQ(caps.featureLength, 0);
    EXPECT_EQ(caps.numbered, vendor.reportId != 0);
    // Without an output report there is no identifier to give, even if the input report were
    // numbered.
    EXPECT_EQ(caps.firstOutputReportId, vendor.outputLength == 0 ? 0 : vendor.reportId);
}

// Unequal sizes would expose input and output being swapped. 300 and 256 do not fit a one-byte
// count, so the count item needs two data bytes there. A Report ID adds nothing to the length: 64
// data bytes give 65 with identifier 0x81 as well as without one.
INSTANTIATE_TEST_SUITE_P(Lengths, VendorDescriptorTest,
                         testing::Values(VendorCase{"Krm2468", 64, 64, 0, 65, 65},
                                         VendorCase{"Numbered", 64, 64, 0x81, 65, 65},
                                         VendorCase{"Unequal", 63, 65, 0, 64, 66},
                                         VendorCase{"InputOnly", 8, 0, 0, 9, 0},
                                         VendorCase{"NegativeMeansNone", -1, 32, 3, 0, 33},
                                         VendorCase{"TwoByteCount", 300, 256, 0, 301, 257}),
                         [](const testing::TestParamInfo<VendorCase>& tested) {
                             return std::string(tested.param.name);
                         });

TEST(VendorDescriptorTest, EncodesTheKrm2468DescriptorConventionally) {
    // 26 FF 00 gives the logical maximum 255 in two bytes, because a single FF would be read as
    // -1. The report size of 8 bits is set once and holds for both reports, while the count 0x40
    // is written again for each. No Report ID item appears, since the reports are unnumbered.
    const Bytes expected = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                            0x26, 0xFF, 0x00, 0x75, 0x08, 0x09, 0x02, 0x95, 0x40,
                            0x81, 0x02, 0x09, 0x03, 0x95, 0x40, 0x91, 0x02, 0xC0};
    EXPECT_EQ(MakeVendorDescriptor(64, 64), expected);
}

}  // namespace
}  // namespace krm
