/*
 * Moves firmware components and sub-files to the device, and writes or reads two one-byte items. A
 * transfer handler validates its input, then hands raw bytes to a transfer function that sends
 * start, blocks and finish or steps in that order, ending at the first failure. Transfer messages
 * go through Exchange, which repeats a request until the expected answer arrives; the item
 * commands send once. Answers are read from the channel's response buffer before the next request
 * goes out. The handlers hold the link-loss suppression and report the final 100; the transfer
 * functions report the progress before it.
 */
#include "device/TransferCommands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "device/CommandExchange.h"
#include "device/CommandStatus.h"
#include "device/LinkLossSuppression.h"
#include "device/MessageHeader.h"
#include "device/TransferProgress.h"
#include "firmware/CFirmFile.h"
#include "firmware/ComponentKind.h"
#include "firmware/Crc16.h"
#include "platform/LittleEndian.h"

namespace krm {
namespace {

// Timeouts apply to each attempt, not to a whole exchange: five block attempts allow 5 x 5000 ms
// in total.
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kStepTimeoutMs = 81080;

constexpr int kStartAttempts = 3;
constexpr int kBlockAttempts = 5;
constexpr int kFinishAttempts = 5;
constexpr int kStepAttempts = 2;

constexpr uint16_t kBlockPrefix = 6;  // offset (u32) and checksum (u16) before the block bytes
// One byte of target code, four of length and two of checksum; a sub-file start has no target
// byte, hence 6.
constexpr uint16_t kComponentStartLength = 7;
constexpr uint16_t kSubFileStartLength = 6;

constexpr uint16_t kComponentStart = 0x0900;
constexpr uint16_t kComponentBlock = 0x0901;
constexpr uint16_t kComponentFinish = 0x0903;
constexpr uint16_t kSubFileStart = 0x0D08;
constexpr uint16_t kSubFileBlock = 0x0D09;
constexpr uint16_t kSubFileStep = 0x0D0B;
constexpr uint16_t kItem0E00 = 0x0E00;
constexpr uint16_t kItem0E01 = 0x0E01;

// Positions in the command block.
constexpr size_t kLengthAt = 4;
constexpr size_t kStepsAt = 8;
constexpr size_t kStepSlots = 8;
constexpr size_t kStepCountAt = 16;
constexpr size_t kItemByteAt = 1;

// What differs between component kinds during the exchange: the code sent in the start message and
// the time allowed for each finish attempt. Kind 1, for example, sends 3 and allows 391500 ms.
struct KindConstants {
    uint8_t targetCode;
    int finishTimeoutMs;
};

// Indexed by component kind.
constexpr std::array<KindConstants, kComponentKinds> kKindConstants = {{
    {0, 39240},
    {3, 391500},
    {2, 78480},
    {4, 235340},
    {1, 39240},
}};

// The largest limit over the kinds, because a component's own kind is known only after parsing,
// and the length must be bounded before the copy for parsing is allocated.
constexpr uint32_t kLargestComponent =
    *std::max_element(kComponentSizeLimit.begin(), kComponentSizeLimit.end());

// `length` is the payload length the answer's header must announce, without the header itself.
struct ExpectedAnswer {
    uint8_t kind;
    uint16_t opcode;
    uint16_t length;
};

// Progress of one transfer, with the last value reported.
struct Progress {
    ProgressCallback callback;
    uintptr_t context;
    int last = 0;
};

// Reports only while the value grows, so no value is repeated.
void Report(Progress& progress, int value, uint32_t acceptedBytes) {
    // A 1 MiB transfer has 256 blocks but at most 77 whole values from 22 to 98, so many blocks
    // report nothing and acceptedBytes can jump by several blocks between calls.
    if (progress.callback != nullptr && value > progress.last) {
        progress.callback(value, acceptedBytes, progress.context);
        progress.last = value;
    }
}

// `statusDetail` and `length` stay 0 here; the payload is handed to SendRequest separately, as
// parts.
MessageHeader RequestHeader(uint8_t kind, uint16_t opcode, uint8_t value = 0, uint8_t target = 0) {
    MessageHeader header;
    header.kind = kind;
    header.opcode = opcode;
    header.value = value;
    header.target = target;
    return header;
}

// Start of a component or sub-file: the component's target code (none for a sub-file), its
// length and its checksum.
template <size_t N>
std::array<uint8_t, N> StartPayload(std::span<const uint8_t> data) {
    std::array<uint8_t, N> payload{};
    // Length and checksum fill the last 6 bytes: N = 7 gives 1 and leaves byte 0 for the target
    // code, N = 6 gives 0.
    const size_t at = N - 6;
    WriteU32(payload, at, static_cast<uint32_t>(data.size()));
    WriteU16(payload, at + 4, Crc16(data.data(), data.size()));
    return payload;
}

bool IsExpectedAnswer(const CDeviceChannel& channel, const ExpectedAnswer& expected) {
    // The length comparison only covers what the header announces; ResponseIsWhole also has to
    // hold before a payload byte may be read.
    const MessageHeader header = MessageHeader::Read(channel.ResponseBuffer());
    return header.kind == expected.kind && header.opcode == expected.opcode &&
           header.length == expected.length && channel.ResponseIsWhole();
}

// Call only after IsExpectedAnswer has accepted an answer of length 1; otherwise this byte need
// not belong to the current answer.
uint8_t AnswerPayloadByte(const CDeviceChannel& channel) {
    return channel.ResponseBuffer()[MessageHeader::kSize];
}

bool IsStopped(const CDeviceChannel& channel) {
    return channel.IsStopped();
}

// Sends the request until the expected answer comes back. A failed send or another answer only
// costs an attempt; `exhausted` is returned after the last one.
int Exchange(CDeviceChannel& channel, const MessageHeader& header, RequestParts parts,
             int timeoutMs, const ExpectedAnswer& expected, int attempts, int exhausted) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (IsStopped(channel)) {
            return kStatusLinkStopped;
        }
        // The spans in `parts` refer to arrays of the caller that outlive this call, so each
        // attempt sends the same bytes.
        const int sent = SendRequest(channel, header, parts, timeoutMs);
        // The expected answer counts even when the device left the bus right after sending it.
        if (sent == kStatusOk && IsExpectedAnswer(channel, expected)) {
            return kStatusOk;
        }
        // Without this second test, a link that stops during the last attempt would be reported as
        // `exhausted` instead of kStatusLinkStopped.
        if (IsStopped(channel)) {
            return kStatusLinkStopped;
        }
    }
    return exhausted;
}

