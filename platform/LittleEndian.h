#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace krm {

// Little-endian fields in byte buffers, the device's and the package's byte order. A field that
// does not fit whole inside the span is never touched: a read gives 0 and a write gives false,
// so a length taken from untrusted bytes cannot lead outside the buffer.

template <typename T>
constexpr bool FieldFits(std::span<const uint8_t> bytes, size_t at) {
    return at <= bytes.size() && bytes.size() - at >= sizeof(T);
}

template <typename T>
constexpr T ReadLittleEndian(std::span<const uint8_t> bytes, size_t at) {
    if (!FieldFits<T>(bytes, at)) {
        return 0;
    }
    T value = 0;
    for (size_t i = sizeof(T); i > 0; --i) {
        value = static_cast<T>((value << 8) | bytes[at + i - 1]);
    }
    return value;
}

template <typename T>
constexpr bool WriteLittleEndian(std::span<uint8_t> bytes, size_t at, T value) {
    if (!FieldFits<T>(bytes, at)) {
        return false;
    }
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return true;
}

constexpr uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
    return ReadLittleEndian<uint16_t>(bytes, at);
}

constexpr uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
    return ReadLittleEndian<uint32_t>(bytes, at);
}

constexpr bool WriteU16(std::span<uint8_t> bytes, size_t at, uint16_t value) {
    return WriteLittleEndian(bytes, at, value);
}

constexpr bool WriteU32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
    return WriteLittleEndian(bytes, at, value);
}

}  // namespace krm
