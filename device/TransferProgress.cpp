#include "device/TransferProgress.h"

#include <algorithm>

namespace krm {
namespace {

constexpr uint64_t kBlockProgressSpan = kLastBlockAccepted - kTransferStarted;

}  // namespace

// 64-bit so that no length can overflow the product.
int BlockProgress(uint32_t accepted, uint32_t length) {
    const uint64_t value = uint64_t{accepted} * kBlockProgressSpan / length + kTransferStarted;
    return static_cast<int>(std::min<uint64_t>(value, kLastBlockAccepted));
}

uint32_t AcceptedBytesAt(int progress, uint32_t length) {
    if (progress <= kTransferStarted) {
        return 0;
    }
    if (progress >= kLastBlockAccepted) {
        return length;
    }
    // The fewest bytes whose value reaches `progress`, rounded up to the end of their block.
    const uint64_t steps = static_cast<uint64_t>(progress - kTransferStarted);
    const uint64_t least = (steps * length + kBlockProgressSpan - 1) / kBlockProgressSpan;
    const uint64_t blockEnd =
        (least + kTransferBlockSize - 1) / kTransferBlockSize * kTransferBlockSize;
    return static_cast<uint32_t>(std::min<uint64_t>(blockEnd, length));
}

}  // namespace krm
