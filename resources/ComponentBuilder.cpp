/*
 * Generates firmware components from a seed, with optional deliberate defects. The setters only
 * store values and return the builder for chaining; Build() does the work on a new buffer, so it
 * can be called again with the same result. It lays down filler, writes the fields of the kind
 * over it, applies the patches, and then seals the masked kinds with a matching check word.
 * Corruption comes last, because sealing would otherwise repair or absorb it.
 */
#include "resources/ComponentBuilder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace krm {
namespace {

// The component layout, spelled out here again: the generator is a second, independent reading
// of the format, and tests pit it against the reader in krm_firmware.
constexpr size_t kTagOffset = 64;
constexpr size_t kVersionOffset = 68;
constexpr size_t kLengthOffset = 96;
constexpr size_t kHeaderLength = 100;
constexpr size_t kMaskKindOffset = 256;
constexpr size_t kMaskOffset = 260;
constexpr size_t kPayloadOffset = 512;
// The payload offset plus the trailer, 512 + 32: below this the masked length would be negative.
constexpr size_t kSealedMinLength = 544;
constexpr size_t kTrailerLength = 32;
// The record's last field is the format byte at offset 80.
constexpr size_t kRecordLength = 81;
constexpr size_t kDefaultMarkerOffset = 256;
// Right behind the four-byte tag, for components too short for the default place.
constexpr size_t kShortMarkerOffset = 4;

// Indexed by the value of PackageKind, so the order must match that enumeration.
constexpr std::array<const char*, 5> kTags = {"TIPA", "UAMC", "FWUP", "FQI ", "AGPF"};

// Entry n is the register after byte n has passed through eight shifts, top bit first, with
// polynomial 0x1021. For n = 1, seven shifts take 0x0100 to 0x8000 and the eighth gives 0x1021
// once cut to 16 bits.
std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned reg = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1;
        }
        table[n] = static_cast<uint16_t>(reg);
    }
    return table;
}

// Takes and returns the raw register without the final XOR, so a checksum can be carried on from a
// saved value, as Seal() does.
uint16_t CrcUpdate(uint16_t reg, const uint8_t* data, size_t length) {
    static const std::array<uint16_t, 256> table = MakeTable();
    for (size_t i = 0; i < length; ++i) {
        reg = static_cast<uint16_t>((reg << 8) ^ table[((reg >> 8) ^ data[i]) & 0xFF]);
    }
    return reg;
}

// Writes the whole field or nothing.
void Put(std::vector<uint8_t>& bytes, size_t offset, const void* data, size_t length) {
    // The first test keeps the subtraction in the second from wrapping.
    if (offset <= bytes.size() && bytes.size() - offset >= length) {
        std::memcpy(bytes.data() + offset, data, length);
    }
}

void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    const uint8_t le[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Put(bytes, offset, le, sizeof le);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Put(bytes, offset, le, sizeof le);
}

// A text field of `width` bytes: the text cut or padded with zero bytes.
void PutText(std::vector<uint8_t>& bytes, size_t offset, std::string_view text, size_t width) {
    // `width` must not exceed these eight bytes; the callers pass 4. "13" is stored as '1', '3'
    // and two zero bytes.
    std::array<uint8_t, 8> field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), width));
    Put(bytes, offset, field.data(), width);
}

// Deterministic filler (splitmix64).
void Fill(std::vector<uint8_t>& bytes, uint64_t seed) {
    uint64_t state = seed;
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The last round copies only what is left: 10 bytes take 8 and then 2.
        std::memcpy(bytes.data() + i, &z, std::min<size_t>(8, bytes.size() - i));
    }
}

// The mask step (its own inverse): the words from offset 512 over size - 544
// bytes, a final partial word taken whole, word i XORed with mask word i % 2.
void ApplyMask(std::vector<uint8_t>& bytes) {
    uint8_t mask[8];
    std::memcpy(mask, bytes.data() + kMaskOffset, sizeof mask);
    // Rounds up to whole words: a size of 546 leaves 2 bytes, so one word is masked, bytes 512 to
    // 515, and it covers the check flag at 514.
    const size_t words = (bytes.size() - kSealedMinLength + 3) / 4;
    for (size_t i = 0; i < words * 4; ++i) {
        // Eight mask bytes in turn are the two mask words in turn.
        bytes[kPayloadOffset + i] ^= mask[i % 8];
    }
}

}  // namespace

// Starts at 0xFFFF and inverts at the end, so empty data gives 0.
uint16_t GeneratorCrc16(std::span<const uint8_t> data) {
    return static_cast<uint16_t>(CrcUpdate(0xFFFF, data.data(), data.size()) ^ 0xFFFF);
}

