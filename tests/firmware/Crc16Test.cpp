/*
 * Checks the package checksum, CRC-16/GENIBUS, in two independent forms: Crc16, which works
 * through blocks of eight bytes, and GeneratorCrc16, the plain byte-wise loop of the component
 * builder. Fixed vectors tie both to known values, and a sweep over lengths and start offsets then
 * holds them to each other. Crc16Update carries the raw register between calls, without the final
 * XOR that Crc16 applies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "firmware/Crc16.h"
#include "resources/ComponentBuilder.h"

namespace krm {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct CrcVector {
    std::string_view text;
    uint16_t crc;
};

class Crc16Vectors : public testing::TestWithParam<CrcVector> {};

TEST_P(Crc16Vectors, MatchesGenibus) {
    EXPECT_EQ(Crc16(Bytes(GetParam().text)), GetParam().crc);
    EXPECT_EQ(GeneratorCrc16(Bytes(GetParam().text)), GetParam().crc);
}

// The empty text gives 0x0000 because the start register and the final XOR cancel out when no byte
// is fed in.
INSTANTIATE_TEST_SUITE_P(Crc16, Crc16Vectors,
                         testing::Values(CrcVector{"123456789", 0xD64E}, CrcVector{"", 0x0000},
                                         CrcVector{"A", 0x46EA}, CrcVector{"KRM-2468", 0xA9DB}));

TEST(Crc16, NoBytesFromNullIsZero) {
    EXPECT_EQ(Crc16(nullptr, 0), 0x0000);
}

// A message followed by its own checksum, high byte first, leaves the register at the residue.
TEST(Crc16, ResidueAfterOwnChecksum) {
    for (std::string_view text : {"123456789", "", "KRM-2468", "a longer message of some bytes"}) {
        std::vector<uint8_t> message(text.begin(), text.end());
        const uint16_t crc = Crc16(message.data(), message.size());
        message.push_back(static_cast<uint8_t>(crc >> 8));
        message.push_back(static_cast<uint8_t>(crc));
        // The raw register is compared, before any final XOR, so one constant fits every message.
        // For the empty text the checksum is 0x0000, and two zero bytes alone already lead to
        // 0x1D0F.
        EXPECT_EQ(Crc16Update(kCrc16Init, message.data(), message.size()), 0x1D0F) << text;
    }
}

// The sliced loop against the generator's byte-wise one, for every length and alignment around
// the 8-byte blocks, and chained over pieces.
TEST(Crc16, SlicedAgreesWithByteWise) {
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) {
        // The (i >> 3) term shifts the pattern from one block to the next, so blocks differ: index
        // 0 gives 5 and index 8 gives 312, stored as 56.
        data[i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 11 + 5);
    }
    // Starts 0 to 8 cover every position within an 8-byte block and the first one of the next.
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; length + start <= data.size(); ++length) {
            const std::span<const uint8_t> piece(data.data() + start, length);
            ASSERT_EQ(Crc16(piece), GeneratorCrc16(piece)) << start << " " << length;
        }
    }
    for (size_t cut = 0; cut <= data.size(); cut += 7) {
        const uint16_t reg = Crc16Update(kCrc16Init, data.data(), cut);
        const uint16_t whole = Crc16Update(reg, data.data() + cut, data.size() - cut);
        // Crc16Update returns the register without the final XOR, so it is applied here once,
        // after the last piece. Applying it between pieces would spoil the chain.
        EXPECT_EQ(whole ^ kCrc16XorOut, Crc16(data.data(), data.size())) << cut;
    }
}

}  // namespace
}  // namespace krm
