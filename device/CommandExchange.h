#pragma once

#include <cstdint>
#include <span>

#include "device/CDeviceChannel.h"
#include "device/CommandBlock.h"
#include "device/CommandRow.h"
#include "device/MessageHeader.h"

namespace krm {

// The payload of a request, in pieces that follow one another.
using RequestParts = std::span<const std::span<const uint8_t>>;

// Builds one request in the channel's request buffer (`header`, its length set to the parts'
// total, then the parts) and sends it, waiting up to `timeoutMs` for the answer. 0, -10 when it
// does not fit one request, or the status of Send.
int SendRequest(CDeviceChannel& channel, MessageHeader header, RequestParts parts, int timeoutMs);

// 0 when a handler may run: -4 without a channel, -10 without a block.
int CheckHandlerArguments(const CDeviceChannel* channel, const CommandBlock* block);

// Builds the row's request in the channel's request buffer (header, the row's block bytes, then
// `trailing`), sends it with the row's time-out and accepts only a whole answer of the row's
// answer kind and opcode carrying exactly `answerLength` payload bytes. 0, -12, or the status of
// Send.
int ExchangeRow(const CommandRow& row, CDeviceChannel& channel, const CommandBlock& block,
                std::span<const uint8_t> trailing, uint16_t answerLength);

// Payload of the answer that ExchangeRow accepted last.
const uint8_t* AnswerPayload(const CDeviceChannel& channel);

// Stores the row's results in the block: payload copies, the answer's value byte, then zeros.
void StoreResults(const CommandRow& row, const CDeviceChannel& channel, CommandBlock& block);

}  // namespace krm
