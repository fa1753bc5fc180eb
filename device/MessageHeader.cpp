/*
 * Converts the header between struct and wire bytes field by field, so struct padding and host
 * byte order do not matter.
 */
#include "device/MessageHeader.h"

#include "platform/LittleEndian.h"

namespace krm {

MessageHeader MessageHeader::Read(const uint8_t* bytes) {
    MessageHeader header;
    header.kind = bytes[0];
    // The opcode starts at odd offset 1: bytes 01 09 there give 0x0901.
    header.opcode = ReadU16(std::span(bytes, kSize), 1);
    header.value = bytes[3];
    header.target = bytes[4];
    header.statusDetail = bytes[5];
    header.length = ReadU16(std::span(bytes, kSize), 6);
    return header;
}

void MessageHeader::Write(uint8_t* bytes) const {
    bytes[0] = kind;
    WriteU16(std::span(bytes, kSize), 1, opcode);
    bytes[3] = value;
    bytes[4] = target;
    bytes[5] = statusDetail;
    WriteU16(std::span(bytes, kSize), 6, length);
}

}  // namespace krm
