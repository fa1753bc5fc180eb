/*
 * Lays out a sub-file as a 24-byte header followed by the payload.
 */
#include "resources/SubFile.h"

namespace krm {

std::vector<uint8_t> BuildSubFile(std::span<const uint8_t> payload, uint32_t identifier) {
    std::vector<uint8_t> bytes = {'S', 'I', 'A', 'M'};
    // Most significant byte first: 0x01020304 gives 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(identifier >> shift));
    }
    bytes.insert(bytes.end(), 8, 0);
    bytes.insert(bytes.end(), {'2', '0', '0', '0'});
    const auto length = static_cast<uint32_t>(payload.size());
    // Least significant byte first, unlike the identifier: 258 gives 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(length >> shift));
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

}  // namespace krm
