#include "device/CommandExchange.h"

#include <algorithm>
#include <cstring>

#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "device/MessageHeader.h"

namespace krm {
namespace {

MessageHeader RequestHeader(const CommandRow& row, const CommandBlock& block, size_t length) {
    MessageHeader header;
    header.kind = row.kind;
    header.opcode = row.opcode;
    header.value = row.value == ValueSource::Block ? block.Value() : uint8_t{0};
    header.target = row.target == TargetRule::Block ? block.Target() : uint8_t{0};
    header.length = static_cast<uint16_t>(length);
    return header;
}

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

int ExchangeRow(const CommandRow& row, CDeviceChannel& channel, const CommandBlock& block,
                std::span<const uint8_t> trailing, uint16_t answerLength) {
    const size_t length = row.PayloadLength() + trailing.size();
    const size_t total = MessageHeader::kSize + length;
    if (length > UINT16_MAX || total > CDeviceChannel::kRequestBufferSize) {
        return kStatusBadParameter;
    }
    uint8_t* request = channel.RequestBuffer();
    std::fill_n(request, kReportLength, uint8_t{0});
    RequestHeader(row, block, length).Write(request);
    uint8_t* out = request + MessageHeader::kSize;
    for (size_t i = 0; i < row.payloadSpans; ++i) {
        const BlockSpan& span = row.payload[i];
        out = std::copy_n(block.bytes.begin() + span.at, span.count, out);
    }
    if (!trailing.empty()) {
        std::memcpy(out, trailing.data(), trailing.size());
    }
    const int status = channel.Send(request, total, row.timeoutMs);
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
    for (size_t i = 0; i < row.zeroCount; ++i) {
        block.bytes[row.zeros[i]] = 0;
    }
}

}  // namespace krm
