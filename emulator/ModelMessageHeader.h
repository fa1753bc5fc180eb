#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "emulator/ModelProtocol.h"

namespace krm {

// The 8-byte header of a request or answer, little-endian on the wire.
struct ModelMessageHeader {
    static constexpr size_t kSize = 8;

    uint8_t kind = 0;
    uint16_t opcode = 0;
    uint8_t value = 0;
    uint8_t target = 0;  // `status` in an answer
    uint8_t statusDetail = 0;
    uint16_t length = 0;

    // Empty when fewer than kSize bytes are given.
    static std::optional<ModelMessageHeader> Read(std::span<const uint8_t> bytes);
    std::array<uint8_t, kSize> Bytes() const;

    // The answer to `request`: kind + 1, the same opcode, with `status` and `detail`.
    static ModelMessageHeader AnswerTo(const ModelMessageHeader& request, uint8_t status,
                                       ModelRefusal detail);
};

}  // namespace krm
