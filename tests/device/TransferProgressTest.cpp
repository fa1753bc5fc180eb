#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "device/TransferProgress.h"

namespace krm::test {
namespace {

class AcceptedBytes : public ::testing::TestWithParam<uint32_t> {};

// Replays the reports of a whole transfer: each value, read back, gives the block end at which
// it was reported.
TEST_P(AcceptedBytes, GivesTheBlockEndEachValueWasReportedAt) {
    const uint32_t length = GetParam();
    EXPECT_EQ(AcceptedBytesAt(kTransferStarted, length), 0u);
    int last = kTransferStarted;
    uint32_t accepted = 0;
    while (accepted < length) {
        accepted += std::min(length - accepted, kTransferBlockSize);
        const int value = BlockProgress(accepted, length);
        if (value > last) {
            EXPECT_EQ(AcceptedBytesAt(value, length), accepted) << "value " << value;
            last = value;
        }
    }
    EXPECT_EQ(last, kLastBlockAccepted);
    EXPECT_EQ(AcceptedBytesAt(kTransferDone, length), length);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AcceptedBytes,
                         ::testing::Values(1u, 4095u, 4096u, 4097u, 8192u, 77u * 4096u,
                                           77u * 4096u + 1u, 100u * 4096u - 3u, 2726298u, 5u << 20,
                                           UINT32_MAX));

}  // namespace
}  // namespace krm::test
