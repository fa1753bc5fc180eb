#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "emulator/ModelProtocol.h"

namespace krm {

// Takes one image in checksummed blocks of 4096 bytes, as a loader does: the start fixes length
// and whole checksum; each block must come at the next offset (or repeat the last one, whose
// answer the host may have missed), be full unless it ends the image, and match its checksum.
class CBlockReceiver {
  public:
    static constexpr uint32_t kBlockSize = 4096;
    static constexpr size_t kBlockHeaderLength = 6;  // offset u32, checksum u16

    void Begin(uint32_t length, uint16_t checksum);
    void Reset();
    bool IsActive() const { return active_; }

    // A block request's payload; ModelRefusal::None when the block was taken.
    ModelRefusal Accept(std::span<const uint8_t> payload);

    bool IsComplete() const { return active_ && received_ == image_.size(); }
    bool WholeChecksumMatches() const;

    // The result byte of a block answer: non-zero once the image is complete but fails its whole
    // checksum.
    uint8_t ResultByte() const;
    std::span<const uint8_t> Image() const { return image_; }

    // The index (offset / 4096) a block request names, if its payload holds an offset.
    static std::optional<uint32_t> BlockIndex(std::span<const uint8_t> payload);

  private:
    bool RepeatsLastBlock(uint32_t offset, size_t count) const;
    bool FitsNextBlock(uint32_t offset, size_t count) const;

    std::vector<uint8_t> image_;
    uint16_t checksum_ = 0;
    uint32_t received_ = 0;
    uint32_t lastOffset_ = 0;
    size_t lastCount_ = 0;
    bool active_ = false;
};

}  // namespace krm
