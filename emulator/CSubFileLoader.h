#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "emulator/CBlockReceiver.h"
#include "emulator/ModelProtocol.h"

namespace krm {

// The device's side of a sub-file write: start (payload length, whole checksum), blocks, then
// numbered steps over the received payload, each finished by a completion notice.
class CSubFileLoader {
  public:
    static constexpr size_t kStartLength = 6;
    static constexpr uint32_t kMaxPayload = 0x100000;

    ModelRefusal Start(std::span<const uint8_t> payload);

    // As CComponentLoader::Block.
    ModelRefusal Block(std::span<const uint8_t> payload, uint8_t* result);

    // Runs step `code` over a complete, intact payload.
    ModelRefusal Step(uint8_t code);

    void Abort();

    bool IsComplete() const { return receiver_.IsComplete(); }

    std::span<const uint8_t> Payload() const { return receiver_.Image(); }
    const std::vector<uint8_t>& StepsRun() const { return steps_; }

  private:
    CBlockReceiver receiver_;
    std::vector<uint8_t> steps_;
};

}  // namespace krm
