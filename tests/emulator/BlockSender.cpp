/*
 * Builds the start, block and finish payloads of an image transfer and passes each to
 * ModelHost::Exchange as one write request. An absent result means no answer came, while a refusal
 * is an answer with a nonzero status. WriteComponent runs the whole sequence; the smaller methods
 * let a test send steps out of order or with wrong values.
 */
#include "tests/emulator/BlockSender.h"

#include <algorithm>

#include "resources/ComponentBuilder.h"

namespace krm {

namespace {

constexpr size_t kBlockSize = 4096;

// Least significant byte first: 12988 (0x32BC) in four bytes becomes BC 32 00 00.
void PutLe(std::vector<uint8_t>& bytes, uint32_t value, size_t width) {
    for (size_t index = 0; index < width; ++index) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
    }
}

}  // namespace

uint16_t BlockSender::Checksum(std::span<const uint8_t> bytes) {
    return GeneratorCrc16(bytes);
}

std::optional<HostAnswer> BlockSender::StartComponent(uint8_t target,
                                                      std::span<const uint8_t> image) {
    return StartComponent(target, static_cast<uint32_t>(image.size()), Checksum(image));
}

std::optional<HostAnswer> BlockSender::StartComponent(uint8_t target, uint32_t length,
                                                      uint16_t checksum) {
    std::vector<uint8_t> payload = {target};
    PutLe(payload, length, 4);
    PutLe(payload, checksum, 2);
    return host_.Exchange(ModelHost::kWrite, kComponentStart, 0, payload);
}

std::optional<HostAnswer> BlockSender::StartSubFile(std::span<const uint8_t> payload) {
    std::vector<uint8_t> start;
    PutLe(start, static_cast<uint32_t>(payload.size()), 4);
    PutLe(start, Checksum(payload), 2);
    return host_.Exchange(ModelHost::kWrite, kSubFileStart, 0, start);
}

std::optional<HostAnswer> BlockSender::Block(std::span<const uint8_t> image, uint32_t offset,
                                             uint16_t opcode) {
    // The offset may not lie beyond the end of the image, or the subtraction wraps and subspan is
    // undefined. The last block is simply shorter.
    const auto bytes = image.subspan(offset, std::min(kBlockSize, image.size() - offset));
    return RawBlock(offset, bytes, Checksum(bytes), opcode);
}

std::optional<HostAnswer> BlockSender::RawBlock(uint32_t offset, std::span<const uint8_t> bytes,
                                                uint16_t checksum, uint16_t opcode) {
    std::vector<uint8_t> payload;
    PutLe(payload, offset, 4);
    PutLe(payload, checksum, 2);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return host_.Exchange(ModelHost::kWrite, opcode, 0, payload);
}

std::vector<HostAnswer> BlockSender::AllBlocks(std::span<const uint8_t> image, uint16_t opcode) {
    std::vector<HostAnswer> answers;
    // An empty image sends nothing. A refusal is the last entry of the result, whereas a missing
    // answer adds no entry.
    for (size_t offset = 0; offset < image.size(); offset += kBlockSize) {
        const auto answer = Block(image, static_cast<uint32_t>(offset), opcode);
        if (!answer) {
            break;
        }
        answers.push_back(*answer);
        if (answer->status != 0) {
            break;
        }
    }
    return answers;
}

std::optional<HostAnswer> BlockSender::Finish() {
    return host_.Exchange(ModelHost::kWrite, kComponentFinish, 0);
}

bool BlockSender::WriteComponent(uint8_t target, std::span<const uint8_t> image) {
    const auto start = StartComponent(target, image);
    if (!start || start->status != 0) {
        return false;
    }
    const auto blocks = AllBlocks(image);
    const bool allTaken = std::all_of(blocks.begin(), blocks.end(), [](const HostAnswer& a) {
        return a.status == 0 && a.payload == std::vector<uint8_t>{0};
    });
    // The count, rounded up, catches a run cut short by a missing answer, which the check above
    // cannot see: 12988 bytes need (12988 + 4095) / 4096 = 4 blocks.
    if (!allTaken || blocks.size() != (image.size() + kBlockSize - 1) / kBlockSize) {
        return false;
    }
    const auto finish = Finish();
    return finish && finish->status == 0;
}

}  // namespace krm
