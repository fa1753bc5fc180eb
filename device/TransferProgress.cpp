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

}  // namespace krm
