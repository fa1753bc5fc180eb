#include "firmware/CFirmFile.h"

#include <cstring>
#include <new>
#include <span>

#include "firmware/ComponentKind.h"
#include "firmware/Crc16.h"
#include "platform/LittleEndian.h"

namespace krm {
namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// "TIPA" version record: found after the first 0x01 "QVZ" marker, within the 8
// positions that start at the marker's first byte.
constexpr uint8_t kTipaMarker[4] = {0x01, 'Q', 'V', 'Z'};
constexpr uint8_t kRecordStart[4] = {0x00, 0x40, 0x00, 0xC0};
constexpr uint8_t kRecordTag[4] = {'M', 'O', 'N', '1'};
constexpr size_t kRecordSearchPositions = 8;
constexpr size_t kRecordTagOffset = 72;
constexpr size_t kRecordVersionOffset = 76;
constexpr size_t kRecordFormatOffset = 80;
constexpr size_t kRecordLength = 81;
constexpr uint8_t kRecordFormat = '2';

constexpr uint8_t kSubFileMagic[4] = {'S', 'I', 'A', 'M'};
constexpr uint8_t kSubFileFormat[4] = {'2', '0', '0', '0'};
constexpr size_t kSubFileFormatOffset = 16;
constexpr size_t kSubFileLengthOffset = 20;

bool BytesAt(const uint8_t* buffer, size_t length, size_t offset, const uint8_t* bytes) {
    return offset <= length && length - offset >= 4 && std::memcmp(buffer + offset, bytes, 4) == 0;
}

bool TagAt(const uint8_t* buffer, size_t length, size_t offset, ComponentKind kind) {
    return BytesAt(buffer, length, offset, kComponentTag[kind].data());
}

// Offset of the first 0x01 "QVZ" in the buffer, or kNotFound.
size_t FindMarker(const uint8_t* buffer, size_t length) {
    if (length < sizeof kTipaMarker) {
        return kNotFound;
    }
    const uint8_t* p = buffer;
    const uint8_t* const lastStart = buffer + (length - sizeof kTipaMarker);
    while (p <= lastStart) {
        const void* hit = std::memchr(p, kTipaMarker[0], static_cast<size_t>(lastStart - p) + 1);
        if (hit == nullptr) {
            return kNotFound;
        }
        p = static_cast<const uint8_t*>(hit);
        if (std::memcmp(p, kTipaMarker, sizeof kTipaMarker) == 0) {
            return static_cast<size_t>(p - buffer);
        }
        ++p;
    }
    return kNotFound;
}

// Step 2 of Parse: true when the "TIPA" component carries a valid version record.
bool FindTipaVersion(const uint8_t* buffer, size_t length, uint8_t* version) {
    const size_t marker = FindMarker(buffer, length);
    if (marker == kNotFound) {
        return false;
    }
    for (size_t i = 0; i < kRecordSearchPositions; ++i) {
        const size_t record = marker + i;
        if (!BytesAt(buffer, length, record, kRecordStart)) {
            continue;
        }
        // Only the first position that starts a record counts, even when the record is cut short.
        if (length - record < kRecordLength) {
            return false;
        }
        const uint8_t* r = buffer + record;
        if (std::memcmp(r + kRecordTagOffset, kRecordTag, 4) != 0 ||
            r[kRecordFormatOffset] != kRecordFormat) {
            return false;
        }
        std::memcpy(version, r + kRecordVersionOffset, 4);
        return true;
    }
    return false;
}

// Unmasks or masks (the same XOR) the payload of a kind 1 to 3 component of at least
// kCheckedMinLength bytes: the 32-bit words from offset 512 over length - 544 bytes, word i with
// mask word i % 2. A final partial word is processed as a whole word; it reaches at most 3 bytes
// into the 32-byte trailer, so it stays inside the buffer.
void ApplyMask(uint8_t* buffer, size_t length) {
    uint8_t mask[8];
    std::memcpy(mask, buffer + kMaskOffset, sizeof mask);  // outside the region, never changed
    uint64_t mask64;
    std::memcpy(&mask64, mask, sizeof mask64);
    const size_t regionLength = length - kCheckedMinLength;
    const size_t span = (regionLength + 3) & ~static_cast<size_t>(3);
    uint8_t* const region = buffer + kPayloadOffset;
    size_t i = 0;
    for (; span - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, region + i, sizeof word);
        word ^= mask64;
        std::memcpy(region + i, &word, sizeof word);
    }
    for (; i < span; ++i) {
        region[i] ^= mask[i & 7];
    }
}

