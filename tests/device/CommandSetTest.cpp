/*
 * Runs the codes of the reference table that are not transfers through the application's
 * dispatcher and compares the sent bytes, the returned status and the caller's memory with what
 * the table predicts. InitialState fills the caller's side with a known pattern, ExpectedRequest
 * derives the message from it, and ExpectedAfterSuccess applies the accepted answer to a copy of
 * it. The test first plays the answers from RejectionsFor, each from a freshly loaded state that
 * must stay unchanged, and then the accepted answer. Both sides of a comparison start from the
 * same CallerState, so a single stray byte shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/CommandStatus.h"
#include "tests/device/CommandLinkFixture.h"
#include "tests/device/CommandReference.h"

namespace krm::test {
namespace {

// Not zero, so a request that carries the caller's target differs from one that must carry target
// 0.
constexpr uint8_t kTarget = 0x5C;
constexpr uint8_t kAnswerValue = 0xC3;
constexpr uint16_t kAddressedCount = 50;  // an addressed write of 50 bytes spans two reports
// Larger than the bytes a command fills, and compared as a whole, so a write past the expected end
// is noticed.
constexpr size_t kBufferBytes = 1024 + 32;
// The size the caller states for a pass-through. The request of 8 + 5 = 13 bytes and the answer of
// 8 + 10 = 18 bytes both fit.
constexpr uint32_t kPassThroughSize = 64;
constexpr uint16_t kPassThroughOpcode = 0x1234;
constexpr uint16_t kPassThroughAnswerLength = 10;

// The caller's side of one command: the block and the buffers its pointers name.
struct CallerState {
    CommandBlock block;
    std::vector<uint8_t> data;
    std::vector<uint8_t> buffer;
};

// The step of 7 makes 256 neighbouring bytes distinct, and the seed shifts the sequence by 13.
// Seed 4 gives 53, 60, 67 and so on, modulo 256, so a byte taken from a wrong offset has a wrong
// value.
std::vector<uint8_t> Pattern(size_t count, int seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed) * 13 + 1);
    }
    return bytes;
}

// Uses another formula than Pattern, so answer bytes can be told from the caller's own. Code 4
// gives 0xA4, 0xA9, 0xAE.
std::vector<uint8_t> AnswerPayload(size_t count, int code) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(0xA0 ^ (i * 5 + static_cast<size_t>(code)));
    }
    return bytes;
}

// The caller's message of a pass-through: a read request of 5 payload bytes.
std::vector<uint8_t> PassThroughMessage() {
    return Message(kKindRead, kPassThroughOpcode, 5, std::vector<uint8_t>{1, 2, 3, 4, 5});
}

// Block, buffer and data get the seeds code, code + 1 and code + 2, so equal offsets in the three
// hold different bytes: for code 4 they begin with 53, 66 and 79.
CallerState InitialState(const ExpectedCommand& command) {
    CallerState state;
    const std::vector<uint8_t> pattern = Pattern(CommandBlock::kSize, command.code);
    std::copy(pattern.begin(), pattern.end(), state.block.bytes.begin());
    // Has to follow the pattern copy, which covers the whole block and would overwrite it.
    state.block.bytes[CommandBlock::kTarget] = kTarget;
    state.buffer = Pattern(kBufferBytes, command.code + 1);
    // Commands without a count keep an empty data vector and the pattern bytes at offset 8.
    if (command.sendsCallerData || command.answerCountsN) {
        state.block.SetU16(8, kAddressedCount);
        state.data = Pattern(kAddressedCount, command.code + 2);
    }
    if (command.passThrough) {
        const std::vector<uint8_t> message = PassThroughMessage();
        std::copy(message.begin(), message.end(), state.buffer.begin());
        state.block.SetU32(4, kPassThroughSize);
    }
    return state;
}

// An answer that counts n has 6 bytes ahead of the n data bytes, which makes 56 for the count of
// 50 used here.
size_t AnswerLength(const ExpectedCommand& command) {
    return command.answerCountsN ? 6 + kAddressedCount : command.answerLength;
}

// Builds the payload from the block bytes at the listed offsets, in the listed order, followed by
// the caller's data. A pass-through message is expected unchanged, with its own target byte.
std::vector<uint8_t> ExpectedRequest(const ExpectedCommand& command, const CallerState& state) {
    if (command.passThrough) {
        return PassThroughMessage();
    }
    std::vector<uint8_t> payload;
    for (const size_t at : command.payload) {
        payload.push_back(state.block.bytes[at]);
    }
    if (command.sendsCallerData) {
        payload.insert(payload.end(), state.data.begin(), state.data.end());
    }
    std::vector<uint8_t> request =
        Message(command.kind, command.opcode, static_cast<uint16_t>(payload.size()), payload,
                command.valueFromBlock ? state.block.bytes[0] : uint8_t{0});
    // Byte 4 of a request holds the target; in an answer the same byte holds the status.
    request[4] = command.targetZero ? 0 : kTarget;
    return request;
}

// An answer's kind is the request's kind plus one. The value byte is kAnswerValue, so a command
// that stores it leaves a recognisable trace.
std::vector<uint8_t> AcceptedAnswer(const ExpectedCommand& command) {
    if (command.passThrough) {
        return Message(kKindReadAnswer, kPassThroughOpcode, kPassThroughAnswerLength,
                       AnswerPayload(kPassThroughAnswerLength, command.code), kAnswerValue);
    }
    const size_t length = AnswerLength(command);
    return Message(static_cast<uint8_t>(command.kind + 1), command.opcode,
                   static_cast<uint16_t>(length), AnswerPayload(length, command.code),
                   kAnswerValue);
}

// Starts from a copy of the initial state, so whatever the reference does not list as a result is
// expected to keep its old value.
CallerState ExpectedAfterSuccess(const ExpectedCommand& command, const CallerState& initial) {
    CallerState after = initial;
    const std::vector<uint8_t> answer = AcceptedAnswer(command);
    const uint8_t* payload = answer.data() + MessageHeader::kSize;
    // A pass-through hands back the whole message, header included: 18 bytes here, with the rest
    // of the buffer unchanged.
    if (command.passThrough) {
        std::copy(answer.begin(), answer.end(), after.buffer.begin());
        return after;
    }
    // The first number is the offset in the answer's payload, the second the offset in the block.
    for (const auto& [r, b] : command.toBlock) {
        after.block.bytes[b] = payload[r];
    }
    // A negative valueTo means that the answer's value byte is not stored.
    if (command.valueTo >= 0) {
        after.block.bytes[static_cast<size_t>(command.valueTo)] = kAnswerValue;
    }
    for (const size_t at : command.zeros) {
        after.block.bytes[at] = 0;
    }
    for (size_t i = 0; i < command.toBuffer.size(); ++i) {
        after.buffer[i] = payload[command.toBuffer[i]];
    }
    if (command.answerCountsN) {
        // Skips the 6 leading payload bytes; the caller's buffer receives just the counted data.
        std::copy_n(payload + 6, kAddressedCount, after.buffer.begin());
    }
    return after;
}

// An answer the command must refuse, how it is delivered, and the status the caller gets for it.
struct Rejection {
    std::string name;
    std::vector<uint8_t> answer;
    Delivery delivery;
    int status;
};

// Takes the message by value, so the accepted answer it is derived from stays intact for the next
// case.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> answer, size_t at, uint8_t byte) {
    answer[at] = byte;
    return answer;
}

std::vector<Rejection> RejectionsFor(const ExpectedCommand& command) {
    const std::vector<uint8_t> accepted = AcceptedAnswer(command);
    std::vector<Rejection> rejections{
        {"failure status", WithHeader(accepted, 4, 0x01), Delivery::Reports, kStatusDeviceRefused}};
    // A pass-through does not compare kind, opcode or length with its request, so the mismatches
    // below would not be refused.
    if (command.passThrough) {
        return rejections;
    }
    const auto answerKind = static_cast<uint8_t>(command.kind + 1);
    const size_t length = AnswerLength(command);
    // Header length and payload agree here, so the length itself is the sole reason to refuse. A
    // counted answer of 56 bytes is tried with 57 and 55.
    const auto withLength = [&](size_t n) {
        return Message(answerKind, command.opcode, static_cast<uint16_t>(n),
                       AnswerPayload(n, command.code), kAnswerValue);
    };
    rejections.push_back(
        {"one byte longer", withLength(length + 1), Delivery::Reports, kStatusUnexpectedAnswer});
    // Without this check an empty answer would turn length - 1 into the largest size_t.
    if (length > 0) {
        rejections.push_back({"one byte shorter", withLength(length - 1), Delivery::Reports,
                              kStatusUnexpectedAnswer});
    }
    rejections.push_back({"answer kind of the other direction",
                          WithHeader(accepted, 0, static_cast<uint8_t>(answerKind ^ 2)),
                          Delivery::Reports, kStatusUnexpectedAnswer});
    rejections.push_back({"other opcode",
                          WithHeader(accepted, 2, static_cast<uint8_t>(accepted[2] + 1)),
                          Delivery::Reports, kStatusUnexpectedAnswer});
    // An answer of three segments or more can lose its middle ones and still be completed by
    // its last; the bytes in between would be left over from an earlier answer.
    if (accepted.size() > 2 * kSegmentBytes) {
        rejections.push_back({"middle segments missing", accepted, Delivery::FirstAndLastOnly,
                              kStatusUnexpectedAnswer});
    }
    rejections.push_back({"completion notice", WithHeader(accepted, 0, kKindCompletion),
                          Delivery::Notice, kStatusUnexpectedAnswer});
    return rejections;
}

// Transfer codes are left out because their handlers build their own messages, which the reference
// row does not describe.
std::vector<int> CodesWithCommonCallingRules() {
    std::vector<int> codes;
    for (const ReferenceRow& row : kReference) {
        if (!Interpret(row).transfer) {
            codes.push_back(row.code);
        }
    }
    return codes;
}

class EveryCommand : public CommandLinkTest, public ::testing::WithParamInterface<int> {
  protected:
    // The pointers are set last: assigning the vectors may move their storage, and assigning the
    // block overwrites its pointers as well.
    void Load(const CallerState& state) {
        caller = state;
        app.Block() = caller.block;
        app.Block().pointers.data = caller.data.data();
        app.Block().pointers.buffer = caller.buffer.data();
    }

    void ExpectCallerState(const CallerState& expected, const std::string& situation) {
        EXPECT_EQ(app.Block().bytes, expected.block.bytes) << situation;
        EXPECT_EQ(caller.buffer, expected.buffer) << situation;
        EXPECT_EQ(caller.data, expected.data) << situation;
    }

    CallerState caller;
};

// The request must be the same whether the answer is refused or accepted, because every run starts
// from the same initial state. Accepting comes last, which also shows that the earlier refusals
// left the link usable.
TEST_P(EveryCommand, SendsItsRequestAcceptsOnlyItsAnswerAndStoresItsResults) {
    const std::optional<ExpectedCommand> found = ExpectedFor(GetParam());
    ASSERT_TRUE(found.has_value());
    const ExpectedCommand& command = *found;
    ASSERT_EQ(command.problem, "");
    const CallerState initial = InitialState(command);

    if (command.noRequest) {
        Load(initial);
        EXPECT_EQ(app.Dispatch(command.code), kStatusUnsupported);
        EXPECT_EQ(ReportsWritten(), 0u);
        ExpectCallerState(initial, "no request");
        return;
    }

    const std::vector<uint8_t> request = Padded(ExpectedRequest(command, initial));
    for (const Rejection& rejection : RejectionsFor(command)) {
        Load(initial);
        AnswerWith(rejection.answer, rejection.delivery);
        // Taken before each dispatch, so that SentSince covers this run's reports and not those of
        // earlier rejections.
        const size_t mark = ReportsWritten();
        EXPECT_EQ(app.Dispatch(command.code), rejection.status) << rejection.name;
        EXPECT_EQ(SentSince(mark), request) << rejection.name;
        ExpectCallerState(initial, rejection.name);
    }

    Load(initial);
    AnswerWith(AcceptedAnswer(command));
    const size_t mark = ReportsWritten();
    EXPECT_EQ(app.Dispatch(command.code), kStatusOk);
    EXPECT_EQ(SentSince(mark), request);
    ExpectCallerState(ExpectedAfterSuccess(command, initial), "accepted answer");
}

INSTANTIATE_TEST_SUITE_P(Codes, EveryCommand, ::testing::ValuesIn(CodesWithCommonCallingRules()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name; code 37 becomes Code37.
                             return "Code" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace krm::test