int SendComponentStart(CDeviceChannel& channel, const uint8_t* data, uint32_t length,
                       uint8_t targetCode) {
    std::array<uint8_t, kComponentStartLength> payload =
        StartPayload<kComponentStartLength>(std::span(data, length));
    payload[0] = targetCode;
    const std::array<std::span<const uint8_t>, 1> parts = {payload};
    return Exchange(channel, RequestHeader(kKindWrite, kComponentStart), parts, kAnswerTimeoutMs,
                    {kKindWriteAnswer, kComponentStart, 0}, kStartAttempts,
                    kStatusStepNotAcknowledged);
}

int SendSubFileStart(CDeviceChannel& channel, const uint8_t* payloadBytes, uint32_t length) {
    const std::array<uint8_t, kSubFileStartLength> payload =
        StartPayload<kSubFileStartLength>(std::span(payloadBytes, length));
    const std::array<std::span<const uint8_t>, 1> parts = {payload};
    return Exchange(channel, RequestHeader(kKindWrite, kSubFileStart), parts, kAnswerTimeoutMs,
                    {kKindWriteAnswer, kSubFileStart, 0}, kStartAttempts,
                    kStatusStepNotAcknowledged);
}

// The checksum covers the block bytes only, not the offset. The second full block, for example,
// has offset 4096 and a payload of 6 + 4096 = 4102 bytes. The expected answer carries one payload
// byte, the result that SendBlocks reads.
int SendBlock(CDeviceChannel& channel, uint16_t opcode, uint32_t offset, const uint8_t* bytes,
              uint32_t count) {
    std::array<uint8_t, kBlockPrefix> prefix{};
    WriteU32(prefix, 0, offset);
    WriteU16(prefix, 4, Crc16(bytes, count));
    const std::array<std::span<const uint8_t>, 2> parts = {prefix, std::span(bytes, count)};
    return Exchange(channel, RequestHeader(kKindWrite, opcode), parts, kAnswerTimeoutMs,
                    {kKindWriteAnswer, opcode, 1}, kBlockAttempts, kStatusStepNotAcknowledged);
}

