/*
 * Sums the forward differences between 32-bit ticks into a 64-bit time.
 */
#include "emulator/CTickExtender.h"

namespace krm {

uint64_t CTickExtender::Extend(uint32_t tick) {
    if (!last_) {
        last_ = tick;
        return elapsed_;
    }
    // Unsigned subtraction survives the wrap: 0xFFFFFFF0 to 0x10 gives 0x20.
    const auto delta = static_cast<uint32_t>(tick - *last_);
    if (static_cast<int32_t>(delta) > 0) {
        elapsed_ += delta;
        last_ = tick;
    }
    return elapsed_;
}

}  // namespace krm
