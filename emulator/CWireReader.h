#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace krm {

// Little-endian fields of a received payload. Callers check the payload length first.
class CWireReader {
  public:
    static uint16_t U16(std::span<const uint8_t> bytes, size_t offset);
    static uint32_t U32(std::span<const uint8_t> bytes, size_t offset);
};

}  // namespace krm
