#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "device/CommandBlock.h"
#include "device/MessageHeader.h"

namespace krm {

struct CommandRow;

// Runs one row: the common handler, a handler of a command with its own shape, or an adapter to a
// plain CommandHandler.
using RowHandler = int (*)(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

// Block bytes B[at .. at + count - 1] sent as payload.
struct BlockSpan {
    uint8_t at = 0;
    uint8_t count = 0;
};

// Answer payload bytes R[from .. from + count - 1] stored at B[to ..].
struct ResultCopy {
    uint16_t from = 0;
    uint8_t to = 0;
    uint8_t count = 0;
};

// Answer payload bytes R[from .. from + count - 1] stored in the caller's buffer.
struct BufferCopy {
    uint16_t from = 0;
    uint16_t count = 0;
};

enum class ValueSource : uint8_t { Zero, Block };
enum class TargetRule : uint8_t { Block, Zero };

// Everything one numbered command needs to build its request and accept and unpack its answer.
// Built with the chained setters below, so the table reads one line per code.
struct CommandRow {
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr int kNone = -1;

    int code = kNone;
    uint8_t kind = kKindWrite;
    uint16_t opcode = 0;
    ValueSource value = ValueSource::Zero;
    TargetRule target = TargetRule::Block;
    std::array<BlockSpan, 2> payload{};
    size_t payloadSpans = 0;
    uint16_t answerLength = 0;
    std::array<ResultCopy, 4> results{};
    size_t resultCount = 0;
    int valueTo = kNone;  // block position of the answer's `value` byte
    std::array<uint8_t, 4> zeros{};
    size_t zeroCount = 0;
    BufferCopy toBuffer{};
    int timeoutMs = kDefaultTimeoutMs;
    RowHandler handler = nullptr;

    constexpr uint8_t AnswerKind() const { return static_cast<uint8_t>(kind + 1); }

    constexpr uint16_t PayloadLength() const {
        uint16_t total = 0;
        for (size_t i = 0; i < payloadSpans; ++i) {
            total = static_cast<uint16_t>(total + payload[i].count);
        }
        return total;
    }

    constexpr CommandRow WithValue() const {
        CommandRow row = *this;
        row.value = ValueSource::Block;
        return row;
    }
    constexpr CommandRow NoTarget() const {
        CommandRow row = *this;
        row.target = TargetRule::Zero;
        return row;
    }
    // Payload B[first..last].
    constexpr CommandRow Send(int first, int last) const {
        CommandRow row = *this;
        row.payload[row.payloadSpans++] = {static_cast<uint8_t>(first),
                                           static_cast<uint8_t>(last - first + 1)};
        return row;
    }
    constexpr CommandRow Answer(int length) const {
        CommandRow row = *this;
        row.answerLength = static_cast<uint16_t>(length);
        return row;
    }
    // R[first..last] to B[to..].
    constexpr CommandRow Copy(int first, int last, int to) const {
        CommandRow row = *this;
        row.results[row.resultCount++] = {static_cast<uint16_t>(first), static_cast<uint8_t>(to),
                                          static_cast<uint8_t>(last - first + 1)};
        return row;
    }
    constexpr CommandRow ValueTo(int at) const {
        CommandRow row = *this;
        row.valueTo = at;
        return row;
    }
    // A zero byte at B[at] after the copies, ending a text.
    constexpr CommandRow Zero(int at) const {
        CommandRow row = *this;
        row.zeros[row.zeroCount++] = static_cast<uint8_t>(at);
        return row;
    }
    // R[first .. first + count - 1] to the caller's buffer.
    constexpr CommandRow IntoBuffer(int first, int count) const {
        CommandRow row = *this;
        row.toBuffer = {static_cast<uint16_t>(first), static_cast<uint16_t>(count)};
        return row;
    }
    constexpr CommandRow Timeout(int ms) const {
        CommandRow row = *this;
        row.timeoutMs = ms;
        return row;
    }
    constexpr CommandRow By(RowHandler rowHandler) const {
        CommandRow row = *this;
        row.handler = rowHandler;
        return row;
    }
};

}  // namespace krm
