#pragma once

#include <cstdint>

namespace krm {

// The progress values of one transfer: 21 once the start is accepted, 22 to 98 as blocks are
// accepted (98 only once the last one is), 100 once the transfer has succeeded.
inline constexpr int kTransferStarted = 21;
inline constexpr int kLastBlockAccepted = 98;
inline constexpr int kTransferDone = 100;
inline constexpr uint32_t kTransferBlockSize = 4096;

// The value reported once `accepted` of `length` bytes have been accepted by the device.
int BlockProgress(uint32_t accepted, uint32_t length);

}  // namespace krm
