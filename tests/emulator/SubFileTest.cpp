/*
 * Drives the model through a sub-file transfer: a start request, blocks that carry the payload,
 * then numbered steps. BlockSender builds the requests and ModelHost sends them and records the
 * events that come back. The order matters, since a step is refused until the whole payload has
 * arrived. A separate parameterised test writes single bytes and reads them back, with no transfer
 * needed.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "tests/emulator/BlockSender.h"

namespace krm {
namespace {

// The members are built in declaration order and each helper refers to the one before it, so
// model, host and sender must stay in this order.
class SubFileTest : public testing::Test {
  protected:
    SubFileTest() {
        // 8202 bytes make two full blocks of 4096 and a last one of 10, which covers the short
        // final block.
        payload.resize(2 * 4096 + 10);
        std::iota(payload.begin(), payload.end(), uint8_t{9});
    }

    // Leaves the model with a complete payload, ready for steps. It returns void because the
    // ASSERT macros require that.
    void SendPayload() {
        ASSERT_EQ(sender.StartSubFile(payload)->status, 0);
        const auto blocks = sender.AllBlocks(payload, BlockSender::kSubFileBlock);
        ASSERT_EQ(blocks.size(), 3u);
        for (const HostAnswer& block : blocks) {
            ASSERT_EQ(block.status, 0);
            ASSERT_EQ(block.payload, std::vector<uint8_t>{0});
        }
    }

    std::vector<uint8_t> payload;
    CDeviceModel model;
    ModelHost host{model};
    BlockSender sender{host};
};

TEST_F(SubFileTest, EachStepIsAcknowledgedThenCompletedByANotice) {
    SendPayload();
    // The steps run in descending order, so the final check also proves that they are recorded as
    // received and not sorted.
    for (uint8_t step : {uint8_t{7}, uint8_t{3}}) {
        const size_t seen = host.events.size();
        ASSERT_TRUE(host.Request(ModelHost::kWrite, BlockSender::kSubFileStep, step));
        host.Drain();
        ASSERT_EQ(host.events.size(), seen + 2);
        const HostEvent& ack = host.events[seen];
        EXPECT_EQ(ack.answer.kind, 1);
        EXPECT_EQ(ack.answer.opcode, BlockSender::kSubFileStep);
        EXPECT_EQ(ack.answer.status, 0);
        const HostEvent& notice = host.events[seen + 1];
        ASSERT_EQ(notice.type, HostEvent::Type::Notification);
        EXPECT_EQ(notice.notification[0], 4);
        EXPECT_EQ(notice.notification[1], 0);
        // The notice is timed from the acknowledgement, not from the request.
        EXPECT_EQ(notice.at - ack.at, model.Settings().timing.stepMs);
    }
    EXPECT_EQ(model.SubFileSteps(), (std::vector<uint8_t>{7, 3}));
}

TEST_F(SubFileTest, StepsNeedTheWholeIntactPayload) {
    // A step is tried with no transfer open and again after one block of three. Both must be
    // refused as a bad state, and neither may be recorded.
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, BlockSender::kSubFileStep, 1)->statusDetail,
              static_cast<uint8_t>(ModelRefusal::BadState));
    ASSERT_EQ(sender.StartSubFile(payload)->status, 0);
    ASSERT_EQ(sender.Block(payload, 0, BlockSender::kSubFileBlock)->status, 0);
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, BlockSender::kSubFileStep, 1)->statusDetail,
              static_cast<uint8_t>(ModelRefusal::BadState));
    EXPECT_TRUE(model.SubFileSteps().empty());
}

TEST_F(SubFileTest, StartRefusesAnEmptyOrOversizePayload) {
    // The first four bytes are the payload size, low byte first: {0, 0, 0x10, 0} is 0x100000, the
    // largest size accepted, and {1, 0, 0x10, 0} is one more.
    const std::vector<uint8_t> empty = {0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> oversize = {1, 0, 0x10, 0, 0, 0};
    const std::vector<uint8_t> largest = {0, 0, 0x10, 0, 0, 0};
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, BlockSender::kSubFileStart, 0, empty)->status,
              kModelStatusRefused);
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, BlockSender::kSubFileStart, 0, oversize)->status,
              kModelStatusRefused);
    EXPECT_EQ(host.Exchange(ModelHost::kWrite, BlockSender::kSubFileStart, 0, largest)->status, 0);
}

TEST_F(SubFileTest, BadBlockChecksumIsRefused) {
    ASSERT_EQ(sender.StartSubFile(payload)->status, 0);
    const auto bytes = std::span(payload).first(4096);
    // The bytes are good and the checksum is one too high, so the checksum is the reason for the
    // refusal.
    const auto answer =
        sender.RawBlock(0, bytes, BlockSender::Checksum(bytes) + 1, BlockSender::kSubFileBlock);
    EXPECT_EQ(answer->statusDetail, static_cast<uint8_t>(ModelRefusal::BadChecksum));
}

struct ItemCase {
    uint16_t opcode;
    uint8_t value;
};

// SubFileTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ItemByteTest : public SubFileTest, public testing::WithParamInterface<ItemCase> {};

TEST_P(ItemByteTest, WrittenByteReadsBack) {
    const auto [opcode, value] = GetParam();
    // The sum is cut to a byte: for 200 it is 290, which is stored as 34.
    const std::vector<uint8_t> written = {static_cast<uint8_t>(0x5A + value)};
    ASSERT_EQ(host.Exchange(ModelHost::kWrite, opcode, value, written)->status, 0);
    const auto read = host.Exchange(ModelHost::kRead, opcode, value);
    EXPECT_EQ(read->kind, 3);
    EXPECT_EQ(read->payload, written);
}

INSTANTIATE_TEST_SUITE_P(Items, ItemByteTest,
                         testing::Values(ItemCase{0x0E00, 0}, ItemCase{0x0E00, 9},
                                         ItemCase{0x0E01, 0}, ItemCase{0x0E01, 200}));

}  // namespace
}  // namespace krm
