/*
 * Keeps written bytes in three maps and answers reads from them, filling whatever was never
 * written with a computed pattern, so a repeated read gives the same bytes until a write changes
 * them. Single values, payloads and addressed bytes live apart, so a write of one sort does not
 * show in a read of another. Reads look up without inserting, so they add no entries.
 */
#include "emulator/CRegisterStore.h"

#include <algorithm>

namespace krm {

void CRegisterStore::WriteValue(uint16_t opcode, uint8_t value) {
    values_[opcode] = value;
}

uint8_t CRegisterStore::ReadValue(uint16_t opcode) const {
    const auto found = values_.find(opcode);
    return found != values_.end() ? found->second : PatternByte(opcode, 0, 0);
}

void CRegisterStore::WritePayload(uint16_t opcode, uint8_t value, std::span<const uint8_t> payload,
                                  size_t selectorLength) {
    // first() needs a count within the span, so a payload shorter than the selector length becomes
    // its own key in full.
    const auto selector = payload.first(std::min(selectorLength, payload.size()));
    PayloadKey key{opcode, value, std::vector<uint8_t>(selector.begin(), selector.end())};
    // The stored payload keeps its selector bytes, and a second write under the same key replaces
    // all of it.
    payloads_[std::move(key)] = std::vector<uint8_t>(payload.begin(), payload.end());
}

std::vector<uint8_t> CRegisterStore::ReadPayload(uint16_t opcode, uint8_t value,
                                                 std::span<const uint8_t> selector,
                                                 size_t length) const {
    std::vector<uint8_t> answer(selector.begin(), selector.end());
    const auto found = payloads_.find(
        PayloadKey{opcode, value, std::vector<uint8_t>(selector.begin(), selector.end())});
    if (found != payloads_.end()) {
        answer = found->second;
    }
    // Cuts a long answer; the loop then pads a short one from its own end, so 4 stored bytes read
    // as 6 take pattern positions 4 and 5.
    answer.resize(std::min(answer.size(), length));
    for (size_t index = answer.size(); index < length; ++index) {
        answer.push_back(PatternByte(opcode, value, index));
    }
    return answer;
}

void CRegisterStore::WriteAddressed(uint16_t opcode, uint8_t value, uint32_t address,
                                    std::span<const uint8_t> bytes) {
    auto& space = spaces_[SpaceKey{opcode, value}];
    for (size_t index = 0; index < bytes.size(); ++index) {
        space[static_cast<uint32_t>(address + index)] = bytes[index];
    }
}

std::vector<uint8_t> CRegisterStore::ReadAddressed(uint16_t opcode, uint8_t value, uint32_t address,
                                                   size_t count) const {
    std::vector<uint8_t> bytes(count);
    const auto space = spaces_.find(SpaceKey{opcode, value});
    for (size_t index = 0; index < count; ++index) {
        // The cast wraps past 0xFFFFFFFF to 0, as in WriteAddressed, so both agree on the
        // position.
        const auto at = static_cast<uint32_t>(address + index);
        const bool written = space != spaces_.end() && space->second.contains(at);
        bytes[index] = written ? space->second.at(at) : PatternByte(opcode, value, at);
    }
    return bytes;
}

uint8_t CRegisterStore::PatternByte(uint16_t opcode, uint8_t value, size_t index) {
    // A mix that differs between opcodes, values and neighbouring positions.
    const size_t mixed = opcode * 31u + value * 7u + index * 13u + (index >> 8);
    // Opcode 0x10, value 1, index 2 gives 496 + 7 + 26 = 0x211, which folds to 0x13.
    return static_cast<uint8_t>(mixed ^ (mixed >> 8));
}

}  // namespace krm
