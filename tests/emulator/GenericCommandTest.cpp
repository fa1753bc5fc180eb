/*
 * Exercises the requests that the device model answers from its command table, without any faults.
 * Some tests loop over the table itself, so a new row is covered without a new test: they send
 * what the row asks for and compare the answer with the row, or write something and read it back.
 * The rest cover selectors, addressed memory, refusals and the mode read. Each test gets its own
 * model, so nothing written in one test is visible in another.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "emulator/CDeviceCommandTable.h"
#include "tests/emulator/ModelHost.h"

namespace krm {
namespace {

class GenericCommandTest : public testing::Test {
  protected:
    // Counts up from the seed, and the bytes wrap after 255, so they are all different only up to
    // a length of 256.
    static std::vector<uint8_t> Distinct(size_t length, uint8_t seed) {
        std::vector<uint8_t> bytes(length);
        std::iota(bytes.begin(), bytes.end(), seed);
        return bytes;
    }

    // Records a failure when no answer comes and returns an empty one, so callers can read fields
    // without checking. ASSERT cannot be used here because the method returns a value.
    HostAnswer MustExchange(uint8_t kind, uint16_t opcode, uint8_t value,
                            std::span<const uint8_t> payload = {}) {
        const auto answer = host.Exchange(kind, opcode, value, payload);
        EXPECT_TRUE(answer.has_value()) << std::hex << opcode;
        return answer.value_or(HostAnswer{});
    }

    // Must stay above the host, which is built from it; members are constructed in the order they
    // are declared.
    CDeviceModel model;
    ModelHost host{model};
};

TEST_F(GenericCommandTest, EveryFixedRowAnswersWithTheKindOpcodeAndLengthItExpects) {
    for (const ModelCommandRow& row : CDeviceCommandTable::Rows()) {
        // These roles answer in one exchange with lengths fixed by the row. Restart is left out
        // because it would take the device off the bus in mid-loop, and addressed commands because
        // their lengths depend on the count in the request.
        const bool fixed = row.role == ModelRole::StoreValue ||
                           row.role == ModelRole::StorePayload ||
                           row.role == ModelRole::AnswerByte || row.role == ModelRole::ReadValue ||
                           row.role == ModelRole::ReadPayload || row.role == ModelRole::ReadMode ||
                           row.role == ModelRole::ReadVersion;
        if (!fixed) {
            continue;
        }
        const auto kind = static_cast<uint8_t>(row.kind);
        const auto answer =
            MustExchange(kind, row.opcode, 0, std::vector<uint8_t>(row.requestLength, 0));
        EXPECT_EQ(answer.status, kModelStatusAccepted) << std::hex << row.opcode;
        // An answer has the kind number right after its request: a read request is 2 and its
        // answer 3.
        EXPECT_EQ(answer.kind, kind + 1) << std::hex << row.opcode;
        EXPECT_EQ(answer.opcode, row.opcode);
        EXPECT_EQ(answer.payload.size(), row.answerLength) << std::hex << row.opcode;
    }
}

TEST_F(GenericCommandTest, EveryStoredPayloadReadsBackThroughItsRead) {
    int pairs = 0;
    for (const ModelCommandRow& row : CDeviceCommandTable::Rows()) {
        // The write row is paired with the read of the same opcode; a write-only opcode gives null
        // and is skipped.
        const auto* read = CDeviceCommandTable::Find(row.opcode, ModelMessageKind::ReadRequest);
        if (row.role != ModelRole::StorePayload || read == nullptr) {
            continue;
        }
        // The low byte of the opcode is the seed, so 0x0106 starts at 6 and neighbouring opcodes
        // get different contents.
        const auto written = Distinct(row.requestLength, static_cast<uint8_t>(row.opcode));
        ASSERT_EQ(MustExchange(ModelHost::kWrite, row.opcode, 5, written).status, 0);
        // The read selects an entry by the first bytes of what was written. With a selector length
        // of 0 this is an empty span.
        const auto selector = std::span(written).first(read->requestLength);
        const auto answer = MustExchange(ModelHost::kRead, row.opcode, 5, selector);
        EXPECT_EQ(answer.payload, written) << std::hex << row.opcode;
        ++pairs;
    }
    // Guards against a loop that skips nearly everything and passes without testing much.
    EXPECT_GT(pairs, 30);
}

TEST_F(GenericCommandTest, EveryStoredValueReadsBackInTheValueByte) {
    int pairs = 0;
    for (const ModelCommandRow& row : CDeviceCommandTable::Rows()) {
        const auto* read = CDeviceCommandTable::Find(row.opcode, ModelMessageKind::ReadRequest);
        // Reads with another role, such as the mode read, do not return a stored byte and are left
        // out.
        if (row.role != ModelRole::StoreValue || read == nullptr ||
            read->role != ModelRole::ReadValue) {
            continue;
        }
        // A new value for each pair, 0xA0, 0xA1 and so on, so a constant or left-over byte cannot
        // pass.
        const auto value = static_cast<uint8_t>(0xA0 + pairs);
        ASSERT_EQ(MustExchange(ModelHost::kWrite, row.opcode, value).status, 0);
        // The read sends 0, so a model that merely echoed the value byte of the request would
        // fail.
        EXPECT_EQ(MustExchange(ModelHost::kRead, row.opcode, 0).value, value)
            << std::hex << row.opcode;
        ++pairs;
    }
    EXPECT_GT(pairs, 20);
}

// The first payload byte is the selector and is stored as part of the entry, so reading selector 1
// returns both bytes, 1 and 0x11. Both writes come before the reads, to show that the second does
// not replace the first.
TEST_F(GenericCommandTest, SelectorsKeepSeparateEntries) {
    const std::vector<uint8_t> first = {1, 0x11};
    const std::vector<uint8_t> second = {2, 0x22};
    MustExchange(ModelHost::kWrite, 0x000B, 0, first);
    MustExchange(ModelHost::kWrite, 0x000B, 0, second);
    EXPECT_EQ(MustExchange(ModelHost::kRead, 0x000B, 0, std::vector<uint8_t>{1}).payload, first);
    EXPECT_EQ(MustExchange(ModelHost::kRead, 0x000B, 0, std::vector<uint8_t>{2}).payload, second);
    const auto unwritten =
        MustExchange(ModelHost::kRead, 0x000B, 0, std::vector<uint8_t>{3}).payload;
    EXPECT_EQ(unwritten[0], 3) << "an unwritten entry echoes its selector";
}

// Two separate models must give the same bytes for something never written, so tests and hosts see
// repeatable data. The last check wants more than 8 different values among the 76 bytes.
TEST_F(GenericCommandTest, UnwrittenReadsAreDeterministicPatterns) {
    CDeviceModel other;
    ModelHost otherHost(other);
    const auto mine = MustExchange(ModelHost::kRead, 0x0005, 0).payload;
    const auto theirs = otherHost.Exchange(ModelHost::kRead, 0x0005, 0)->payload;
    const auto neighbour = MustExchange(ModelHost::kRead, 0x0007, 0).payload;
    EXPECT_EQ(mine, theirs);
    EXPECT_NE(std::vector(mine.begin(), mine.begin() + 8), neighbour);
    EXPECT_GT(std::set(mine.begin(), mine.end()).size(), 8u) << "not a constant filler";
}

TEST_F(GenericCommandTest, AddressedBytesReadBackAtTheirAddresses) {
    // The header is a four-byte address and a two-byte count, both low byte first, followed by the
    // data.
    std::vector<uint8_t> write = {0x00, 0x10, 0x00, 0x00, 100, 0};  // address 0x1000, 100 bytes
    const auto data = Distinct(100, 3);
    write.insert(write.end(), data.begin(), data.end());
    ASSERT_EQ(MustExchange(ModelHost::kWrite, 0x0800, 1, write).status, 0);

    const std::vector<uint8_t> read = {0x20, 0x10, 0x00, 0x00, 50, 0};  // 50 bytes at 0x1020
    const auto answer = MustExchange(ModelHost::kRead, 0x0800, 1, read);
    // The answer repeats the six header bytes before the data: 6 + 50 = 56.
    ASSERT_EQ(answer.payload.size(), 56u);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), answer.payload.begin()));
    // 0x1020 lies 32 bytes past the start of the write, so the 50 bytes come from data indexes 32
    // to 81, and the first of them is 3 + 32 = 35.
    EXPECT_TRUE(std::equal(data.begin() + 32, data.begin() + 82, answer.payload.begin() + 6));

    // Opcode 0x0802 reads a separate address space, so the same address must not show the bytes
    // written through 0x0800.
    const auto otherSpace = MustExchange(ModelHost::kRead, 0x0802, 1, read);
    EXPECT_FALSE(std::equal(data.begin() + 32, data.begin() + 82, otherSpace.payload.begin() + 6));
    // A count of 0 is valid and returns just the header.
    const auto empty =
        MustExchange(ModelHost::kRead, 0x0800, 1, std::vector<uint8_t>{0, 0, 0, 0, 0, 0});
    EXPECT_EQ(empty.payload.size(), 6u);
}

TEST_F(GenericCommandTest, AddressedTransfersCheckTheirCounts) {
    // The count says 10 but only 2 data bytes follow, so the length is wrong.
    const std::vector<uint8_t> shortWrite = {0, 0, 0, 0, 10, 0, 1, 2};
    EXPECT_EQ(MustExchange(ModelHost::kWrite, 0x0800, 0, shortWrite).statusDetail,
              static_cast<uint8_t>(ModelRefusal::BadLength));
    // This request has the right size, six bytes, but asks for 65535 bytes. The refusal is
    // therefore about the argument and not the length.
    const std::vector<uint8_t> tooMuch = {0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(MustExchange(ModelHost::kRead, 0x0800, 0, tooMuch).statusDetail,
              static_cast<uint8_t>(ModelRefusal::BadArgument));
}

struct RefusalCase {
    uint8_t kind;
    uint16_t opcode;
    size_t payloadLength;
    ModelRefusal reason;
};

class GenericRefusalTest : public GenericCommandTest,
                           public testing::WithParamInterface<RefusalCase> {};

// A refusal still names the request it belongs to through kind and opcode, so the host can match
// it, but it carries no payload.
TEST_P(GenericRefusalTest, RefusesWithAFailureStatusAndEchoes) {
    const auto& refusal = GetParam();
    const auto answer = MustExchange(refusal.kind, refusal.opcode, 0,
                                     std::vector<uint8_t>(refusal.payloadLength, 0));
    EXPECT_EQ(answer.status, kModelStatusRefused);
    EXPECT_EQ(answer.statusDetail, static_cast<uint8_t>(refusal.reason));
    EXPECT_EQ(answer.kind, refusal.kind + 1);
    EXPECT_EQ(answer.opcode, refusal.opcode);
    EXPECT_TRUE(answer.payload.empty());
}

// Lengths 3 and 5 for 0x0018 lie on both sides of 4, so too short and too long are both refused.
// The read of 0x000B lacks its one-byte selector, and 0x0002 takes no payload at all.
INSTANTIATE_TEST_SUITE_P(
    Requests, GenericRefusalTest,
    testing::Values(RefusalCase{ModelHost::kWrite, 0x0806, 0, ModelRefusal::UnknownRequest},
                    RefusalCase{ModelHost::kRead, 0x0100, 0, ModelRefusal::UnknownRequest},
                    RefusalCase{ModelHost::kWrite, 0x0018, 3, ModelRefusal::BadLength},
                    RefusalCase{ModelHost::kWrite, 0x0018, 5, ModelRefusal::BadLength},
                    RefusalCase{ModelHost::kRead, 0x000B, 0, ModelRefusal::BadLength},
                    RefusalCase{ModelHost::kWrite, 0x0002, 1, ModelRefusal::BadLength},
                    RefusalCase{ModelHost::kWrite, 0x0001, 2, ModelRefusal::BadLength}));

// The value byte is 1 for a model with default settings and 0 for one started in update mode.
TEST_F(GenericCommandTest, ModeReadTellsTheMode) {
    EXPECT_EQ(MustExchange(ModelHost::kRead, 0x0001, 0).value, 1);
    ModelSettings settings;
    settings.mode = ModelMode::Update;
    CDeviceModel loader(settings);
    ModelHost loaderHost(loader);
    EXPECT_EQ(loaderHost.Exchange(ModelHost::kRead, 0x0001, 0)->value, 0);
}

}  // namespace
}  // namespace krm
