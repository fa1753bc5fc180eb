/*
 * Tests the handlers that write and read one byte under opcodes 0x0E00 and 0x0E01, run against a
 * scripted device whose loader answers them. Three suites go over the command table and check the
 * request sent, or the returned status when the answer is wrong or missing; the round trip pairs
 * each write with the reads of both items. Where a call has to fail, the filled block is copied
 * first and compared afterwards, so a stray store shows up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "device/CommandStatus.h"
#include "device/TransferCommands.h"
#include "platform/Clock.h"
#include "tests/device/TransferFixture.h"

namespace krm::test {
namespace {

using ::testing::IsEmpty;

using Request = std::vector<uint8_t>;

// The write and the read of one item share an opcode, so `write` decides which message kind and
// length a test expects. `name` ends up in the gtest test name and has to be unique, made of
// letters, digits and underscores.
struct ItemCommand {
    std::string name;
    CommandHandler handler;
    uint16_t opcode;
    bool write;
};

const ItemCommand kCommands[] = {
    {"Code162", &WriteItem0E00, 0x0E00, true},
    {"Code163", &ReadItem0E00, 0x0E00, false},
    {"Code164", &WriteItem0E01, 0x0E01, true},
    {"Code165", &ReadItem0E01, 0x0E01, false},
};

class TransferItemTest : public TransferFixture {
  protected:
    // Gives neighbouring bytes different values, modulo 256: byte 0 becomes 0x01, byte 1 becomes
    // 0x08 and byte 184 becomes 0x09 (184 * 7 + 1 = 1289). A handler that picks the wrong one of
    // these three therefore fails the comparison.
    void FillBlock() {
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            block.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        }
    }
};

class ItemRequests : public TransferItemTest, public ::testing::WithParamInterface<ItemCommand> {};

TEST_P(ItemRequests, CarryValueTargetAndTheWrittenByte) {
    const ItemCommand& c = GetParam();
    FillBlock();
    ASSERT_EQ(c.handler(channel.get(), &block), kStatusOk);

    const std::vector<Request> requests = device->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const MessageHeader header = MessageHeader::Read(requests[0].data());
    EXPECT_EQ(header.kind, c.write ? kKindWrite : kKindRead);
    EXPECT_EQ(header.opcode, c.opcode);
    EXPECT_EQ(header.value, block.bytes[0]);
    EXPECT_EQ(header.target, block.bytes[184]);
    EXPECT_EQ(header.statusDetail, 0);
    // A write carries one payload byte and a read is the header alone, so the size check that
    // follows also catches trailing bytes.
    EXPECT_EQ(header.length, c.write ? 1 : 0);
    ASSERT_EQ(requests[0].size(), MessageHeader::kSize + header.length);
    if (c.write) {
        EXPECT_EQ(requests[0][8], block.bytes[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ItemRequests, ::testing::ValuesIn(kCommands),
                         [](const auto& testCase) { return testCase.param.name; });

// `otherRead` reads the item that `write` does not touch, which shows that the two opcodes do not
// share storage.
struct RoundTripCase {
    CommandHandler write;
    CommandHandler read;
    CommandHandler otherRead;
};

class ItemRoundTrip : public TransferItemTest,
                      public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ItemRoundTrip, ReadStoresTheDevicesByteInByteOneOnly) {
    block.bytes[1] = 0xC4;
    ASSERT_EQ(GetParam().write(channel.get(), &block), kStatusOk);
    // Overwrites byte 1 with 0x08, so the 0xC4 expected after the read has to come back from the
    // device.
    FillBlock();
    CommandBlock expected = block;
    expected.bytes[1] = 0xC4;

    ASSERT_EQ(GetParam().read(channel.get(), &block), kStatusOk);
    EXPECT_EQ(block.bytes, expected.bytes);

    // Byte 1 still holds 0xC4 here, so the zero proves that this read stored its answer too.
    ASSERT_EQ(GetParam().otherRead(channel.get(), &block), kStatusOk);
    EXPECT_EQ(block.bytes[1], 0x00) << "the other item was never written";
}

INSTANTIATE_TEST_SUITE_P(
    Items, ItemRoundTrip,
    ::testing::Values(RoundTripCase{&WriteItem0E00, &ReadItem0E00, &ReadItem0E01},
                      RoundTripCase{&WriteItem0E01, &ReadItem0E01, &ReadItem0E00}));

// Answers other than the accepted one, for every command.

struct BadAnswer {
    std::string name;
    int8_t kindShift;  // added to the accepted kind
    int opcodeShift;   // added to the accepted opcode
    // Must not be negative: the accepted length for a write is 0, and a sum below zero would turn
    // into a huge size_t.
    int lengthShift;   // added to the accepted length
    uint8_t status;
    int result;
};

// Each row spoils one property and leaves the others acceptable, so the result can be pinned on
// that property. The "Opcode" row turns 0x0E00 into 0x0E01, a valid opcode that belongs to the
// other item.
const BadAnswer kBadAnswers[] = {
    {"Kind", 1, 0, 0, 0x00, kStatusUnexpectedAnswer},
    {"KindTwoOff", 2, 0, 0, 0x00, kStatusUnexpectedAnswer},
    {"Opcode", 0, 1, 0, 0x00, kStatusUnexpectedAnswer},
    {"OpcodeHighByte", 0, 0x0100, 0, 0x00, kStatusUnexpectedAnswer},
    {"LengthLonger", 0, 0, 1, 0x00, kStatusUnexpectedAnswer},
    {"LengthFar", 0, 0, 300, 0x00, kStatusUnexpectedAnswer},
    {"Refused", 0, 0, 0, 0x01, kStatusDeviceRefused},
};

using BadAnswerParam = std::tuple<ItemCommand, BadAnswer>;

class ItemBadAnswer : public TransferItemTest,
                      public ::testing::WithParamInterface<BadAnswerParam> {};

TEST_P(ItemBadAnswer, FailsAndLeavesTheBlockAsItWas) {
    const ItemCommand command = std::get<0>(GetParam());
    const BadAnswer bad = std::get<1>(GetParam());
    loader->Replace(command.opcode, [command, bad](TransferLoader& self, const Request&, int) {
        const uint8_t kind = command.write ? kKindWriteAnswer : kKindReadAnswer;
        const size_t length = static_cast<size_t>((command.write ? 0 : 1) + bad.lengthShift);
        // The filler differs from the 0x08 that FillBlock puts in byte 1, so a handler that stores
        // before it checks the answer is caught.
        const std::vector<uint8_t> payload(length, 0xEE);
        self.Answer(static_cast<uint8_t>(kind + bad.kindShift),
                    static_cast<uint16_t>(command.opcode + bad.opcodeShift), payload, bad.status);
        // Keeps the loader from sending its regular answer behind the bad one.
        return true;
    });
    FillBlock();
    const CommandBlock before = block;

    EXPECT_EQ(command.handler(channel.get(), &block), bad.result);
    EXPECT_EQ(block.bytes, before.bytes);
}

// Pairs every command with every bad answer, 4 * 7 = 28 tests, named like "Code162_Kind".
INSTANTIATE_TEST_SUITE_P(Answers, ItemBadAnswer,
                         ::testing::Combine(::testing::ValuesIn(kCommands),
                                            ::testing::ValuesIn(kBadAnswers)),
                         [](const auto& testCase) {
                             return std::get<0>(testCase.param).name + "_" +
                                    std::get<1>(testCase.param).name;
                         });

class ItemFailures : public TransferItemTest, public ::testing::WithParamInterface<ItemCommand> {};

TEST_P(ItemFailures, NoAnswerTimesOutAndNoBlockIsRefused) {
    const ItemCommand& c = GetParam();
    // The calls with a null argument come first because the check for an empty write record holds
    // only until a real request goes out.
    EXPECT_EQ(c.handler(channel.get(), nullptr), kStatusBadParameter);
    EXPECT_EQ(c.handler(nullptr, &block), kStatusNoLink);
    EXPECT_THAT(device->Written(), IsEmpty());

    // Swallows the request: returning true without answering leaves the handler waiting until its
    // time-out, which the faster clock shortens.
    loader->Replace(c.opcode, [](TransferLoader&, const Request&, int) {
        Clock::SetSpeedup(1000);
        return true;
    });
    FillBlock();
    const CommandBlock before = block;
    EXPECT_EQ(c.handler(channel.get(), &block), kStatusTimeout);
    EXPECT_EQ(block.bytes, before.bytes);
}

INSTANTIATE_TEST_SUITE_P(Codes, ItemFailures, ::testing::ValuesIn(kCommands),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace krm::test
