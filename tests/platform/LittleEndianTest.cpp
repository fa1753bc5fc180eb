#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/LittleEndian.h"

namespace krm {
namespace {

// The byte order is pinned to literal bytes here, so the helper cannot be wrong the same way on
// both sides of a test that writes with it and reads with it.
TEST(LittleEndianTest, ReadsTheLowByteFirst) {
    const std::array<uint8_t, 6> bytes = {0x11, 0x34, 0x12, 0x78, 0x56, 0xFF};
    EXPECT_EQ(ReadU16(bytes, 1), 0x1234);
    EXPECT_EQ(ReadU32(bytes, 1), 0x56781234u);
    EXPECT_EQ(ReadU16(bytes, 4), 0xFF56);
}

TEST(LittleEndianTest, WritesTheLowByteFirst) {
    std::vector<uint8_t> bytes(7, 0xEE);
    EXPECT_TRUE(WriteU16(bytes, 0, 0xBEEF));
    EXPECT_TRUE(WriteU32(bytes, 2, 0x01020304));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 0xEE}));
}

struct OutsideCase {
    size_t size;
    size_t at;
};

class FieldOutside : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(FieldOutside, IsNeitherReadNorWritten) {
    const OutsideCase& c = GetParam();
    std::vector<uint8_t> bytes(c.size, 0xAB);
    EXPECT_EQ(ReadU32(bytes, c.at), 0u);
    EXPECT_FALSE(WriteU32(bytes, c.at, 0x01020304));
    EXPECT_EQ(bytes, std::vector<uint8_t>(c.size, 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Spans, FieldOutside,
                         ::testing::Values(OutsideCase{0, 0}, OutsideCase{3, 0}, OutsideCase{8, 5},
                                           OutsideCase{8, 8}, OutsideCase{8, SIZE_MAX - 1}));

}  // namespace
}  // namespace krm
