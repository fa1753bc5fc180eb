#pragma once

#include <cstddef>

#include "device/CommandRow.h"

namespace krm {

// The commands that move bytes between the device and a buffer the caller owns. The buffer's
// address is in the block's pointer record: `buffer` for reads, `data` for writes.

// Block position of n, the byte count of an addressed transfer (u16).
inline constexpr size_t kAddressedCountAt = 8;
// Answer bytes ahead of the data of an addressed read, echoing its request payload.
inline constexpr size_t kAddressedEchoBytes = 6;
// Largest n whose request or answer length still fits the 16-bit length field.
inline constexpr size_t kAddressedMaxBytes = 65535 - kAddressedEchoBytes;

// Fixed-length read: the row's results go to the block, its buffer bytes to `buffer`.
int ReadIntoBuffer(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

// Write of the row's block bytes followed by n bytes from `data`.
int WriteAddressed(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

// Read of n bytes into `buffer`; the answer carries them behind an echo of the request payload.
int ReadAddressed(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

}  // namespace krm
