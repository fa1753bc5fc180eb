/*
 * Collects report segments in one buffer and hands the bytes over once a request ends. Feed acts
 * on the type byte, and collecting_ tells whether a first segment has opened a message that is
 * still being built.
 */
#include "emulator/CRequestAssembler.h"

#include <algorithm>
#include <array>

#include "emulator/ModelMessageHeader.h"
#include "emulator/ModelProtocol.h"

namespace krm {

std::optional<std::vector<uint8_t>> CRequestAssembler::Feed(std::span<const uint8_t> report) {
    if (report.empty() || report.size() > kModelReportLength) {
        return std::nullopt;
    }
    // The zeroed array makes a short report count as a whole segment; the size check above keeps
    // the copy within it.
    std::array<uint8_t, kModelSegmentLength> segment{};
    std::copy(report.begin() + 1, report.end(), segment.begin());

    switch (static_cast<ModelReportType>(report[0])) {
        case ModelReportType::RequestFirst:
            buffer_.clear();
            collecting_ = true;
            Append(segment);
            return DeclaresSingleSegment() ? Complete() : std::nullopt;
        case ModelReportType::RequestMiddle:
            if (collecting_) {
                Append(segment);
            }
            return std::nullopt;
        case ModelReportType::RequestLast:
            if (!collecting_) {
                return std::nullopt;
            }
            Append(segment);
            // Append clears collecting_ when it drops an oversized message; without this second
            // check an empty message would be returned as a request.
            return collecting_ ? Complete() : std::nullopt;
        default:
            return std::nullopt;
    }
}

void CRequestAssembler::Reset() {
    buffer_.clear();
    collecting_ = false;
}

void CRequestAssembler::Append(std::span<const uint8_t> segment) {
    if (buffer_.size() + segment.size() > kModelAssemblyLimit) {
        Reset();
        return;
    }
    buffer_.insert(buffer_.end(), segment.begin(), segment.end());
}

std::optional<std::vector<uint8_t>> CRequestAssembler::Complete() {
    collecting_ = false;
    std::vector<uint8_t> message;
    // The swap hands over the bytes without copying and leaves buffer_ empty.
    message.swap(buffer_);
    return message;
}

bool CRequestAssembler::DeclaresSingleSegment() const {
    const auto header = ModelMessageHeader::Read(buffer_);
    return header && ModelMessageHeader::kSize + header->length <= kModelSegmentLength;
}

}  // namespace krm
