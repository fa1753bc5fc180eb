/*
 * Turns a table row and a command block into one request message, sends it, and unpacks the
 * answer. ExchangeRow gathers the payload pieces as views into the block, SendRequest joins them
 * behind the header in the channel's request buffer, and the answer is then judged in the
 * channel's response buffer. AnswerPayload and StoreResults read that buffer in place, so they
 * belong after an ExchangeRow that returned 0 and before the next exchange on the channel.
 */
#include "device/CommandExchange.h"

#include <algorithm>
#include <array>

#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "device/MessageHeader.h"

namespace krm {
namespace {

MessageHeader RequestHeader(const CommandRow& row, const CommandBlock& block) {
    MessageHeader header;
    header.kind = row.kind;
    header.opcode = row.opcode;
    header.value = row.value == ValueSource::Block ? block.Value() : uint8_t{0};
    header.target = row.target == TargetRule::Block ? block.Target() : uint8_t{0};
    return header;
}

size_t PayloadLength(RequestParts parts) {
    size_t length = 0;
    for (const std::span<const uint8_t> part : parts) {
        length += part.size();
    }
    return length;
}

// The exact length match is what lets later copies rely on the row's answer length. The answer's
// value and target are not compared; the value may itself be a result that StoreResults keeps.
bool IsExpectedAnswer(const CDeviceChannel& channel, const CommandRow& row, uint16_t answerLength) {
    const MessageHeader answer = MessageHeader::Read(channel.ResponseBuffer());
    return answer.length == answerLength && answer.kind == row.AnswerKind() &&
           answer.opcode == row.opcode && channel.ResponseIsWhole();
}

}  // namespace

int CheckHandlerArguments(const CDeviceChannel* channel, const CommandBlock* block) {
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    return block == nullptr ? kStatusBadParameter : kStatusOk;
}

int SendRequest(CDeviceChannel& channel, MessageHeader header, RequestParts parts, int timeoutMs) {
    const size_t length = PayloadLength(parts);
    const size_t total = MessageHeader::kSize + length;
    // Tested before the request buffer is touched. The header takes buffer space too, so both the
    // payload length and the total have a limit.
    if (length > UINT16_MAX || total > CDeviceChannel::kRequestBufferSize) {
        return kStatusBadParameter;
    }
    uint8_t* request = channel.RequestBuffer();
    // Keeps a message shorter than one report from being followed by bytes of an earlier request.
    std::fill_n(request, kReportLength, uint8_t{0});
    header.length = static_cast<uint16_t>(length);
    header.Write(request);
    uint8_t* out = request + MessageHeader::kSize;
    for (const std::span<const uint8_t> part : parts) {
        out = std::copy(part.begin(), part.end(), out);
    }
    return channel.Send(request, total, timeoutMs);
}

int ExchangeRow(const CommandRow& row, CDeviceChannel& channel, const CommandBlock& block,
                std::span<const uint8_t> trailing, uint16_t answerLength) {
    // Room for the row's two block spans at most, plus `trailing`; an empty `trailing` adds no
    // bytes.
    std::array<std::span<const uint8_t>, 3> parts{};
    size_t count = 0;
    for (size_t i = 0; i < row.payloadSpans; ++i) {
        parts[count++] = std::span(block.bytes).subspan(row.payload[i].at, row.payload[i].count);
    }
    parts[count++] = trailing;
    const int status = SendRequest(channel, RequestHeader(row, block),
                                   RequestParts(parts.data(), count), row.timeoutMs);
    if (status != kStatusOk) {
        return status;
    }
    return IsExpectedAnswer(channel, row, answerLength) ? kStatusOk : kStatusUnexpectedAnswer;
}

const uint8_t* AnswerPayload(const CDeviceChannel& channel) {
    return channel.ResponseBuffer() + MessageHeader::kSize;
}

void StoreResults(const CommandRow& row, const CDeviceChannel& channel, CommandBlock& block) {
    const uint8_t* payload = AnswerPayload(channel);
    for (size_t i = 0; i < row.resultCount; ++i) {
        const ResultCopy& copy = row.results[i];
        std::copy_n(payload + copy.from, copy.count, block.bytes.begin() + copy.to);
    }
    if (row.valueTo != CommandRow::kNone) {
        block.bytes[static_cast<size_t>(row.valueTo)] =
            MessageHeader::Read(channel.ResponseBuffer()).value;
    }
    // Zeros come last so that no copy overwrites a terminator. Code 10 fills B[0..39], clears
    // B[40], and its next text starts at B[41].
    for (size_t i = 0; i < row.zeroCount; ++i) {
        block.bytes[row.zeros[i]] = 0;
    }
}

}  // namespace krm
