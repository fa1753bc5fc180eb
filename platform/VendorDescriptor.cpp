/*
 * Builds a HID report descriptor by appending short items, each a prefix byte and its
 * little-endian data. The order matters: report identifier, logical range and report size are
 * global items that hold for both reports, so they come before the first one, while usage is a
 * local item and is given anew for each report.
 */
#include "platform/VendorDescriptor.h"

#include <cstdint>

namespace krm {
namespace {

// Short item prefixes with the size bits clear, HID 1.11 section 6.2.2.
constexpr uint8_t kUsagePage = 0x04;
constexpr uint8_t kUsage = 0x08;
constexpr uint8_t kCollection = 0xA0;
constexpr uint8_t kEndCollection = 0xC0;
constexpr uint8_t kLogicalMinimum = 0x14;
constexpr uint8_t kLogicalMaximum = 0x24;
constexpr uint8_t kReportSize = 0x74;
constexpr uint8_t kReportId = 0x84;
constexpr uint8_t kReportCount = 0x94;
constexpr uint8_t kInput = 0x80;
constexpr uint8_t kOutput = 0x90;

constexpr uint32_t kVendorUsagePage = 0xFF00;
constexpr uint32_t kApplication = 0x01;
constexpr uint32_t kDataVariableAbsolute = 0x02;

void AppendItem(std::vector<uint8_t>* out, uint8_t prefix, uint32_t data, int size) {
    // The two size bits code 4 data bytes as 3; sizes 0, 1 and 2 stand for themselves. Usage page
    // 0xFF00 in two bytes becomes 06 00 FF.
    const uint8_t sizeCode = static_cast<uint8_t>(size == 4 ? 3 : size);
    out->push_back(static_cast<uint8_t>(prefix | sizeCode));
    for (int i = 0; i < size; ++i) {
        out->push_back(static_cast<uint8_t>(data >> (8 * i)));
    }
}

void AppendUnsigned(std::vector<uint8_t>* out, uint8_t prefix, uint32_t value) {
    AppendItem(out, prefix, value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4);
}

void AppendReport(std::vector<uint8_t>* out, uint8_t mainItem, uint32_t usage, int bytes) {
    if (bytes <= 0) {
        return;
    }
    // For a 64-byte input report with usage 2 this adds 09 02 95 40 81 02.
    AppendUnsigned(out, kUsage, usage);
    AppendUnsigned(out, kReportCount, static_cast<uint32_t>(bytes));
    AppendUnsigned(out, mainItem, kDataVariableAbsolute);
}

}  // namespace

std::vector<uint8_t> MakeVendorDescriptor(int inputBytes, int outputBytes, uint8_t reportId) {
    std::vector<uint8_t> out;
    AppendUnsigned(&out, kUsagePage, kVendorUsagePage);
    AppendUnsigned(&out, kUsage, 0x01);
    AppendUnsigned(&out, kCollection, kApplication);
    if (reportId != 0) {
        AppendUnsigned(&out, kReportId, reportId);
    }
    AppendUnsigned(&out, kLogicalMinimum, 0);
    // Logical extents are signed (section 6.2.2.7): two bytes keep 255 positive.
    AppendItem(&out, kLogicalMaximum, 0xFF, 2);
    AppendUnsigned(&out, kReportSize, 8);
    AppendReport(&out, kInput, 0x02, inputBytes);
    AppendReport(&out, kOutput, 0x03, outputBytes);
    // Pushed directly, since this item carries no data and AppendUnsigned would add a byte.
    out.push_back(kEndCollection);
    return out;
}

}  // namespace krm
