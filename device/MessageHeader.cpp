#include "device/MessageHeader.h"

namespace krm {

MessageHeader MessageHeader::Read(const uint8_t* bytes) {
    MessageHeader header;
    header.kind = bytes[0];
    header.opcode = static_cast<uint16_t>(bytes[1] | (bytes[2] << 8));
    header.value = bytes[3];
    header.target = bytes[4];
    header.statusDetail = bytes[5];
    header.length = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    return header;
}

void MessageHeader::Write(uint8_t* bytes) const {
    bytes[0] = kind;
    bytes[1] = static_cast<uint8_t>(opcode & 0xFF);
    bytes[2] = static_cast<uint8_t>(opcode >> 8);
    bytes[3] = value;
    bytes[4] = target;
    bytes[5] = statusDetail;
    bytes[6] = static_cast<uint8_t>(length & 0xFF);
    bytes[7] = static_cast<uint8_t>(length >> 8);
}

}  // namespace krm
