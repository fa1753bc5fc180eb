/*
 * Packs the workers' reports into a message's two parameters and unpacks them on the receiving
 * side. Each Decode mirrors its Encode and yields nothing when the id differs or a field is out of
 * range. Encode checks no ranges, so its caller must keep the fields within their bits: a progress
 * count of 256 would spill into the value.
 */
#include "workers/WorkerMessages.h"

#include "firmware/ComponentKind.h"

namespace krm {
namespace {

// A step report fills the upper half of wParam with its byte count, and ToU32 needs room for a
// full unsigned 32-bit value in a non-negative lParam.
static_assert(sizeof(uintptr_t) >= 8, "a progress or step report needs 64 bits");

constexpr int kProgressMax = 100;
constexpr int kValueShift = 16;
constexpr int kCountShift = 8;
constexpr int kStepIndexShift = 8;
constexpr int kStepBytesShift = 32;
constexpr uintptr_t kByte = 0xFF;

// A signed 32-bit value travels as its bit pattern in the low half.
uintptr_t FromInt(int value) {
    // Going through uint32_t prevents sign extension: -1 becomes 0xFFFFFFFF with the upper half
    // clear, which ToInt accepts and turns back into -1.
    return static_cast<uintptr_t>(static_cast<uint32_t>(value));
}

std::optional<int> ToInt(uintptr_t bits) {
    if (bits > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(bits)));
}

std::optional<uint32_t> ToU32(intptr_t bits) {
    if (bits < 0 || static_cast<uint64_t>(bits) > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(bits);
}

}  // namespace

Message LinkNotice::Encode() const {
    return Message{kId, FromInt(kind), static_cast<intptr_t>(value)};
}

std::optional<LinkNotice> LinkNotice::Decode(const Message& message) {
    const std::optional<int> kind = ToInt(message.wParam);
    // The lParam range is checked first so that the narrowing to int below cannot change the
    // value.
    if (message.id != kId || !kind || message.lParam < INT32_MIN || message.lParam > INT32_MAX) {
        return std::nullopt;
    }
    return LinkNotice{*kind, static_cast<int>(message.lParam)};
}

Message ProgressReport::Encode() const {
    // Index 2 of 5 at 40 percent packs as 0x280502: value from bit 16, count in bits 8 to 15,
    // index in the low byte.
    const uintptr_t packed = (static_cast<uintptr_t>(value) << kValueShift) |
                             (static_cast<uintptr_t>(count) << kCountShift) |
                             static_cast<uintptr_t>(index);
    return Message{kId, packed, static_cast<intptr_t>(acceptedBytes)};
}

std::optional<ProgressReport> ProgressReport::Decode(const Message& message) {
    const uintptr_t value = message.wParam >> kValueShift;
    const auto count = static_cast<uint32_t>((message.wParam >> kCountShift) & kByte);
    const auto index = static_cast<uint32_t>(message.wParam & kByte);
    const std::optional<uint32_t> bytes = ToU32(message.lParam);
    // The value is shifted down but not masked, so stray bits above it push it over 100 and the
    // message is refused. Index below count also keeps a decoded index within the job's entries.
    if (message.id != kId || value > kProgressMax || count == 0 || count > kComponentKinds ||
        index >= count || !bytes) {
        return std::nullopt;
    }
    return ProgressReport{index, count, static_cast<int>(value), *bytes};
}

Message ResultReport::Encode() const {
    return Message{kId, FromInt(status), 0};
}

std::optional<ResultReport> ResultReport::Decode(const Message& message) {
    const std::optional<int> status = ToInt(message.wParam);
    if (message.id != kId || !status || message.lParam != 0) {
        return std::nullopt;
    }
    return ResultReport{*status};
}

Message ModeReport::Encode() const {
    return Message{kId, FromInt(mode), 0};
}

std::optional<ModeReport> ModeReport::Decode(const Message& message) {
    const std::optional<int> mode = ToInt(message.wParam);
    // The bounds rely on the modes being consecutive, from -1 for unknown to 2 for update mode.
    if (message.id != kId || !mode || *mode < kModeUnknown || *mode > kModeUpdate ||
        message.lParam != 0) {
        return std::nullopt;
    }
    return ModeReport{*mode};
}

Message StepReport::Encode() const {
    // Writing entry 1 with 4096 bytes accepted packs as 0x0000100000000103: phase 3 in the low
    // byte, index from bit 8, bytes from bit 32.
    const uintptr_t packed = static_cast<uintptr_t>(state.phase) |
                             (static_cast<uintptr_t>(state.index) << kStepIndexShift) |
                             (static_cast<uintptr_t>(state.bytesWritten) << kStepBytesShift);
    return Message{kId, packed, static_cast<intptr_t>(tick)};
}

std::optional<StepReport> StepReport::Decode(const Message& message) {
    const auto phase = static_cast<uint8_t>(message.wParam & kByte);
    // The index has the 24 bits between the phase and the byte count; the mask keeps the byte
    // count out of it.
    const uintptr_t index = (message.wParam >> kStepIndexShift) & 0xFFFFFF;
    const std::optional<uint32_t> tick = ToU32(message.lParam);
    // kConfirming must stay the last phase, since a larger number is refused here before the cast
    // to the enum.
    if (message.id != kId || phase > static_cast<uint8_t>(UpdatePhase::kConfirming) ||
        index >= kComponentKinds || !tick) {
        return std::nullopt;
    }
    const UpdateState state{static_cast<UpdatePhase>(phase), static_cast<uint32_t>(index),
                            static_cast<uint32_t>(message.wParam >> kStepBytesShift)};
    return StepReport{state, *tick};
}

}  // namespace krm