// Sends `length` bytes in blocks, in order from offset 0. The device's result byte must be 0 on
// the answer to the last block.
int SendBlocks(CDeviceChannel& channel, uint16_t opcode, const uint8_t* data, uint32_t length,
               Progress& progress) {
    uint32_t offset = 0;
    // Starts at 0 so that a length of 0, which sends no block, counts as success.
    uint8_t lastResult = 0;
    while (offset < length) {
        // The last block may be short: 10000 bytes go out as 4096, 4096 and 1808. The subtraction
        // cannot wrap because the loop holds offset below length.
        const uint32_t count = std::min(length - offset, kTransferBlockSize);
        const int status = SendBlock(channel, opcode, offset, data + offset, count);
        if (status != kStatusOk) {
            return status;
        }
        // Read now, before the next block's answer replaces it. Each round overwrites the value,
        // so only the last one decides the return.
        lastResult = AnswerPayloadByte(channel);
        offset += count;
        // The offset has already moved past the block, so the reported bytes include it.
        Report(progress, BlockProgress(offset, length), offset);
    }
    return lastResult == 0 ? kStatusOk : kStatusStepNotAcknowledged;
}

// Has its own exhausted status, so a caller of the component transfer can tell an unconfirmed
// finish from a start or block that was not acknowledged.
int SendFinish(CDeviceChannel& channel, int timeoutMs) {
    return Exchange(channel, RequestHeader(kKindWrite, kComponentFinish), {}, timeoutMs,
                    {kKindWriteAnswer, kComponentFinish, 0}, kFinishAttempts,
                    kStatusFinishNotConfirmed);
}

// One step: its acknowledgement, then its completion notice. The channel queues a notice that
// comes right behind the acknowledgement, so an early one is still found here.
int RunStep(CDeviceChannel& channel, uint8_t stepCode) {
    // The step code travels in the header's `value`; the request has no payload.
    const int acknowledged =
        Exchange(channel, RequestHeader(kKindWrite, kSubFileStep, stepCode), {}, kStepTimeoutMs,
                 {kKindWriteAnswer, kSubFileStep, 0}, kStepAttempts, kStatusFinishNotConfirmed);
    if (acknowledged != kStatusOk) {
        return acknowledged;
    }
    // A true return from AwaitCompletion does not by itself mean a notice arrived; `taken` tells
    // that apart from a wait ended by a stopped link.
    bool taken = false;
    if (!channel.AwaitCompletion(kStepTimeoutMs, &taken)) {
        return kStatusTimeout;
    }
    // A step may end with the device restarting: its notice counts even when the link stopped
    // right behind it.
    if (!taken) {
        return kStatusLinkStopped;
    }
    // Byte 0 must be the completion kind and byte 1 the result: 04 00 succeeds, 04 01 gives
    // kStatusFinishNotConfirmed.
    const uint8_t* notice = channel.ResponseBuffer();
    return notice[0] == kKindCompletion && notice[1] == 0 ? kStatusOk : kStatusFinishNotConfirmed;
}

