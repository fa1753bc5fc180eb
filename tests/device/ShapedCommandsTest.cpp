/*
 * Exercises commands whose effect goes beyond fixed block fields: a text callback, counted buffers
 * and the raw pass-through. The callback tests install or clear the callback with command 37, let
 * the device send a text and then look at the shared list of received texts. The buffer and
 * pass-through tests set sizes and pointers in the command block, dispatch, and compare the number
 * of bytes sent and the caller's buffer. Buffers are longer than the expected result and
 * prefilled, so a write past the limit is visible.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "device/CommandStatus.h"
#include "tests/device/CommandLinkFixture.h"

namespace krm::test {
namespace {

// Differs from the answer payload bytes 0x3C and 0x66 used below, so an untouched byte can be
// recognised.
constexpr uint8_t kFill = 0xEE;

// Texts the device sent to the installed text callback.
std::mutex textMutex;
// Accessed only with textMutex held. The list outlives a single test, which is why SetUp empties
// it.
std::vector<std::string> receivedTexts;

// The length counts one byte more than the text, so it must be at least 1: for "hello" it is 6,
// and 5 characters are kept.
void RecordText(int, const char* text, int length) {
    std::lock_guard<std::mutex> guard(textMutex);
    receivedTexts.emplace_back(text, static_cast<size_t>(length - 1));
}

// Returns a copy, so the test can compare it after the lock is released.
std::vector<std::string> ReceivedTexts() {
    std::lock_guard<std::mutex> guard(textMutex);
    return receivedTexts;
}

class TextCallbackCommand : public CommandLinkTest {
  protected:
    void SetUp() override {
        CommandLinkTest::SetUp();
        std::lock_guard<std::mutex> guard(textMutex);
        receivedTexts.clear();
    }

    // The callback pointer is set for value 0 as well, so clearing has to follow the value and not
    // a null pointer. The status goes into the device's answer.
    int RunCommand37(uint8_t value, uint8_t status) {
        AnswerWith(Message(kKindWriteAnswer, 0x0016, 0, {}, 0, status));
        app.Block().bytes[0] = value;
        app.Block().pointers.text = RecordText;
        return app.Dispatch(37);
    }

    // Sends a text, then runs a command whose answer comes after it, so the text was handled.
    void SendTextAndWait(const std::string& text) {
        // The first byte counts the text plus one, as RecordText expects: "hello" gives 6. One
        // byte holds the count, so a text may have at most 254 characters.
        std::vector<uint8_t> message{static_cast<uint8_t>(text.size() + 1), 0, 7};
        message.insert(message.end(), text.begin(), text.end());
        device->SendMessage(message, kTextFirst, kTextMiddle, kTextLast);
        // The answer is queued after the text. Once command 4 has returned, the text ahead of it
        // has been handled, and no sleep is needed.
        AnswerWith(Message(kKindReadAnswer, 0x0002, 0));
        ASSERT_EQ(app.Dispatch(4), kStatusOk);
    }
};

// One run of command 37 after a successful installation: the value sent, the device's status, the
// command's result, and whether a later text must arrive.
struct SlotCase {
    std::string name;
    uint8_t value;
    uint8_t status;
    int result;
    bool delivered;
};

class TextCallbackSlot : public TextCallbackCommand,
                         public ::testing::WithParamInterface<SlotCase> {};

TEST_P(TextCallbackSlot, SlotFollowsValueWhateverTheDeviceAnswers) {
    // Installs the callback first; otherwise the cleared cases would pass without anything having
    // been cleared.
    ASSERT_EQ(RunCommand37(1, 0), kStatusOk);
    EXPECT_EQ(RunCommand37(GetParam().value, GetParam().status), GetParam().result);
    SendTextAndWait("hello");
    const std::vector<std::string> expected =
        GetParam().delivered ? std::vector<std::string>{"hello"} : std::vector<std::string>{};
    EXPECT_EQ(ReceivedTexts(), expected);
}

// The last column follows the value alone. A refused installation still delivers the text, and a
// refused clearing still stops it, although both return kStatusDeviceRefused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCallbackSlot,
    ::testing::Values(SlotCase{"InstalledAndAccepted", 1, 0x00, kStatusOk, true},
                      SlotCase{"InstalledAndRefused", 1, 0x01, kStatusDeviceRefused, true},
                      SlotCase{"ClearedAndAccepted", 0, 0x00, kStatusOk, false},
                      SlotCase{"ClearedAndRefused", 0, 0x01, kStatusDeviceRefused, false}),
    [](const ::testing::TestParamInfo<SlotCase>& param) { return param.param.name; });

// Commands that move bytes through a caller's buffer.
struct BufferCase {
    std::string name;
    int code;
    uint16_t count;  // n at B[8..9]
    bool withBuffer;
    int result;
    size_t requestTotal;  // bytes of the request message, 0 when nothing may be sent
};

class CallerBufferCommand : public CommandLinkTest,
                            public ::testing::WithParamInterface<BufferCase> {
  protected:
    // The answer each command accepts, with a payload of `length` bytes.
    void AnswerAccepted(int code, size_t length) {
        // Covers just the codes used in the cases: 106 has its own opcode, 120 and 121 share
        // 0x0800, and 124 and 125 share 0x0802.
        const bool write = code == 120 || code == 124;
        const uint16_t opcode = code == 106 ? 0x0204 : (code <= 121 ? 0x0800 : 0x0802);
        AnswerWith(Message(write ? kKindWriteAnswer : kKindReadAnswer, opcode,
                           static_cast<uint16_t>(length), std::vector<uint8_t>(length, 0x3C)));
    }

    // Code 106 gets a fixed 1024 bytes and the counted reads 6 + n, while writes get an empty
    // answer. For the refused count 65530 the sum is 65536, which no 16-bit length can hold, but
    // no request is sent there.
    static size_t AnswerLength(const BufferCase& c) {
        if (c.code == 106) {
            return 1024;
        }
        return c.code == 121 || c.code == 125 ? 6u + c.count : 0u;
    }
};

TEST_P(CallerBufferCommand, SendsOnlyWithinLimitsAndFillsOnlyTheAnnouncedBytes) {
    const BufferCase& c = GetParam();
    std::vector<uint8_t> data(c.count, 0x11);
    // At least 1040 bytes even for a count of 0, so the fixed 1024-byte answer fits and leaves 16
    // guard bytes behind it.
    std::vector<uint8_t> buffer(size_t{c.count} + 1024 + 16, kFill);
    app.Block().SetU16(8, c.count);
    app.Block().pointers.data = c.withBuffer ? data.data() : nullptr;
    app.Block().pointers.buffer = c.withBuffer ? buffer.data() : nullptr;
    AnswerAccepted(c.code, AnswerLength(c));

    EXPECT_EQ(app.Dispatch(c.code), c.result);

    const auto requests = device->Requests();
    // A refused call must not have written a single report; the checks on the request do not apply
    // to it.
    if (c.requestTotal == 0) {
        EXPECT_EQ(ReportsWritten(), 0u);
        return;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size(), c.requestTotal);
    EXPECT_EQ(MessageHeader::Read(requests[0].data()).length, c.requestTotal - 8);
    // Writes fill nothing. Code 125 needs no branch of its own, because its one case is refused
    // before this point.
    const size_t filled = c.code == 106 ? 1024 : (c.code == 121 ? c.count : 0);
    for (size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], i < filled ? 0x3C : kFill) << "buffer byte " << i;
    }
}

// A counted request is 8 header bytes, 6 payload bytes and, for a write, the n data bytes. With n
// = 65529 the payload is 65535, the largest 16-bit length, and the message 65543; n = 65530 no
// longer fits. A null pointer is accepted for n = 0, but not by code 106, which returns its 1024
// bytes whatever n is.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerBufferCommand,
    ::testing::Values(
        BufferCase{"EmptyWrite", 120, 0, false, kStatusOk, 14},
        BufferCase{"EmptyRead", 121, 0, false, kStatusOk, 14},
        BufferCase{"ReadOfFifty", 121, 50, true, kStatusOk, 14},
        BufferCase{"LargestWrite", 124, 65529, true, kStatusOk, 65543},
        BufferCase{"WriteBeyondTheLengthField", 120, 65530, true, kStatusBadParameter, 0},
        BufferCase{"ReadBeyondTheLengthField", 125, 65530, true, kStatusBadParameter, 0},
        BufferCase{"WriteWithoutData", 124, 1, false, kStatusBadParameter, 0},
        BufferCase{"ReadWithoutBuffer", 121, 1, false, kStatusBadParameter, 0},
        BufferCase{"FixedReadWithoutBuffer", 106, 0, false, kStatusBadParameter, 0},
        BufferCase{"FixedRead", 106, 0, true, kStatusOk, 8}),
    [](const ::testing::TestParamInfo<BufferCase>& param) { return param.param.name; });

// The raw pass-through: the caller's buffer holds a message of `messageLength` payload bytes.
struct PassCase {
    std::string name;
    uint32_t size;  // L at B[4..7]
    uint16_t messageLength;
    bool withBuffer;
    int result;
};

class PassThroughLimits : public CommandLinkTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassThroughLimits, SendsOnlyAWholeMessageWithinTheLargestSize) {
    const PassCase& c = GetParam();
    std::vector<uint8_t> message = Message(kKindRead, 0x0777, c.messageLength);
    // Enlarges the memory without changing the header, so the case with size 65544 also has a
    // buffer that really is that large.
    message.resize(65544, 0x21);
    app.Block().pointers.buffer = c.withBuffer ? message.data() : nullptr;
    app.Block().SetU32(4, c.size);
    AnswerWith(Message(kKindReadAnswer, 0x0777, 0));

    EXPECT_EQ(app.Dispatch(166), c.result);

    if (c.result != kStatusOk) {
        EXPECT_EQ(ReportsWritten(), 0u);
        return;
    }
    const auto requests = device->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size(), 8u + c.messageLength);
}

// The largest message is 8 + 65535 = 65543 bytes. A size of 7 cannot hold the header, and a header
// announcing 13 bytes needs 21, one more than the stated 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassThroughLimits,
    ::testing::Values(PassCase{"LargestMessage", 65543, 65535, true, kStatusOk},
                      PassCase{"SizeAboveTheLargest", 65544, 65535, true, kStatusBadParameter},
                      PassCase{"SizeBelowAHeader", 7, 0, true, kStatusBadParameter},
                      PassCase{"PayloadBeyondTheSize", 20, 13, true, kStatusBadParameter},
                      PassCase{"NoBuffer", 20, 0, false, kStatusBadParameter}),
    [](const ::testing::TestParamInfo<PassCase>& param) { return param.param.name; });

// An answer to a pass-through, and how many of its leading bytes, header included, must reach the
// caller's buffer.
struct CopyBackCase {
    std::string name;
    std::vector<uint8_t> answer;
    size_t copied;
};

class PassThroughCopyBack : public CommandLinkTest,
                            public ::testing::WithParamInterface<CopyBackCase> {};

TEST_P(PassThroughCopyBack, CopiesTheAnswerUpToTheCallersSize) {
    constexpr uint32_t kSize = 20;
    std::vector<uint8_t> buffer = Message(kKindRead, 0x0777, 5, std::vector<uint8_t>(5, 0x55));
    // Reaches 44 bytes beyond the stated size of 20, so copying too much would be seen.
    buffer.resize(64, kFill);
    app.Block().pointers.buffer = buffer.data();
    app.Block().SetU32(4, kSize);
    AnswerWith(GetParam().answer);

    // Taken before the dispatch, so what the answer does not cover must still hold the request.
    // After the 10-byte answer, bytes 10 to 12 keep the end of the 13-byte request.
    std::vector<uint8_t> expected = buffer;
    std::copy_n(GetParam().answer.begin(), GetParam().copied, expected.begin());

    ASSERT_EQ(app.Dispatch(166), kStatusOk);

    EXPECT_EQ(buffer, expected);
}

// The 38-byte answer is cut to 20, while those of 10 and 12 bytes are copied whole. The last case
// also shows that kind and opcode need not match the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassThroughCopyBack,
    ::testing::Values(
        CopyBackCase{"LongerThanTheSize",
                     Message(kKindReadAnswer, 0x0777, 30, std::vector<uint8_t>(30, 0x66)), 20},
        CopyBackCase{"ShorterThanTheSize",
                     Message(kKindReadAnswer, 0x0777, 2, std::vector<uint8_t>(2, 0x66)), 10},
        CopyBackCase{"OtherKindAndOpcode",
                     Message(kKindWriteAnswer, 0x0999, 4, std::vector<uint8_t>(4, 0x66)), 12}),
    [](const ::testing::TestParamInfo<CopyBackCase>& param) { return param.param.name; });

// A long answer whose middle reports were lost is completed by its last report; handing it back
// would give the caller bytes left over from the answer before.
TEST_F(CommandLinkTest, PassThroughRefusesAnAnswerMissingSegments) {
    // Holds the full answer of 8 + 300 = 308 bytes, so the second call cannot be refused for lack
    // of room.
    constexpr uint32_t kSize = 400;
    const std::vector<uint8_t> request = Message(kKindRead, 0x0777, 0);
    std::vector<uint8_t> buffer = request;
    buffer.resize(kSize, kFill);
    app.Block().pointers.buffer = buffer.data();
    app.Block().SetU32(4, kSize);
    const std::vector<uint8_t> answer =
        Message(kKindReadAnswer, 0x0777, 300, std::vector<uint8_t>(300, 0x66));
    AnswerWith(answer);
    ASSERT_EQ(app.Dispatch(166), kStatusOk) << "a whole answer first, so leftovers exist";
    // The first call replaced the request in the buffer with the answer, so the request has to be
    // restored before it can be sent again.
    std::copy(request.begin(), request.end(), buffer.begin());
    const std::vector<uint8_t> before = buffer;

    AnswerWith(answer, Delivery::FirstAndLastOnly);

    EXPECT_EQ(app.Dispatch(166), kStatusUnexpectedAnswer);
    EXPECT_EQ(buffer, before);
}

}  // namespace
}  // namespace krm::test
