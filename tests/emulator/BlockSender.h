#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tests/emulator/ModelHost.h"

namespace krm {

// Sends an image the way the host's transfer does: a start request, 4096-byte blocks each with
// its offset and checksum, then a finish or steps. The checksum is the generator's own, not the
// model's.
class BlockSender {
  public:
    static constexpr uint16_t kComponentStart = 0x0900;
    static constexpr uint16_t kComponentBlock = 0x0901;
    static constexpr uint16_t kComponentFinish = 0x0903;
    static constexpr uint16_t kSubFileStart = 0x0D08;
    static constexpr uint16_t kSubFileBlock = 0x0D09;
    static constexpr uint16_t kSubFileStep = 0x0D0B;

    explicit BlockSender(ModelHost& host) : host_(host) {}

    static uint16_t Checksum(std::span<const uint8_t> bytes);

    std::optional<HostAnswer> StartComponent(uint8_t target, std::span<const uint8_t> image);
    std::optional<HostAnswer> StartComponent(uint8_t target, uint32_t length, uint16_t checksum);
    std::optional<HostAnswer> StartSubFile(std::span<const uint8_t> payload);

    // The block at `offset` of `image` (4096 bytes or the rest), with its right checksum.
    std::optional<HostAnswer> Block(std::span<const uint8_t> image, uint32_t offset,
                                    uint16_t opcode = kComponentBlock);
    std::optional<HostAnswer> RawBlock(uint32_t offset, std::span<const uint8_t> bytes,
                                       uint16_t checksum, uint16_t opcode = kComponentBlock);
    // Every block of `image` in order; the answers, stopping after the first one not accepted.
    std::vector<HostAnswer> AllBlocks(std::span<const uint8_t> image,
                                      uint16_t opcode = kComponentBlock);

    std::optional<HostAnswer> Finish();

    // Start, blocks and finish; true when every answer was accepted with result byte 0.
    bool WriteComponent(uint8_t target, std::span<const uint8_t> image);

  private:
    ModelHost& host_;
};

}  // namespace krm