// The kind of a component CFirmFile accepts, or -9 / -14. The component is parsed in a private
// copy: the check unmasks in place and the caller's bytes may be read-only.
int ValidateComponent(const uint8_t* data, uint32_t length, int* kind) {
    // Checked before the allocation, which the length sizes. A length of 0 passes and is left to
    // Parse.
    if (data == nullptr || length > kLargestComponent) {
        return kStatusComponentRejected;
    }
    // The nothrow form turns a failed allocation into a status instead of an exception.
    const std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[length]);
    if (!scratch) {
        return kStatusComponentRejected;
    }
    std::memcpy(scratch.get(), data, length);
    // Declared after the scratch buffer and so destroyed before it. Only the kind leaves this
    // function, and `*kind` is written only on success.
    CFirmFile reader;
    const int32_t parsed = reader.Parse(scratch.get(), length);
    if (parsed == CFirmFile::kCheckFailed) {
        return kStatusIntegrityFailed;
    }
    if (parsed != CFirmFile::kOk) {
        return kStatusComponentRejected;
    }
    *kind = reader.GetType();
    return kStatusOk;
}

int WriteItem(CDeviceChannel* channel, CommandBlock* block, uint16_t opcode) {
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    if (block == nullptr) {
        return kStatusBadParameter;
    }
    // The payload is block byte 1, sent straight from the block, while the header takes its value
    // and target from the block's accessors.
    const std::array<std::span<const uint8_t>, 1> parts = {
        std::span(block->bytes).subspan(kItemByteAt, 1)};
    const int sent =
        SendRequest(*channel, RequestHeader(kKindWrite, opcode, block->Value(), block->Target()),
                    parts, kAnswerTimeoutMs);
    if (sent != kStatusOk) {
        return sent;
    }
    return IsExpectedAnswer(*channel, {kKindWriteAnswer, opcode, 0}) ? kStatusOk
                                                                     : kStatusUnexpectedAnswer;
}

int ReadItem(CDeviceChannel* channel, CommandBlock* block, uint16_t opcode) {
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    if (block == nullptr) {
        return kStatusBadParameter;
    }
    const int sent =
        SendRequest(*channel, RequestHeader(kKindRead, opcode, block->Value(), block->Target()), {},
                    kAnswerTimeoutMs);
    if (sent != kStatusOk) {
        return sent;
    }
    // Requires a payload length of 1 before the byte is taken; on a failure the block keeps its
    // old byte.
    if (!IsExpectedAnswer(*channel, {kKindReadAnswer, opcode, 1})) {
        return kStatusUnexpectedAnswer;
    }
    block->bytes[kItemByteAt] = AnswerPayloadByte(*channel);
    return kStatusOk;
}

}  // namespace

int WriteComponent(CDeviceChannel* channel, CommandBlock* block) {
    // The channel is tested first, so kStatusNoLink wins when both pointers are null.
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    if (block == nullptr) {
        return kStatusBadParameter;
    }
    const uint8_t* data = block->pointers.data;
    const uint32_t length = block->U32(kLengthAt);
    const ProgressCallback callback = block->pointers.progress;
    const uintptr_t context = block->pointers.context;
    int kind = 0;
    // Runs before any message is sent, so a rejected component never reaches the device.
    const int validated = ValidateComponent(data, length, &kind);
    if (validated != kStatusOk) {
        return validated;
    }
    const LinkLossSuppression suppressed(*channel);
    // Sends the caller's original bytes, not the copy that validation unmasked. The suppression
    // above lasts until this function returns, past the final callback.
    const int result = TransferComponent(channel, data, length, kind, callback, context);
    // Called directly because the Progress record lives inside TransferComponent. 100 is therefore
    // reported only once the finish has been confirmed.
    if (result == kStatusOk && callback != nullptr) {
        callback(kTransferDone, length, context);
    }
    return result;
}

int TransferComponent(CDeviceChannel* channel, const uint8_t* data, uint32_t length, int kind,
                      ProgressCallback callback, uintptr_t context) {
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    // `kind` indexes kKindConstants below, so its range must be checked here; this function can
    // also be called without WriteComponent's validation.
    if (data == nullptr || length == 0 || kind < 0 || kind >= static_cast<int>(kComponentKinds)) {
        return kStatusBadParameter;
    }
    const KindConstants& constants = kKindConstants[static_cast<size_t>(kind)];
    const int started = SendComponentStart(*channel, data, length, constants.targetCode);
    if (started != kStatusOk) {
        return started;
    }
    Progress progress{callback, context};
    // 21 is reported only after the device has accepted the start, with 0 bytes so far.
    Report(progress, kTransferStarted, 0);
    const int sent = SendBlocks(*channel, kComponentBlock, data, length, progress);
    if (sent != kStatusOk) {
        return sent;
    }
    return SendFinish(*channel, constants.finishTimeoutMs);
}

