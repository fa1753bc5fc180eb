#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace krm {

// CRC-16/GENIBUS: polynomial 0x1021, most significant bit first, initial register
// 0xFFFF, no reflection, final XOR 0xFFFF. It serves the component integrity check and every
// transfer checksum. Check value: "123456789" gives 0xD64E; no bytes give 0x0000.
inline constexpr uint16_t kCrc16Init = 0xFFFF;
inline constexpr uint16_t kCrc16XorOut = 0xFFFF;

// The checksum of `length` bytes at `data` (null is allowed when `length` is 0).
uint16_t Crc16(const uint8_t* data, size_t length);
uint16_t Crc16(std::span<const uint8_t> data);

// The raw register after feeding `data` to a register holding `reg`, without the final XOR.
// Crc16(d) == Crc16Update(kCrc16Init, d) ^ kCrc16XorOut; chaining calls over consecutive pieces
// gives the same register as one call over the whole.
uint16_t Crc16Update(uint16_t reg, const uint8_t* data, size_t length);

}  // namespace krm
