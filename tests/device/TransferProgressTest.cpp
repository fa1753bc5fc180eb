#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "device/TransferProgress.h"

namespace krm::test {
namespace {

class BlockValues : public ::testing::TestWithParam<uint32_t> {};

// Replays the block ends of a whole transfer: the values never fall, stay inside the blocks'
// range and reach its end only with the last block.
TEST_P(BlockValues, GrowToTheLastBlockOnly) {
    const uint32_t length = GetParam();
    int last = kTransferStarted;
    uint32_t accepted = 0;
    while (accepted < length) {
        accepted += std::min(length - accepted, kTransferBlockSize);
        const int value = BlockProgress(accepted, length);
        ASSERT_GE(value, last) << "at " << accepted;
        ASSERT_LE(value, kLastBlockAccepted) << "at " << accepted;
        EXPECT_EQ(value == kLastBlockAccepted, accepted == length) << "at " << accepted;
        last = value;
    }
    EXPECT_EQ(last, kLastBlockAccepted);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BlockValues,
                         ::testing::Values(1u, 4095u, 4096u, 4097u, 8192u, 77u * 4096u,
                                           77u * 4096u + 1u, 100u * 4096u - 3u, 2726298u,
                                           5u << 20));

}  // namespace
}  // namespace krm::test
