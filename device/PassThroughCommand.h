#pragma once

#include <cstddef>

#include "device/CommandRow.h"

namespace krm {

// Block position of L, the size of the caller's message buffer (u32); the buffer itself is the
// pointer record's `buffer`.
inline constexpr size_t kPassThroughSizeAt = 4;
// Largest message: the header and a payload of 65,535 bytes.
inline constexpr size_t kPassThroughMaxSize = 8 + 65535;

// Sends the caller's complete request message unchanged and copies the complete answer, header
// first, back into the same buffer: at most L bytes. The answer's kind and opcode are not
// compared; a failure status still gives -13, and an answer shorter than its length field -12,
// both leaving the buffer as it was.
int PassThrough(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

}  // namespace krm
