#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "device/CDeviceChannel.h"
#include "device/ProgressCallback.h"
#include "platform/LittleEndian.h"

namespace krm {

// Parameters and results of one numbered command: 188 bytes at fixed positions, little-endian.
// Pointers are 8 bytes here and would move every later position, so the commands that carry
// addresses take them from `pointers` instead; their slots in `bytes` stay unused.
struct CommandBlock {
    static constexpr size_t kSize = 188;
    static constexpr size_t kValue = 0;
    static constexpr size_t kTarget = 184;

    // Which command reads which field (the byte slots they replace stay unused):
    //   data      120, 124 (n = U16(8) bytes sent); 138, 161 (component or sub-file)
    //   buffer    106, 107 (1024 bytes), 117 (58 bytes), 121, 125 (n = U16(8) bytes) filled;
    //             166 (message of U32(4) bytes, sent, then overwritten by the answer)
    //   progress  138, 161, with `context`
    //   text      37 (installed when B[0] is not 0)
    struct Pointers {
        const uint8_t* data = nullptr;  // bytes the command sends
        uint8_t* buffer = nullptr;      // caller's buffer that the command fills
        ProgressCallback progress = nullptr;
        CDeviceChannel::TextCallback text = nullptr;
        uintptr_t context = 0;  // handed back to `progress`
    };

    std::array<uint8_t, kSize> bytes{};
    Pointers pointers;

    uint8_t Value() const { return bytes[kValue]; }
    uint8_t Target() const { return bytes[kTarget]; }

    uint16_t U16(size_t at) const { return ReadU16(bytes, at); }
    uint32_t U32(size_t at) const { return ReadU32(bytes, at); }
    void SetU16(size_t at, uint16_t v) { WriteU16(bytes, at, v); }
    void SetU32(size_t at, uint32_t v) { WriteU32(bytes, at, v); }
};

static_assert(sizeof(CommandBlock::bytes) == 188);

// A handler of one numbered command: builds its request, sends it, checks the answer.
using CommandHandler = int (*)(CDeviceChannel* channel, CommandBlock* block);

}  // namespace krm
