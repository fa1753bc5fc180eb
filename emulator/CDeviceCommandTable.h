#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "emulator/ModelProtocol.h"

namespace krm {

// What the device does with a request.
enum class ModelRole : uint8_t {
    StoreValue,      // write: keeps the header's value byte per opcode
    StorePayload,    // write: keeps the payload per opcode, value and selector
    AnswerByte,      // write answered with one payload byte
    ReadValue,       // read: answers in the header's value byte
    ReadPayload,     // read: answers what was stored, else a pattern
    AddressedWrite,  // write of address, count n and n bytes
    AddressedRead,   // read of n bytes at an address
    Restart,         // leaves the bus and returns in the mode the value names
    ReadMode,        // answers the current mode in the value byte
    ReadVersion,     // answers the version text of the component the value selects
    ComponentStart,
    ComponentBlock,
    ComponentFinish,
    SubFileStart,
    SubFileBlock,
    SubFileStep,
};

// One request the device knows. For the variable roles (addressed transfers, blocks) the lengths
// are those of the fixed part; the role's handler checks the rest.
struct ModelCommandRow {
    uint16_t opcode = 0;
    ModelMessageKind kind = ModelMessageKind::WriteRequest;
    ModelRole role = ModelRole::StoreValue;
    uint16_t requestLength = 0;
    uint16_t answerLength = 0;
};

// The device's side of the command table, by opcode and kind rather than by command code.
class CDeviceCommandTable {
  public:
    static std::span<const ModelCommandRow> Rows();

    // Null when the device does not know the request.
    static const ModelCommandRow* Find(uint16_t opcode, ModelMessageKind kind);

    // Leading payload bytes that select an entry of `opcode`: those its read sends.
    static size_t SelectorLength(uint16_t opcode);
};

}  // namespace krm
