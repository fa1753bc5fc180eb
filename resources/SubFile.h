#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace krm {

// A "SIAM" sub-file: magic, big-endian identifier, 8 zero bytes, "2000", the payload
// length and the payload. Tests break it by editing the bytes.
std::vector<uint8_t> BuildSubFile(std::span<const uint8_t> payload, uint32_t identifier = 0);

}  // namespace krm
