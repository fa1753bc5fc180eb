/*
 * Converts message headers between their wire bytes and fields, and derives an answer's header
 * from its request. Read and Bytes must keep the same byte positions, or a header would not
 * survive the round trip.
 */
#include "emulator/ModelMessageHeader.h"

namespace krm {

std::optional<ModelMessageHeader> ModelMessageHeader::Read(std::span<const uint8_t> bytes) {
    if (bytes.size() < kSize) {
        return std::nullopt;
    }
    ModelMessageHeader header;
    header.kind = bytes[0];
    header.opcode = static_cast<uint16_t>(bytes[1] | (bytes[2] << 8));
    header.value = bytes[3];
    header.target = bytes[4];
    header.statusDetail = bytes[5];
    // Taken as sent: the length is not compared with the bytes that follow the header.
    header.length = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    return header;
}

std::array<uint8_t, ModelMessageHeader::kSize> ModelMessageHeader::Bytes() const {
    return {kind,
            static_cast<uint8_t>(opcode & 0xFF),
            static_cast<uint8_t>(opcode >> 8),
            value,
            target,
            statusDetail,
            static_cast<uint8_t>(length & 0xFF),
            static_cast<uint8_t>(length >> 8)};
}

ModelMessageHeader ModelMessageHeader::AnswerTo(const ModelMessageHeader& request, uint8_t status,
                                                ModelRefusal detail) {
    ModelMessageHeader answer;
    // Kind 0 becomes 1 and kind 2 becomes 3; `value` and `length` stay 0.
    answer.kind = static_cast<uint8_t>(request.kind + 1);
    answer.opcode = request.opcode;
    answer.target = status;
    answer.statusDetail = static_cast<uint8_t>(detail);
    return answer;
}

}  // namespace krm