// The component kind recognised by steps 2 to 4, or kTypeNone; `version` is filled for a
// recognised kind.
int32_t Recognise(const uint8_t* buffer, size_t length, uint8_t* version) {
    if (TagAt(buffer, length, 0, kKindTipa) && length <= kComponentSizeLimit[kKindTipa] &&
        FindTipaVersion(buffer, length, version)) {
        return kKindTipa;
    }
    if (TagAt(buffer, length, 0, kKindAgpf) && length >= kAgpfHeaderLength &&
        buffer[kAgpfFormatOffset] == kAgpfFormatRequired &&
        length <= kComponentSizeLimit[kKindAgpf]) {
        const uint8_t bcd = buffer[kAgpfVersionOffset];
        version[0] = static_cast<uint8_t>('0' + (bcd >> 4));
        version[1] = static_cast<uint8_t>('0' + (bcd & 0x0F));
        return kKindAgpf;
    }
    // Shorter than the header that holds the length field: none of kinds 1 to 3 (our choice for a
    // length the format leaves open).
    if (length >= kHeaderMinLength) {
        for (ComponentKind kind : {kKindUamc, kKindFwup, kKindFqi}) {
            if (TagAt(buffer, length, kHeaderTagOffset, kind) &&
                length <= kComponentSizeLimit[kind]) {
                std::memcpy(version, buffer + kHeaderVersionOffset, 4);
                return kind;
            }
        }
    }
    return CFirmFile::kTypeNone;
}

// Step 5, for kinds 1 to 3.
int32_t CheckIntegrity(uint8_t* buffer, size_t length) {
    // The check flag and mask kind are read in their stored form, before anything is unmasked.
    if (ReadU16(std::span(buffer, length), length - 32) == 0) {
        return CFirmFile::kOk;
    }
    // The check reads up to offset 512 and the 32-byte trailer; a shorter component cannot carry
    // it (our choice for a length the format leaves open).
    if (length < kCheckedMinLength ||
        ReadU32(std::span(buffer, length), kMaskKindOffset) != kMaskKindRequired) {
        return CFirmFile::kInvalid;
    }
    ApplyMask(buffer, length);
    const uint16_t crc = Crc16(buffer, length - 28);
    ApplyMask(buffer, length);
    return crc == 0 ? CFirmFile::kOk : CFirmFile::kCheckFailed;
}

}  // namespace

CFirmFile::~CFirmFile() = default;

int32_t CFirmFile::Validate(uint8_t* buffer, size_t length, int32_t& type, Version& version) {
    version.fill(0);
    type = kTypeNone;
    if (buffer == nullptr) {
        return kInvalid;
    }
    type = Recognise(buffer, length, version.data());
    if (type == kTypeNone) {
        return kInvalid;
    }
    if (type == kKindUamc || type == kKindFwup || type == kKindFqi) {
        return CheckIntegrity(buffer, length);
    }
    return kOk;
}

int32_t CFirmFile::Check(uint8_t* buffer, size_t length, int32_t* type,
                         std::array<uint8_t, 8>* version) {
    int32_t kind;
    Version field;
    const int32_t result = Validate(buffer, length, kind, field);
    if (result == kOk) {
        if (type != nullptr) {
            *type = kind;
        }
        if (version != nullptr) {
            std::memcpy(version->data(), field.data(), version->size());
        }
    }
    return result;
}

bool CFirmFile::TakeCopy(const uint8_t* bytes, size_t length) {
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[length]);
    if (!copy) {
        return false;
    }
    if (length > 0) {
        std::memcpy(copy.get(), bytes, length);
    }
    copy_ = std::move(copy);
    length_ = static_cast<uint32_t>(length);
    return true;
}

int32_t CFirmFile::Parse(uint8_t* buffer, size_t length) {
    Version version;
    const int32_t result = Validate(buffer, length, type_, version);
    if (result != kOk) {
        return result;
    }
    // Every recognised kind is within its size limit, so the length fits 32 bits. A copy that
    // cannot be allocated fails the parse as an invalid component and keeps the earlier copy.
    if (!TakeCopy(buffer, length)) {
        return kInvalid;
    }
    version_ = version;
    return kOk;
}

int32_t CFirmFile::ParseSubFile(const uint8_t* buffer, size_t length) {
    type_ = kTypeNone;
    if (buffer == nullptr || length < kSubFileHeaderLength ||
        std::memcmp(buffer, kSubFileMagic, 4) != 0 ||
        std::memcmp(buffer + kSubFileFormatOffset, kSubFileFormat, 4) != 0) {
        return kInvalid;
    }
    const uint32_t payload = ReadU32(std::span(buffer, length), kSubFileLengthOffset);
    if (payload > kSubFileMaxPayload || length - kSubFileHeaderLength != payload) {
        return kInvalid;
    }
    if (!TakeCopy(buffer + kSubFileHeaderLength, payload)) {
        return kInvalid;
    }
    type_ = kTypeSubFile;
    return kOk;
}

const uint8_t* CFirmFile::GetData(uint32_t* length) const {
    if (length != nullptr) {
        *length = length_;
    }
    return copy_.get();
}

}  // namespace krm
