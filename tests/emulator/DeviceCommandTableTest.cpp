/*
 * Checks the table that tells the emulated device how to treat each request: the opcode and
 * message kind pick a row, and the row gives a role and two payload lengths. Some tests walk all
 * rows for rules that hold across the table, such as unique keys and lengths that suit the role.
 * The others look up chosen keys, present and absent, so that an accidental edit of a row shows up
 * as a named case.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "emulator/CDeviceCommandTable.h"

namespace krm {
namespace {

// Component and sub-file transfers run over several requests, so these roles are kept out of the
// counts below.
bool IsTransferRole(ModelRole role) {
    return role == ModelRole::ComponentStart || role == ModelRole::ComponentBlock ||
           role == ModelRole::ComponentFinish || role == ModelRole::SubFileStart ||
           role == ModelRole::SubFileBlock || role == ModelRole::SubFileStep;
}

// Opcode group 0x0E belongs to the transfer commands, like the roles above.
bool IsGeneralCommand(const ModelCommandRow& row) {
    // The shift leaves the high byte of the opcode: 0x0E01 gives 0x0E and is left out, although
    // its role is the ordinary ReadPayload.
    return !IsTransferRole(row.role) && (row.opcode >> 8) != 0x0E;
}

TEST(DeviceCommandTable, GeneralOpcodesSplitIntoPairsWriteOnlyAndReadOnly) {
    // Collecting kinds in a set per opcode means a repeated row cannot inflate the counts.
    std::map<uint16_t, std::set<ModelMessageKind>> kinds;
    for (const ModelCommandRow& row : CDeviceCommandTable::Rows()) {
        if (IsGeneralCommand(row)) {
            kinds[row.opcode].insert(row.kind);
        }
    }
    int paired = 0;
    int writeOnly = 0;
    int readOnly = 0;
    for (const auto& [opcode, seen] : kinds) {
        // Each comparison adds 0 or 1. The expected 60, 18 and 21 add up to the 99 opcodes, so
        // adding or removing a general command means changing the total and one of the three parts
        // together.
        paired += seen.size() == 2;
        writeOnly += seen == std::set{ModelMessageKind::WriteRequest};
        readOnly += seen == std::set{ModelMessageKind::ReadRequest};
    }
    EXPECT_EQ(kinds.size(), 99u);
    EXPECT_EQ(paired, 60);
    EXPECT_EQ(writeOnly, 18);
    EXPECT_EQ(readOnly, 21);
}

TEST(DeviceCommandTable, EachOpcodeAndKindAppearsOnce) {
    std::set<std::pair<uint16_t, ModelMessageKind>> seen;
    for (const ModelCommandRow& row : CDeviceCommandTable::Rows()) {
        // The second member of the result is false when the pair was already in the set. EXPECT
        // lets the loop go on, so one run reports all duplicates.
        EXPECT_TRUE(seen.insert({row.opcode, row.kind}).second) << std::hex << row.opcode;
    }
}

TEST(DeviceCommandTable, RolesMatchKindsAndLengths) {
    for (const ModelCommandRow& row : CDeviceCommandTable::Rows()) {
        const bool write = row.kind == ModelMessageKind::WriteRequest;
        switch (row.role) {
            // A stored value travels in the value byte of the request, so neither direction has a
            // payload.
            case ModelRole::StoreValue:
                EXPECT_TRUE(write && row.requestLength == 0 && row.answerLength == 0);
                break;
            case ModelRole::StorePayload:
                EXPECT_TRUE(write && row.requestLength > 0 && row.answerLength == 0);
                break;
            // The answer carries its result in the value byte. The request length is left open
            // here.
            case ModelRole::ReadValue:
            case ModelRole::ReadMode:
                EXPECT_TRUE(!write && row.answerLength == 0);
                break;
            // The request may carry a selector, so only the answer length is checked: 0x0106 sends
            // 1 byte and gets 18 back.
            case ModelRole::ReadPayload:
                EXPECT_TRUE(!write && row.answerLength > 0);
                break;
            // Roles without a length rule pass unchecked; the lookup cases below pin examples of
            // several of them.
            default:
                break;
        }
    }
}

struct LookupCase {
    uint16_t opcode;
    ModelMessageKind kind;
    ModelRole role;
    uint16_t requestLength;
    uint16_t answerLength;
};

class DeviceCommandLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(DeviceCommandLookupTest, FindsTheRow) {
    const auto& expected = GetParam();
    const ModelCommandRow* row = CDeviceCommandTable::Find(expected.opcode, expected.kind);
    // ASSERT ends the test here, because the next lines dereference the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role, expected.role);
    EXPECT_EQ(row->requestLength, expected.requestLength);
    EXPECT_EQ(row->answerLength, expected.answerLength);
}

constexpr auto kW = ModelMessageKind::WriteRequest;
constexpr auto kR = ModelMessageKind::ReadRequest;

// The lengths are payload bytes only. The last case is in group 0x0E, which the split above leaves
// out but a lookup must still find.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceCommandLookupTest,
                         testing::Values(LookupCase{0x0001, kW, ModelRole::Restart, 0, 0},
                                         LookupCase{0x0006, kR, ModelRole::ReadVersion, 0, 16},
                                         LookupCase{0x0005, kR, ModelRole::ReadPayload, 0, 76},
                                         LookupCase{0x001B, kW, ModelRole::StorePayload, 181, 0},
                                         LookupCase{0x0106, kR, ModelRole::ReadPayload, 1, 18},
                                         LookupCase{0x0301, kR, ModelRole::ReadPayload, 4, 180},
                                         LookupCase{0x0800, kW, ModelRole::AddressedWrite, 6, 0},
                                         LookupCase{0x0802, kR, ModelRole::AddressedRead, 6, 6},
                                         LookupCase{0x0900, kW, ModelRole::ComponentStart, 7, 0},
                                         LookupCase{0x0901, kW, ModelRole::ComponentBlock, 6, 1},
                                         LookupCase{0x0B04, kW, ModelRole::AnswerByte, 0, 1},
                                         LookupCase{0x0B06, kR, ModelRole::ReadValue, 0, 0},
                                         LookupCase{0x0D0B, kW, ModelRole::SubFileStep, 0, 0},
                                         LookupCase{0x0E01, kR, ModelRole::ReadPayload, 0, 1}));

TEST(DeviceCommandTable, UnknownRequestsAreNotFound) {
    EXPECT_EQ(CDeviceCommandTable::Find(0x0806, kW), nullptr);  // the placeholder has no opcode
    EXPECT_EQ(CDeviceCommandTable::Find(0x0006, kW), nullptr);  // version text is read-only
    EXPECT_EQ(CDeviceCommandTable::Find(0x0902, kW), nullptr);
    // Only requests can be looked up. 0x0002 is a command the device accepts as a write, so it is
    // the answer kind that makes this fail.
    EXPECT_EQ(CDeviceCommandTable::Find(0x0002, ModelMessageKind::WriteAnswer), nullptr);
}

// The selector length is the number of payload bytes the read request sends to choose an entry.
// Zero also comes back for an opcode that has no read, so zero alone does not prove that a read
// exists.
TEST(DeviceCommandTable, SelectorIsWhatTheReadSends) {
    EXPECT_EQ(CDeviceCommandTable::SelectorLength(0x000B), 1u);
    EXPECT_EQ(CDeviceCommandTable::SelectorLength(0x0A03), 1u);
    EXPECT_EQ(CDeviceCommandTable::SelectorLength(0x0018), 0u);
    EXPECT_EQ(CDeviceCommandTable::SelectorLength(0x000C), 0u);  // write-only
}

}  // namespace
}  // namespace krm
