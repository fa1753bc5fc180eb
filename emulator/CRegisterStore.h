#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <vector>

namespace krm {

// What the generic commands leave in the device: value bytes per opcode, payloads per opcode,
// value and selector, and addressed bytes per opcode and value. Anything never written reads as
// a deterministic pattern.
class CRegisterStore {
  public:
    void WriteValue(uint16_t opcode, uint8_t value);
    uint8_t ReadValue(uint16_t opcode) const;

    // The first `selectorLength` payload bytes select the entry, as a read sends them.
    void WritePayload(uint16_t opcode, uint8_t value, std::span<const uint8_t> payload,
                      size_t selectorLength);
    // `length` bytes: the stored payload, else the selector followed by the pattern.
    std::vector<uint8_t> ReadPayload(uint16_t opcode, uint8_t value,
                                     std::span<const uint8_t> selector, size_t length) const;

    void WriteAddressed(uint16_t opcode, uint8_t value, uint32_t address,
                        std::span<const uint8_t> bytes);
    std::vector<uint8_t> ReadAddressed(uint16_t opcode, uint8_t value, uint32_t address,
                                       size_t count) const;

    // The byte at `index` of what an unwritten entry reads as.
    static uint8_t PatternByte(uint16_t opcode, uint8_t value, size_t index);

  private:
    using PayloadKey = std::tuple<uint16_t, uint8_t, std::vector<uint8_t>>;
    using SpaceKey = std::tuple<uint16_t, uint8_t>;

    std::map<uint16_t, uint8_t> values_;
    std::map<PayloadKey, std::vector<uint8_t>> payloads_;
    std::map<SpaceKey, std::map<uint32_t, uint8_t>> spaces_;
};

}  // namespace krm
