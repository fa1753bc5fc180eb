#include "firmware/Crc16.h"

#include <array>

namespace krm {
namespace {

constexpr uint16_t kPoly = 0x1021;
constexpr int kSlices = 8;

using Table = std::array<uint16_t, 256>;

// tables[0][n] is the register after shifting n through the polynomial (entry 1 is 0x1021), the
// plain byte-wise table. tables[k][n] is the same byte followed by k zero bytes, so that
// eight bytes fold in with eight independent lookups (slicing-by-8), still one lookup per byte.
constexpr std::array<Table, kSlices> MakeTables() {
    std::array<Table, kSlices> tables{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned reg = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x8000) ? (reg << 1) ^ kPoly : reg << 1;
        }
        tables[0][n] = static_cast<uint16_t>(reg);
    }
    for (int k = 1; k < kSlices; ++k) {
        for (unsigned n = 0; n < 256; ++n) {
            const unsigned prev = tables[k - 1][n];
            tables[k][n] = static_cast<uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

constexpr std::array<Table, kSlices> kTables = MakeTables();
static_assert(kTables[0][1] == 0x1021);

}  // namespace

uint16_t Crc16Update(uint16_t reg, const uint8_t* data, size_t length) {
    unsigned r = reg;
    // Processing bytes b0 b1 ... from register r is processing (b0 ^ r.hi) (b1 ^ r.lo) ... from 0;
    // by linearity each of the eight bytes then contributes its table entry for the zero bytes
    // that follow it within the block.
    while (length >= kSlices) {
        r = kTables[7][data[0] ^ (r >> 8)] ^ kTables[6][data[1] ^ (r & 0xFF)] ^
            kTables[5][data[2]] ^ kTables[4][data[3]] ^ kTables[3][data[4]] ^ kTables[2][data[5]] ^
            kTables[1][data[6]] ^ kTables[0][data[7]];
        data += kSlices;
        length -= kSlices;
    }
    while (length-- > 0) {
        r = ((r << 8) ^ kTables[0][(r >> 8) ^ *data++]) & 0xFFFF;
    }
    return static_cast<uint16_t>(r);
}

uint16_t Crc16(const uint8_t* data, size_t length) {
    return static_cast<uint16_t>(Crc16Update(kCrc16Init, data, length) ^ kCrc16XorOut);
}

uint16_t Crc16(std::span<const uint8_t> data) {
    return Crc16(data.data(), data.size());
}

}  // namespace krm
