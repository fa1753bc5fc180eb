#pragma once

#include <cstdint>
#include <span>

#include "device/CDeviceChannel.h"
#include "device/CommandBlock.h"
#include "device/ProgressCallback.h"

namespace krm {

// Firmware transfer commands. Each handler has the CommandHandler signature and returns 0 or a
// negative status code: -4 without a channel, -10 without a block.

// Command 138. Block: pointers.data = component, U32(4) = its length, pointers.progress and
// pointers.context = progress callback and its context. The component is validated first; the
// caller's bytes are read, never written.
int WriteComponent(CDeviceChannel* channel, CommandBlock* block);

// The message exchange of command 138 for a component of the given kind (0 to 4): start, blocks
// of 4096 bytes, finish. Reports 21 and 22 to 98 to `callback` (may be null).
int TransferComponent(CDeviceChannel* channel, const uint8_t* data, uint32_t length, int kind,
                      ProgressCallback callback, uintptr_t context);

// Command 161. Block: pointers.data = "SIAM" sub-file, U32(4) = its length, bytes 8 to 15 = step
// codes, I32(16) = how many of them to run (0 or less runs none, more than 8 gives -10),
// pointers.progress and pointers.context.
int WriteSubFile(CDeviceChannel* channel, CommandBlock* block);

// The message exchange of command 161: start, blocks of the payload, then each step with its
// acknowledgement and completion notice. Reports 21 and 22 to 98 to `callback` (may be null).
int TransferSubFile(CDeviceChannel* channel, const uint8_t* payload, uint32_t length,
                    std::span<const uint8_t> steps, ProgressCallback callback, uintptr_t context);

// Commands 162 to 165: write (block byte 1) or read back (into block byte 1) one byte of the
// device items at opcodes 0x0E00 and 0x0E01, with block byte 0 as `value` and byte 184 as
// `target`.
int WriteItem0E00(CDeviceChannel* channel, CommandBlock* block);  // 162
int ReadItem0E00(CDeviceChannel* channel, CommandBlock* block);   // 163
int WriteItem0E01(CDeviceChannel* channel, CommandBlock* block);  // 164
int ReadItem0E01(CDeviceChannel* channel, CommandBlock* block);   // 165

}  // namespace krm
