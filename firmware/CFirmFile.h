#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace krm {

// Reader of one firmware component or "SIAM" sub-file at a time: recognises the kind,
// enforces its size limit, runs its integrity check and keeps a copy. The input is untrusted:
// any length and any bytes give one of the documented results, and nothing outside the buffer
// is read or written.
class CFirmFile {
  public:
    static constexpr int32_t kTypeNone = -1;
    static constexpr int32_t kTypeSubFile = 256;

    static constexpr int32_t kOk = 0;
    static constexpr int32_t kInvalid = -5;      // not a valid component or sub-file
    static constexpr int32_t kCheckFailed = -7;  // integrity checksum not 0

    static constexpr uint32_t kSubFileMaxPayload = 0x100000;
    static constexpr size_t kSubFileHeaderLength = 24;

    CFirmFile() = default;
    virtual ~CFirmFile();
    CFirmFile(const CFirmFile&) = delete;
    CFirmFile& operator=(const CFirmFile&) = delete;

    // Recognises the component of `length` bytes at `buffer`: kOk, kInvalid or kCheckFailed.
    // On kOk the type, copy, length and version are set. For kinds 1 to 3 with the check flag set,
    // the payload is unmasked, checksummed and masked again in place: the buffer is modified
    // during the call and byte-for-byte restored before it returns, whatever the result. No other
    // thread may read the buffer meanwhile.
    int32_t Parse(uint8_t* buffer, size_t length);

    // Parse without keeping a copy, for a caller that owns the bytes already (SplitPackage checks
    // the slot's own copy): the same result and the same in-place check and restore; on kOk the
    // kind goes to `type` and the 8-byte version field to `version` when they are given.
    static int32_t Check(uint8_t* buffer, size_t length, int32_t* type = nullptr,
                         std::array<uint8_t, 8>* version = nullptr);

    // Recognises a "SIAM" sub-file: kOk (type kTypeSubFile, copy = the payload) or kInvalid.
    int32_t ParseSubFile(const uint8_t* buffer, size_t length);

    // kTypeNone, a component kind 0 to 4, or kTypeSubFile. Of no use after a failed parse.
    int32_t GetType() const { return type_; }

    // The copy of the last successful parse, or null; its length goes to `length` when given.
    const uint8_t* GetData(uint32_t* length = nullptr) const;

    // The 8-byte version field: 4 characters for kinds 0 to 3, 2 for kind 4, the rest zero. Two
    // more zero bytes follow it, so data() is also a terminated C string.
    std::span<const uint8_t, 8> GetVersion() const {
        return std::span<const uint8_t, 8>(version_.data(), 8);
    }

  private:
    using Version = std::array<uint8_t, 10>;

    // Steps 2 to 5 of Parse: the result, with the recognised kind (or kTypeNone) in
    // `type` and its version in `version`.
    static int32_t Validate(uint8_t* buffer, size_t length, int32_t& type, Version& version);
    bool TakeCopy(const uint8_t* bytes, size_t length);

    int32_t type_ = kTypeNone;
    std::unique_ptr<uint8_t[]> copy_;
    uint32_t length_ = 0;
    Version version_{};
};

}  // namespace krm
