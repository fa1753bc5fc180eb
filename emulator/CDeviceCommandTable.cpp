/*
 * Describes each request the emulated device knows as a table row and looks rows up by opcode and
 * direction. CDeviceModel::React calls Find first, refuses a request without a row, and compares
 * the payload with the row's request length unless the role takes variable data. The role then
 * decides which handler runs. For stored payloads, CDeviceModel also asks SelectorLength how many
 * leading bytes tell the entries of one opcode apart. The table is constant and no state is kept,
 * so calls may come in any order.
 */
#include "emulator/CDeviceCommandTable.h"

#include <algorithm>
#include <array>

namespace krm {

namespace {

// Direction is half of a row's key, since many opcodes have both a write and a read row with
// different roles and lengths: 0x0001 restarts the device when written and answers the mode when
// read. A pair must stay unique, because Find stops at the first match and would not reach a
// second row. A request that exists in one direction only, such as the write 0x0003, is refused as
// unknown in the other.
constexpr auto kWrite = ModelMessageKind::WriteRequest;
// The lengths count payload bytes after the message header. React demands exactly the request
// length, except for AddressedWrite, ComponentBlock and SubFileBlock, where 6 is only the fixed
// front part and data follows. CDeviceModel takes the answer length from the row only for
// ReadPayload; the other handlers build their answers themselves, so a new value in the row of
// 0x0006 would not alter the 16 bytes ReadVersion sends.
constexpr auto kRead = ModelMessageKind::ReadRequest;

// opcode, kind, role, request payload length, answer payload length; each row ends with the host
// command code that sends it.
constexpr std::array kRows = std::to_array<ModelCommandRow>({
    {0x0000, kRead, ModelRole::ReadPayload, 3, 3},       // 0
    {0x0001, kWrite, ModelRole::Restart, 0, 0},          // 1
    {0x0001, kRead, ModelRole::ReadMode, 0, 0},          // 2
    {0x0002, kWrite, ModelRole::StoreValue, 0, 0},       // 3
    {0x0002, kRead, ModelRole::ReadValue, 0, 0},         // 4
    {0x0018, kWrite, ModelRole::StorePayload, 4, 0},     // 5
    {0x0018, kRead, ModelRole::ReadPayload, 0, 4},       // 6
    {0x0003, kWrite, ModelRole::StoreValue, 0, 0},       // 7
    {0x0019, kWrite, ModelRole::StoreValue, 0, 0},       // 8
    {0x0004, kWrite, ModelRole::StoreValue, 0, 0},       // 9
    {0x0005, kRead, ModelRole::ReadPayload, 0, 76},      // 10
    {0x0006, kRead, ModelRole::ReadVersion, 0, 16},      // 11
    {0x0007, kRead, ModelRole::ReadPayload, 0, 8},       // 12
    {0x0008, kRead, ModelRole::ReadPayload, 0, 1},       // 13
    {0x0009, kRead, ModelRole::ReadPayload, 0, 1},       // 14
    {0x000A, kWrite, ModelRole::StoreValue, 0, 0},       // 15
    {0x000A, kRead, ModelRole::ReadValue, 0, 0},         // 16
    {0x000B, kWrite, ModelRole::StorePayload, 2, 0},     // 17
    {0x000B, kRead, ModelRole::ReadPayload, 1, 2},       // 18
    {0x000C, kWrite, ModelRole::StorePayload, 1, 0},     // 19
    {0x000D, kWrite, ModelRole::StoreValue, 0, 0},       // 20
    {0x000D, kRead, ModelRole::ReadValue, 0, 0},         // 21
    {0x000E, kWrite, ModelRole::StorePayload, 1, 0},     // 22
    {0x000F, kWrite, ModelRole::StorePayload, 1, 0},     // 23
    {0x000F, kRead, ModelRole::ReadPayload, 0, 1},       // 24
    {0x0010, kWrite, ModelRole::StoreValue, 0, 0},       // 25
    {0x0010, kRead, ModelRole::ReadValue, 0, 0},         // 26
    {0x0011, kWrite, ModelRole::StoreValue, 0, 0},       // 27
    {0x0011, kRead, ModelRole::ReadValue, 0, 0},         // 28
    {0x0012, kWrite, ModelRole::StoreValue, 0, 0},       // 29
    {0x0012, kRead, ModelRole::ReadValue, 0, 0},         // 30
    {0x0013, kWrite, ModelRole::StorePayload, 1, 0},     // 31
    {0x0013, kRead, ModelRole::ReadPayload, 0, 1},       // 32
    {0x0014, kWrite, ModelRole::StoreValue, 0, 0},       // 33
    {0x0014, kRead, ModelRole::ReadValue, 0, 0},         // 34
    {0x0015, kWrite, ModelRole::StoreValue, 0, 0},       // 35
    {0x0015, kRead, ModelRole::ReadValue, 0, 0},         // 36
    {0x0016, kWrite, ModelRole::StoreValue, 0, 0},       // 37
    {0x0016, kRead, ModelRole::ReadValue, 0, 0},         // 38
    {0x0017, kWrite, ModelRole::StorePayload, 2, 0},     // 39
    {0x0017, kRead, ModelRole::ReadPayload, 0, 2},       // 40
    {0x001A, kWrite, ModelRole::StoreValue, 0, 0},       // 41
    {0x001A, kRead, ModelRole::ReadValue, 0, 0},         // 42
    {0x001B, kWrite, ModelRole::StorePayload, 181, 0},   // 43
    {0x001B, kRead, ModelRole::ReadPayload, 0, 181},     // 44
    {0x001C, kWrite, ModelRole::StorePayload, 20, 0},    // 45
    {0x001C, kRead, ModelRole::ReadPayload, 0, 20},      // 46
    {0x001D, kWrite, ModelRole::StorePayload, 2, 0},     // 47
    {0x001D, kRead, ModelRole::ReadPayload, 0, 2},       // 48
    {0x0100, kWrite, ModelRole::StoreValue, 0, 0},       // 49
    {0x0101, kWrite, ModelRole::StoreValue, 0, 0},       // 50
    {0x0101, kRead, ModelRole::ReadValue, 0, 0},         // 51
    {0x0102, kWrite, ModelRole::StorePayload, 2, 0},     // 52
    {0x0102, kRead, ModelRole::ReadPayload, 0, 2},       // 53
    {0x0103, kWrite, ModelRole::StorePayload, 2, 0},     // 54
    {0x0103, kRead, ModelRole::ReadPayload, 0, 2},       // 55
    {0x0104, kWrite, ModelRole::StorePayload, 1, 0},     // 56
    {0x0104, kRead, ModelRole::ReadPayload, 0, 1},       // 57
    {0x0105, kWrite, ModelRole::StorePayload, 2, 0},     // 58
    {0x0105, kRead, ModelRole::ReadPayload, 0, 2},       // 59
    {0x0106, kWrite, ModelRole::StorePayload, 18, 0},    // 60
    {0x0106, kRead, ModelRole::ReadPayload, 1, 18},      // 61
    {0x0107, kWrite, ModelRole::StorePayload, 1, 0},     // 62
    {0x0107, kRead, ModelRole::ReadPayload, 0, 1},       // 63
    {0x0108, kWrite, ModelRole::StorePayload, 1, 0},     // 64
    {0x0108, kRead, ModelRole::ReadPayload, 0, 1},       // 65
    {0x0109, kWrite, ModelRole::StorePayload, 1, 0},     // 66
    {0x0109, kRead, ModelRole::ReadPayload, 0, 1},       // 67
    {0x010A, kWrite, ModelRole::StoreValue, 0, 0},       // 68
    {0x010A, kRead, ModelRole::ReadValue, 0, 0},         // 69
    {0x0113, kWrite, ModelRole::StorePayload, 18, 0},    // 70
    {0x0113, kRead, ModelRole::ReadPayload, 1, 18},      // 71
    {0x010B, kWrite, ModelRole::StoreValue, 0, 0},       // 72
    {0x010B, kRead, ModelRole::ReadValue, 0, 0},         // 73
    {0x010C, kWrite, ModelRole::StorePayload, 2, 0},     // 74
    {0x010C, kRead, ModelRole::ReadPayload, 0, 2},       // 75
    {0x010D, kWrite, ModelRole::StoreValue, 0, 0},       // 76
    {0x010D, kRead, ModelRole::ReadValue, 0, 0},         // 77
    {0x010E, kWrite, ModelRole::StoreValue, 0, 0},       // 78
    {0x010E, kRead, ModelRole::ReadValue, 0, 0},         // 79
    {0x010F, kWrite, ModelRole::StoreValue, 0, 0},       // 80
    {0x010F, kRead, ModelRole::ReadValue, 0, 0},         // 81
    {0x0110, kWrite, ModelRole::StoreValue, 0, 0},       // 82
    {0x0110, kRead, ModelRole::ReadValue, 0, 0},         // 83
    {0x0111, kWrite, ModelRole::StoreValue, 0, 0},       // 84
    {0x0111, kRead, ModelRole::ReadValue, 0, 0},         // 85
    {0x0112, kWrite, ModelRole::StoreValue, 0, 0},       // 86
    {0x0112, kRead, ModelRole::ReadValue, 0, 0},         // 87
    {0x0114, kWrite, ModelRole::StoreValue, 0, 0},       // 88
    {0x0114, kRead, ModelRole::ReadValue, 0, 0},         // 89
    {0x0115, kWrite, ModelRole::StoreValue, 0, 0},       // 90
    {0x0115, kRead, ModelRole::ReadValue, 0, 0},         // 91
    {0x0116, kWrite, ModelRole::StoreValue, 0, 0},       // 92
    {0x0116, kRead, ModelRole::ReadValue, 0, 0},         // 93
    {0x0117, kWrite, ModelRole::StoreValue, 0, 0},       // 94
    {0x0117, kRead, ModelRole::ReadValue, 0, 0},         // 95
    {0x0118, kWrite, ModelRole::StorePayload, 1, 0},     // 96
    {0x0118, kRead, ModelRole::ReadPayload, 0, 1},       // 97
    {0x0119, kWrite, ModelRole::StorePayload, 181, 0},   // 98
    {0x0119, kRead, ModelRole::ReadPayload, 0, 181},     // 99
    {0x011A, kWrite, ModelRole::StorePayload, 1, 0},     // 100
    {0x011A, kRead, ModelRole::ReadPayload, 0, 1},       // 101
    {0x0200, kRead, ModelRole::ReadPayload, 0, 2},       // 102
    {0x0201, kRead, ModelRole::ReadPayload, 0, 2},       // 103
    {0x0202, kRead, ModelRole::ReadValue, 0, 0},         // 104
    {0x0203, kRead, ModelRole::ReadPayload, 0, 1},       // 105
    {0x0204, kRead, ModelRole::ReadPayload, 0, 1024},    // 106
    {0x0205, kRead, ModelRole::ReadPayload, 0, 1024},    // 107
    {0x0206, kRead, ModelRole::ReadPayload, 0, 2},       // 108
    {0x0207, kRead, ModelRole::ReadPayload, 0, 5},       // 109
    {0x0300, kRead, ModelRole::ReadPayload, 0, 4},       // 110
    {0x0301, kRead, ModelRole::ReadPayload, 4, 180},     // 111
    {0x0303, kWrite, ModelRole::StorePayload, 1, 0},     // 112
    {0x0303, kRead, ModelRole::ReadPayload, 0, 1},       // 113
    {0x0302, kWrite, ModelRole::StoreValue, 0, 0},       // 114
    {0x0400, kWrite, ModelRole::StoreValue, 0, 0},       // 115
    {0x0401, kRead, ModelRole::ReadPayload, 0, 1},       // 116
    {0x0402, kRead, ModelRole::ReadPayload, 0, 59},      // 117
    {0x0700, kRead, ModelRole::ReadPayload, 0, 160},     // 118
    {0x0701, kWrite, ModelRole::StoreValue, 0, 0},       // 119
    {0x0800, kWrite, ModelRole::AddressedWrite, 6, 0},   // 120
    {0x0800, kRead, ModelRole::AddressedRead, 6, 6},     // 121
    {0x0801, kWrite, ModelRole::StorePayload, 2, 0},     // 122
    {0x0801, kRead, ModelRole::ReadPayload, 1, 2},       // 123
    {0x0802, kWrite, ModelRole::AddressedWrite, 6, 0},   // 124
    {0x0802, kRead, ModelRole::AddressedRead, 6, 6},     // 125
    {0x0803, kWrite, ModelRole::StorePayload, 2, 0},     // 126
    {0x0803, kRead, ModelRole::ReadPayload, 1, 2},       // 127
    {0x0804, kWrite, ModelRole::StorePayload, 4, 0},     // 128
    {0x0805, kWrite, ModelRole::StorePayload, 4, 0},     // 129
    {0x0807, kWrite, ModelRole::StorePayload, 16, 0},    // 131
    {0x0808, kWrite, ModelRole::StorePayload, 2, 0},     // 132
    {0x0808, kRead, ModelRole::ReadPayload, 0, 2},       // 133
    {0x0809, kWrite, ModelRole::StorePayload, 2, 0},     // 134
    {0x0809, kRead, ModelRole::ReadPayload, 0, 2},       // 135
    {0x080A, kWrite, ModelRole::StorePayload, 1, 0},     // 136
    {0x080A, kRead, ModelRole::ReadPayload, 0, 1},       // 137
    {0x0900, kWrite, ModelRole::ComponentStart, 7, 0},   // 138
    {0x0901, kWrite, ModelRole::ComponentBlock, 6, 1},   // 138
    {0x0903, kWrite, ModelRole::ComponentFinish, 0, 0},  // 138
    {0x0A00, kWrite, ModelRole::StoreValue, 0, 0},       // 139
    {0x0A01, kWrite, ModelRole::StorePayload, 16, 0},    // 140
    {0x0A01, kRead, ModelRole::ReadPayload, 0, 16},      // 141
    {0x0A02, kWrite, ModelRole::StorePayload, 4, 0},     // 142
    {0x0A02, kRead, ModelRole::ReadPayload, 0, 4},       // 143
    {0x0A03, kWrite, ModelRole::StorePayload, 3, 0},     // 144
    {0x0A03, kRead, ModelRole::ReadPayload, 1, 3},       // 145
    {0x0A04, kWrite, ModelRole::StorePayload, 2, 0},     // 146
    {0x0A04, kRead, ModelRole::ReadPayload, 0, 2},       // 147
    {0x0A05, kRead, ModelRole::ReadPayload, 0, 16},      // 148
    {0x0B00, kWrite, ModelRole::StorePayload, 2, 0},     // 149
    {0x0B01, kWrite, ModelRole::StorePayload, 3, 0},     // 150
    {0x0B02, kWrite, ModelRole::StorePayload, 6, 0},     // 151
    {0x0B03, kWrite, ModelRole::StorePayload, 3, 0},     // 152
    {0x0B03, kRead, ModelRole::ReadPayload, 1, 3},       // 153
    {0x0B04, kWrite, ModelRole::AnswerByte, 0, 1},       // 154
    {0x0B05, kWrite, ModelRole::AnswerByte, 0, 1},       // 155
    {0x0B06, kWrite, ModelRole::StoreValue, 0, 0},       // 156
    {0x0B06, kRead, ModelRole::ReadValue, 0, 0},         // 157
    {0x0B07, kRead, ModelRole::ReadValue, 0, 0},         // 158
    {0x0D00, kWrite, ModelRole::StorePayload, 1, 0},     // 159
    {0x0D00, kRead, ModelRole::ReadPayload, 0, 1},       // 160
    {0x0D08, kWrite, ModelRole::SubFileStart, 6, 0},     // 161
    {0x0D09, kWrite, ModelRole::SubFileBlock, 6, 1},     // 161
    {0x0D0B, kWrite, ModelRole::SubFileStep, 0, 0},      // 161
    {0x0E00, kWrite, ModelRole::StorePayload, 1, 0},     // 162
    {0x0E00, kRead, ModelRole::ReadPayload, 0, 1},       // 163
    {0x0E01, kWrite, ModelRole::StorePayload, 1, 0},     // 164
    {0x0E01, kRead, ModelRole::ReadPayload, 0, 1},       // 165
});

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run.
// Rows follow the host command codes, but a code is not an index: code 130 has no row and codes
// 138 and 161 have three each, so code 131 sits at index 130 and code 139 at index 140.
std::span<const ModelCommandRow> CDeviceCommandTable::Rows() {
    return kRows;
}

// Searches linearly from the top. The opcodes are not in ascending order, as 0x0018 stands before
// 0x0003 and 0x0113 before 0x010B, so a binary search could miss rows. A kind that is neither a
// write nor a read request matches nothing and gives null, just like an unknown opcode.
const ModelCommandRow* CDeviceCommandTable::Find(uint16_t opcode, ModelMessageKind kind) {
    // Both fields must match. By opcode alone, a read of 0x0018 would find the write row above its
    // own, and React would expect 4 payload bytes where the read sends none.
    const auto row = std::find_if(kRows.begin(), kRows.end(), [&](const ModelCommandRow& entry) {
        return entry.opcode == opcode && entry.kind == kind;
    });
    // The end iterator must not be dereferenced, so it becomes null instead. Any other result
    // points into the constant table: the caller does not own it and may keep it.
    return row == kRows.end() ? nullptr : &*row;
}

// Tells how a stored payload splits into selector and data. The write carries both, while the
// matching read sends only the selector, so the read row's request length is the selector's
// length. For 0x0106 the write has 18 bytes and the read sends 1, so the first of the 18 picks the
// entry. For 0x0018 the read sends nothing and the result is 0. PerformGeneric uses the result
// when it stores a payload, so a read row's request length must not exceed that of its write row.
size_t CDeviceCommandTable::SelectorLength(uint16_t opcode) {
    // The read row is wanted even though the caller is handling a write. Some opcodes have no read
    // row, such as 0x000C, and then no byte of the payload is a selector.
    const ModelCommandRow* read = Find(opcode, kRead);
    // The role test keeps out reads whose request bytes are not a selector: 0x0800 sends 6 bytes
    // when read, but they are an address and a count, so the result is 0. The null test has to
    // come first, because the role is read through the pointer.
    return read != nullptr && read->role == ModelRole::ReadPayload ? read->requestLength : 0;
}

}  // namespace krm
