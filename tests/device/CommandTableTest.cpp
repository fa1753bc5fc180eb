/*
 * Checks the command table as data, row by row, and then dispatches the transfer codes to see that
 * their rows lead to the right handler. The table tests walk CommandTable::Rows() and compare
 * codes, opcodes, time-outs and targets with fixed totals or with the independent reference. The
 * transfer tests go through the application, since a row alone does not show what its handler
 * sends.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "device/CommandStatus.h"
#include "device/CommandTable.h"
#include "tests/device/CommandLinkFixture.h"
#include "tests/device/CommandReference.h"

namespace krm::test {
namespace {

// Dereferences the reference entry unchecked, so the code must be one that ExpectedFor knows.
bool HasCommonRequest(int code) {
    const ExpectedCommand expected = *ExpectedFor(code);
    return !expected.transfer && !expected.noRequest && !expected.passThrough;
}

// Counts the rows per code. The total of 167 and the count of one for each code together rule out
// gaps and duplicates.
TEST(CommandTable, HoldsEveryCodeFrom0To166Once) {
    std::vector<int> seen(CommandTable::kCodeCount, 0);
    for (const CommandRow& row : CommandTable::Rows()) {
        // The range is asserted before the code is used as an index into seen.
        ASSERT_GE(row.code, 0);
        ASSERT_LT(row.code, CommandTable::kCodeCount);
        ++seen[static_cast<size_t>(row.code)];
        EXPECT_NE(row.handler, nullptr) << "code " << row.code;
    }
    EXPECT_EQ(CommandTable::Rows().size(), 167u);
    EXPECT_EQ(seen, std::vector<int>(CommandTable::kCodeCount, 1));
}

// The values -1 and 167 lie directly outside the range 0 to 166. Run gets a null link here and
// must still answer with a status.
TEST(CommandTable, CodesOutsideTheTableAreUnsupported) {
    CommandBlock block;
    for (const int code : {-1, 167, 1000}) {
        EXPECT_EQ(CommandTable::Find(code), nullptr) << code;
        EXPECT_EQ(CommandTable::Run(code, nullptr, &block), kStatusUnsupported) << code;
    }
}

// Collects the kinds seen for each opcode and then counts how often each set of kinds occurs. The
// three groups add up to the total: 60 + 18 + 21 = 99.
TEST(CommandTable, Codes0To160Use99OpcodesInWriteAndReadPairs) {
    std::map<uint16_t, std::set<uint8_t>> kindsByOpcode;
    for (const CommandRow& row : CommandTable::Rows()) {
        if (row.code <= 160 && HasCommonRequest(row.code)) {
            kindsByOpcode[row.opcode].insert(row.kind);
        }
    }
    std::map<std::set<uint8_t>, int> opcodesByKinds;
    for (const auto& [opcode, kinds] : kindsByOpcode) {
        ++opcodesByKinds[kinds];
    }
    EXPECT_EQ(kindsByOpcode.size(), 99u);
    // A set of kinds that does not occur reads as 0 here, so the comparison fails instead of the
    // lookup.
    EXPECT_EQ(opcodesByKinds[(std::set<uint8_t>{kKindWrite, kKindRead})], 60);
    EXPECT_EQ(opcodesByKinds[(std::set<uint8_t>{kKindWrite})], 18);
    EXPECT_EQ(opcodesByKinds[(std::set<uint8_t>{kKindRead})], 21);
}

// Two checks work together: non-transfer rows must match the reference, and the complete set of
// exceptions must match the list below. A transfer row is held to 5000 ms by the list alone.
TEST(CommandTable, OnlyTheListedCodesWaitLongerThanFiveSeconds) {
    std::map<int, int> exceptions;
    for (const CommandRow& row : CommandTable::Rows()) {
        if (row.timeoutMs != 5000) {
            exceptions[row.code] = row.timeoutMs;
        }
        if (!ExpectedFor(row.code)->transfer) {
            EXPECT_EQ(row.timeoutMs, ExpectedFor(row.code)->timeoutMs) << "code " << row.code;
        }
    }
    const std::map<int, int> expected{{9, 60000},    {114, 60000}, {119, 60000}, {166, 60000},
                                      {154, 20000},  {155, 20000}, {121, 30000}, {125, 30000},
                                      {120, 120000}, {124, 120000}};
    EXPECT_EQ(exceptions, expected);
}

TEST(CommandTable, SixCodesSendTargetZero) {
    std::set<int> zeroTarget;
    for (const CommandRow& row : CommandTable::Rows()) {
        if (row.target == TargetRule::Zero) {
            zeroTarget.insert(row.code);
        }
    }
    EXPECT_EQ(zeroTarget, (std::set<int>{88, 90, 92, 94, 96, 109}));
}

// The firmware transfer codes sit in the same table; their handlers build their own messages.
struct TransferWiring {
    int code;
    uint8_t kind;
    uint16_t opcode;
};

class TransferRows : public CommandLinkTest,
                     public ::testing::WithParamInterface<TransferWiring> {};

// A write is answered with length 0 and a read with length 1, as its handler accepts them. The
// kind and opcode of the one request sent then tell which item handler ran.
TEST_P(TransferRows, RunTheItemHandlerOfTheirCode) {
    const TransferWiring& wiring = GetParam();
    const bool write = wiring.kind == kKindWrite;
    AnswerWith(Message(write ? kKindWriteAnswer : kKindReadAnswer, wiring.opcode, write ? 0 : 1,
                       std::vector<uint8_t>{0x42}));
    EXPECT_EQ(app.Dispatch(wiring.code), kStatusOk);
    const auto requests = device->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const MessageHeader sent = MessageHeader::Read(requests[0].data());
    EXPECT_EQ(sent.kind, wiring.kind);
    EXPECT_EQ(sent.opcode, wiring.opcode);
}

// Codes 162 and 163 share an opcode, as do 164 and 165, so the kind is what separates the two rows
// of a pair.
INSTANTIATE_TEST_SUITE_P(Items, TransferRows,
                         ::testing::Values(TransferWiring{162, kKindWrite, 0x0E00},
                                           TransferWiring{163, kKindRead, 0x0E00},
                                           TransferWiring{164, kKindWrite, 0x0E01},
                                           TransferWiring{165, kKindRead, 0x0E01}));

class TransferDataRows : public CommandLinkTest, public ::testing::WithParamInterface<int> {};

// No component is set up, so the handler has to fail. A negative status other than
// kStatusUnsupported shows that the handler ran, and the report count shows that it stopped before
// sending.
TEST_P(TransferDataRows, RefuseAMissingComponentBeforeSending) {
    const int status = app.Dispatch(GetParam());
    EXPECT_LT(status, 0);
    EXPECT_NE(status, kStatusUnsupported) << "the row must reach the transfer handler";
    EXPECT_EQ(ReportsWritten(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Components, TransferDataRows, ::testing::Values(138, 161));

}  // namespace
}  // namespace krm::test
