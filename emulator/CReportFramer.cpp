/*
 * Builds fixed-size input reports, each a type byte followed by at most one segment of data.
 * Response and Text decide whether a message goes out as a single report and pass the first type
 * of their family to Segments, which does the cutting. Notification and CompletionNotice fill one
 * report directly. No state is kept between calls, and bytes not filled stay zero.
 */
#include "emulator/CReportFramer.h"

#include <algorithm>

#include "emulator/ModelMessageHeader.h"

namespace krm {

namespace {

constexpr uint8_t kNotificationBigEndianKind = 3;
constexpr size_t kTextPrefixLength = 2;
constexpr size_t kMaxTextField = 0xFFFF;

// `bytes` must fit behind the type byte; callers pass at most kModelSegmentLength.
ModelInputReport SegmentReport(uint8_t type, std::span<const uint8_t> bytes) {
    ModelInputReport report{};
    report[0] = type;
    std::copy(bytes.begin(), bytes.end(), report.begin() + 1);
    return report;
}

}  // namespace

std::vector<ModelInputReport> CReportFramer::Response(std::span<const uint8_t> message) {
    const auto header = ModelMessageHeader::Read(message);
    if (!header) {
        return {};
    }
    // Goes by the length the header declares, not by the size of `message`, so bytes beyond one
    // segment are dropped when the header declares a short payload.
    const bool single = header->length <= kModelSingleReportPayload;
    return Segments(message, single, static_cast<uint8_t>(ModelReportType::ResponseFirst));
}

std::vector<ModelInputReport> CReportFramer::Text(uint8_t tag, std::span<const uint8_t> text) {
    const size_t field = text.size() + 1;  // the tag counts
    // The longest text accepted is 65534 bytes, which with the tag makes 0xFFFF.
    if (field > kMaxTextField) {
        return {};
    }
    std::vector<uint8_t> message;
    message.reserve(kTextPrefixLength + field);
    // Low byte first: a field of 0x0123 goes out as 0x23, 0x01.
    message.push_back(static_cast<uint8_t>(field & 0xFF));
    message.push_back(static_cast<uint8_t>(field >> 8));
    message.push_back(tag);
    message.insert(message.end(), text.begin(), text.end());
    return Segments(message, field <= kModelSingleReportText,
                    static_cast<uint8_t>(ModelReportType::TextFirst));
}

ModelInputReport CReportFramer::Notification(uint8_t kind, uint16_t value) {
    ModelInputReport report{};
    report[0] = static_cast<uint8_t>(ModelReportType::Notification);
    report[1] = kind;
    // For 0x1234 this kind sends 0x12, 0x34, while the others send only 0x34.
    if (kind == kNotificationBigEndianKind) {
        report[2] = static_cast<uint8_t>(value >> 8);
        report[3] = static_cast<uint8_t>(value & 0xFF);
    } else {
        report[2] = static_cast<uint8_t>(value & 0xFF);
    }
    return report;
}

ModelInputReport CReportFramer::CompletionNotice(uint8_t result) {
    ModelInputReport report{};
    report[0] = static_cast<uint8_t>(ModelReportType::Notification);
    report[1] = static_cast<uint8_t>(ModelMessageKind::CompletionNotice);
    report[2] = result;
    return report;
}

// First, middle and last types are consecutive for responses and texts alike.
std::vector<ModelInputReport> CReportFramer::Segments(std::span<const uint8_t> message, bool single,
                                                      uint8_t firstType) {
    if (single) {
        return {
            SegmentReport(firstType, message.first(std::min(message.size(), kModelSegmentLength)))};
    }
    std::vector<ModelInputReport> reports;
    for (size_t offset = 0; offset < message.size(); offset += kModelSegmentLength) {
        const size_t count = std::min(kModelSegmentLength, message.size() - offset);
        const bool first = offset == 0;
        const bool last = offset + count >= message.size();
        // From 0x83, three segments get 0x83, 0x84, 0x85 and two get 0x83, 0x85.
        const auto type = static_cast<uint8_t>(firstType + (first ? 0 : last ? 2 : 1));
        reports.push_back(SegmentReport(type, message.subspan(offset, count)));
    }
    return reports;
}

}  // namespace krm