// AGPF packs its version from two digits, hence "13" without a dot. The seed depends on the kind,
// so kinds of equal size still get different filler.
ComponentBuilder::ComponentBuilder(PackageKind kind, uint32_t size)
    : kind_(kind),
      size_(size),
      version_(kind == PackageKind::Agpf ? "13" : "3.13"),
      seed_(0x4B524D00u + static_cast<uint32_t>(kind)) {}

ComponentBuilder& ComponentBuilder::Version(std::string_view text) {
    version_ = std::string(text);
    return *this;
}

// Cuts to four characters and pads a shorter tag with zero bytes.
ComponentBuilder& ComponentBuilder::Tag(std::string_view tag) {
    tag_ = std::string(tag.substr(0, 4));
    tag_->resize(4, '\0');
    return *this;
}

ComponentBuilder& ComponentBuilder::Seed(uint32_t seed) {
    seed_ = seed;
    return *this;
}

// Copies the bytes, so the caller's buffer may go away before Build().
ComponentBuilder& ComponentBuilder::Patch(uint32_t offset, std::span<const uint8_t> bytes) {
    patches_.emplace_back(offset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return *this;
}

ComponentBuilder& ComponentBuilder::Patch(uint32_t offset, std::string_view bytes) {
    return Patch(offset, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Changes only the stored length; the buffer keeps the size given to the constructor.
ComponentBuilder& ComponentBuilder::LengthField(uint32_t value) {
    lengthField_ = value;
    return *this;
}

ComponentBuilder& ComponentBuilder::CheckFlag(uint16_t flag) {
    checkFlag_ = flag;
    return *this;
}

ComponentBuilder& ComponentBuilder::MaskKind(uint32_t kind) {
    maskKind_ = kind;
    return *this;
}

ComponentBuilder& ComponentBuilder::Mask(uint32_t word0, uint32_t word1) {
    mask0_ = word0;
    mask1_ = word1;
    return *this;
}

// Like CorruptMask(), this takes effect only on a component that Build() seals.
ComponentBuilder& ComponentBuilder::CorruptCheckWord() {
    corruptCheckWord_ = true;
    return *this;
}

ComponentBuilder& ComponentBuilder::CorruptMask() {
    corruptMask_ = true;
    return *this;
}

// `shift` is the distance from the marker to its record. Calling this also undoes an earlier
// NoMarker().
ComponentBuilder& ComponentBuilder::TipaMarker(uint32_t offset, uint32_t shift) {
    marker_ = true;
    markerOffset_ = offset;
    recordShift_ = shift;
    return *this;
}

ComponentBuilder& ComponentBuilder::NoMarker() {
    marker_ = false;
    return *this;
}

ComponentBuilder& ComponentBuilder::TipaRecordTag(std::string_view tag) {
    recordTag_ = std::string(tag);
    return *this;
}

ComponentBuilder& ComponentBuilder::TipaFormatChar(uint8_t c) {
    formatChar_ = c;
    return *this;
}

ComponentBuilder& ComponentBuilder::AgpfVersionByte(uint8_t bcd) {
    agpfVersion_ = bcd;
    return *this;
}

ComponentBuilder& ComponentBuilder::AgpfFormat(uint8_t format) {
    agpfFormat_ = format;
    return *this;
}

// Put() drops a field that does not fit whole, so a short component simply lacks its later fields.
void ComponentBuilder::BuildHeader(std::vector<uint8_t>& bytes) const {
    // Device code must not start like a "TIPA" or "AGPF" component.
    if (!bytes.empty() && (bytes[0] == 'T' || bytes[0] == 'A')) {
        bytes[0] ^= 0x80;
    }
    PutText(bytes, kTagOffset, tag_ ? *tag_ : kTags[static_cast<size_t>(kind_)], 4);
    PutText(bytes, kVersionOffset, version_, 4);
    PutLe32(bytes, kLengthOffset, lengthField_.value_or(size_));
    PutLe32(bytes, kMaskKindOffset, maskKind_);
    PutLe32(bytes, kMaskOffset, mask0_);
    PutLe32(bytes, kMaskOffset + 4, mask1_);
    // The trailer (check flag, check word, 28 zero bytes) goes in last, unless it would overlap the
    // 100-byte header; in a short component it may cover the mask fields.
    if (bytes.size() >= kHeaderLength + kTrailerLength) {
        // At the least size, 132, the trailer starts at 100, right behind the header. The check
        // word stays zero until Seal() fills it in.
        const size_t trailer = bytes.size() - kTrailerLength;
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(trailer), bytes.end(), 0);
        PutLe16(bytes, trailer, checkFlag_);
    }
}

void ComponentBuilder::BuildTipa(std::vector<uint8_t>& bytes) const {
    // No stray 0x01 "QVZ" marker anywhere in the filler.
    std::replace(bytes.begin(), bytes.end(), uint8_t{0x01}, uint8_t{0x03});
    PutText(bytes, 0, tag_ ? *tag_ : kTags[0], 4);
    if (!marker_) {
        return;
    }
    // An offset that was set wins. Otherwise the marker goes to 256 if the whole record still fits
    // there, which takes 337 bytes with no shift, and else to 4.
    const size_t marker = markerOffset_.value_or(
        bytes.size() >= kDefaultMarkerOffset + recordShift_ + kRecordLength ? kDefaultMarkerOffset
                                                                            : kShortMarkerOffset);
    const size_t record = marker + recordShift_;
    const uint8_t markerBytes[4] = {0x01, 'Q', 'V', 'Z'};
    const uint8_t recordStart[4] = {0x00, 0x40, 0x00, 0xC0};
    Put(bytes, marker, markerBytes, 4);
    Put(bytes, record, recordStart, 4);
    PutText(bytes, record + 72, recordTag_, 4);
    PutText(bytes, record + 76, version_, 4);
    Put(bytes, record + 80, &formatChar_, 1);
}

void ComponentBuilder::BuildAgpf(std::vector<uint8_t>& bytes) const {
    PutText(bytes, 0, tag_ ? *tag_ : kTags[4], 4);
    uint8_t bcd = 0;
    if (agpfVersion_) {
        bcd = *agpfVersion_;
    } else if (version_.size() >= 2) {
        // Packs the first two characters, which must be digits, into one byte: "13" gives 0x13.
        bcd = static_cast<uint8_t>(((version_[0] - '0') << 4) | ((version_[1] - '0') & 0x0F));
    }
    Put(bytes, 4, &bcd, 1);
    Put(bytes, 7, &agpfFormat_, 1);
    // Counts the bytes behind the first 12, so a size of 100 stores 88; below 12 it stores 0
    // instead of wrapping.
    PutLe32(bytes, 8, lengthField_.value_or(size_ >= 12 ? size_ - 12 : 0));
}

void ComponentBuilder::Seal(std::vector<uint8_t>& bytes) const {
    const size_t size = bytes.size();
    // Unmask, choose the two check word bytes that bring the checksum of the first size - 28
    // bytes to 0 (the register to 0xFFFF before the final XOR), mask again. The masked words may
    // reach into the check flag and check word; masking twice leaves the stored flag as set.
    ApplyMask(bytes);
    // Covers everything before the check word, including the check flag at size - 32. Computed
    // once, so each try below adds only two bytes.
    const uint16_t reg = CrcUpdate(0xFFFF, bytes.data(), size - 30);
    // From a given register the 65536 possible words lead to 65536 different results, so exactly
    // one gives 0xFFFF and the search finds it.
    for (unsigned word = 0; word <= 0xFFFF; ++word) {
        const uint8_t le[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
        if (CrcUpdate(reg, le, 2) == 0xFFFF) {
            bytes[size - 30] = le[0];
            bytes[size - 29] = le[1];
            break;
        }
    }
    ApplyMask(bytes);
}

std::vector<uint8_t> ComponentBuilder::Build() const {
    std::vector<uint8_t> bytes(size_);
    Fill(bytes, seed_);
    const bool masked =
        kind_ == PackageKind::Uamc || kind_ == PackageKind::Fwup || kind_ == PackageKind::Fqi;
    switch (kind_) {
        case PackageKind::Tipa:
            BuildTipa(bytes);
            break;
        case PackageKind::Agpf:
            BuildAgpf(bytes);
            break;
        default:
            BuildHeader(bytes);
            break;
    }
    // Applied in the order they were added, so a later patch wins where two overlap; bytes past
    // the end are dropped. Running before Seal() lets the check word cover them, and a patched
    // mask field is the mask that Seal() uses.
    for (const auto& [offset, patch] : patches_) {
        for (size_t i = 0; i < patch.size() && offset + i < bytes.size(); ++i) {
            bytes[offset + i] = patch[i];
        }
    }
    // Shorter components, and those with a check flag of 0, keep their payload unmasked and their
    // check word unset.
    if (masked && size_ >= kSealedMinLength && checkFlag_ != 0) {
        Seal(bytes);
        if (corruptCheckWord_) {
            // One flipped bit is enough, since only one check word fits the data.
            bytes[size_ - 30] ^= 0x01;
        }
        if (corruptMask_) {
            // Unmasking with this changed byte flips the lowest bit of payload bytes 512, 520, 528
            // and so on.
            bytes[kMaskOffset] ^= 0x01;
        }
    }
    return bytes;
}

}  // namespace krm
