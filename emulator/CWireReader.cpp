/*
 * Builds integers from single bytes, so the host's own byte order and alignment don't matter.
 */
#include "emulator/CWireReader.h"

namespace krm {

uint16_t CWireReader::U16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t CWireReader::U32(std::span<const uint8_t> bytes, size_t offset) {
    // Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(U16(bytes, offset)) |
           (static_cast<uint32_t>(U16(bytes, offset + 2)) << 16);
}

}  // namespace krm
