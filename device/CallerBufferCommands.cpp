/*
 * Runs the commands whose bulk bytes travel through memory the caller owns instead of through the
 * block. Each handler checks the channel, the block and the buffer address before anything is
 * sent, leaves the round trip to ExchangeRow, and copies answer bytes out only after that returned
 * 0. A failed read therefore leaves the caller's buffer as it was.
 */
#include "device/CallerBufferCommands.h"

#include <algorithm>

#include "device/CommandExchange.h"
#include "device/CommandStatus.h"

namespace krm {
namespace {

size_t AddressedCount(const CommandBlock& block) {
    return block.U16(kAddressedCountAt);
}

// A caller buffer is needed whenever bytes move through it.
bool HasBufferFor(const void* address, size_t count) {
    return count == 0 || address != nullptr;
}

}  // namespace

int ReadIntoBuffer(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block) {
    if (const int status = CheckHandlerArguments(channel, block); status != kStatusOk) {
        return status;
    }
    if (!HasBufferFor(block->pointers.buffer, row.toBuffer.count)) {
        return kStatusBadParameter;
    }
    const int status = ExchangeRow(row, *channel, *block, {}, row.answerLength);
    if (status != kStatusOk) {
        return status;
    }
    StoreResults(row, *channel, *block);
    std::copy_n(AnswerPayload(*channel) + row.toBuffer.from, row.toBuffer.count,
                block->pointers.buffer);
    return kStatusOk;
}

int WriteAddressed(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block) {
    if (const int status = CheckHandlerArguments(channel, block); status != kStatusOk) {
        return status;
    }
    // The table's Send(4, 9) covers B[8..9] as well, so the n sent in the request is the n used to
    // size `data`.
    const size_t count = AddressedCount(*block);
    if (count > kAddressedMaxBytes || !HasBufferFor(block->pointers.data, count)) {
        return kStatusBadParameter;
    }
    const std::span<const uint8_t> data(block->pointers.data, count);
    return ExchangeRow(row, *channel, *block, data, row.answerLength);
}

int ReadAddressed(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block) {
    if (const int status = CheckHandlerArguments(channel, block); status != kStatusOk) {
        return status;
    }
    const size_t count = AddressedCount(*block);
    // Without the limit, n = 65530 would give 6 + 65530 = 65536, which wraps to an answer length
    // of 0 in 16 bits.
    if (count > kAddressedMaxBytes || !HasBufferFor(block->pointers.buffer, count)) {
        return kStatusBadParameter;
    }
    // The row's own answer length is not used, because the length depends on n: asking for 16
    // bytes means expecting 22.
    const auto answerLength = static_cast<uint16_t>(kAddressedEchoBytes + count);
    const int status = ExchangeRow(row, *channel, *block, {}, answerLength);
    if (status != kStatusOk) {
        return status;
    }
    std::copy_n(AnswerPayload(*channel) + kAddressedEchoBytes, count, block->pointers.buffer);
    return kStatusOk;
}

}  // namespace krm
