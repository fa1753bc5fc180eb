#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/CBlockReceiver.h"
#include "emulator/ModelProtocol.h"
#include "firmware/ComponentKind.h"

namespace krm {

// The loader's side of a component write: start (target code, length, whole checksum), blocks,
// finish. The finish validates the whole image and keeps it, with the version found in it, per
// component kind.
class CComponentLoader {
  public:
    static constexpr size_t kStartLength = 7;

    ModelRefusal Start(std::span<const uint8_t> payload);

    // ModelRefusal::None when the block was taken; `result` is then the answer's result byte,
    // non-zero when the block completed an image that fails its whole checksum.
    ModelRefusal Block(std::span<const uint8_t> payload, uint8_t* result);

    ModelRefusal Finish();

    // Drops a transfer in progress, as a restart does.
    void Abort();

    // The kind of the transfer in progress or just finished.
    std::optional<size_t> CurrentKind() const { return kind_; }
    bool HasCompleteImage() const { return receiver_.IsComplete(); }

    // The last image finished for `kind` and the version text read from it; empty if none.
    std::span<const uint8_t> StoredImage(size_t kind) const;
    std::optional<std::string> StoredVersion(size_t kind) const;

  private:
    ModelRefusal ValidateImage(std::string* version) const;

    CBlockReceiver receiver_;
    std::optional<size_t> kind_;
    bool finished_ = false;
    std::array<std::vector<uint8_t>, kComponentKinds> images_;
    std::array<std::optional<std::string>, kComponentKinds> versions_;
};

}  // namespace krm