int WriteSubFile(CDeviceChannel* channel, CommandBlock* block) {
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    if (block == nullptr) {
        return kStatusBadParameter;
    }
    // Read as signed: 0xFFFFFFFF becomes -1 and runs no steps, while 9 exceeds the eight slots and
    // is refused before anything is parsed or sent.
    const int32_t stepCount = static_cast<int32_t>(block->U32(kStepCountAt));
    if (stepCount > static_cast<int32_t>(kStepSlots)) {
        return kStatusBadParameter;
    }
    // Stays in scope until the transfer has ended, because the payload pointer used there comes
    // from it.
    CFirmFile reader;
    if (reader.ParseSubFile(block->pointers.data, block->U32(kLengthAt)) != CFirmFile::kOk ||
        reader.GetType() != CFirmFile::kTypeSubFile) {
        return kStatusComponentRejected;
    }
    uint32_t payloadLength = 0;
    const uint8_t* payload = reader.GetData(&payloadLength);
    std::array<uint8_t, kStepSlots> steps{};
    // All eight slots are copied, and runSteps then selects the first ones: a count of 3 runs
    // block bytes 8, 9 and 10.
    std::copy_n(block->bytes.begin() + kStepsAt, kStepSlots, steps.begin());
    // Negative counts are raised to 0 before the cast, which would otherwise turn -1 into a huge
    // span length.
    const size_t runSteps = static_cast<size_t>(std::max(stepCount, 0));
    const ProgressCallback callback = block->pointers.progress;
    const uintptr_t context = block->pointers.context;

    const LinkLossSuppression suppressed(*channel);
    const int result =
        TransferSubFile(channel, payload, payloadLength,
                        std::span<const uint8_t>(steps.data(), runSteps), callback, context);
    if (result == kStatusOk && callback != nullptr) {
        callback(kTransferDone, payloadLength, context);
    }
    return result;
}

int TransferSubFile(CDeviceChannel* channel, const uint8_t* payload, uint32_t length,
                    std::span<const uint8_t> steps, ProgressCallback callback, uintptr_t context) {
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    // A null payload is accepted with length 0: the start is still sent, no block follows, and the
    // steps run.
    if (payload == nullptr && length > 0) {
        return kStatusBadParameter;
    }
    const int started = SendSubFileStart(*channel, payload, length);
    if (started != kStatusOk) {
        return started;
    }
    Progress progress{callback, context};
    Report(progress, kTransferStarted, 0);
    const int sent = SendBlocks(*channel, kSubFileBlock, payload, length, progress);
    if (sent != kStatusOk) {
        return sent;
    }
    // Steps run in order, only after the blocks have succeeded; the first failure leaves the
    // remaining ones unsent.
    for (const uint8_t step : steps) {
        const int done = RunStep(*channel, step);
        if (done != kStatusOk) {
            return done;
        }
    }
    return kStatusOk;
}

// The four item handlers differ only in direction and opcode; null checks and answer checks are in
// WriteItem and ReadItem.
int WriteItem0E00(CDeviceChannel* channel, CommandBlock* block) {
    return WriteItem(channel, block, kItem0E00);
}

int ReadItem0E00(CDeviceChannel* channel, CommandBlock* block) {
    return ReadItem(channel, block, kItem0E00);
}

int WriteItem0E01(CDeviceChannel* channel, CommandBlock* block) {
    return WriteItem(channel, block, kItem0E01);
}

int ReadItem0E01(CDeviceChannel* channel, CommandBlock* block) {
    return ReadItem(channel, block, kItem0E01);
}

}  // namespace krm
