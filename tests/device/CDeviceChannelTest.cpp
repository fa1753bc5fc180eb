/*
 * Drives a CDeviceChannel against a scripted HID device on the emulated bus and checks both
 * directions of its protocol. A request is cut into 63-byte segments, one per report; the device's
 * handler then sends response, text or notification reports, which the channel's receive thread
 * puts together again and either hands to the waiting sender or passes to a callback. Results are
 * read from the status Send returns, the response buffer and the recorded callbacks. Because
 * reports are handled in order, several tests end with a plain round trip, which proves that
 * everything sent before it has been dealt with.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <span>
#include <string>

#include "device/CDeviceChannel.h"
#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "device/LinkLossSuppression.h"
#include "device/MessageHeader.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr int kAnswerTimeoutMs = 5000;
// For waits that are expected to run out: long enough for an answer that does come, short enough
// not to hold up the tests.
constexpr int kShortTimeoutMs = 300;
// Not passed to the channel: it is the least time a stalled write is expected to take, so it has
// to follow the channel's own write time-out.
constexpr uint32_t kWriteTimeoutMs = 500;

// Fills the request with 1, 2, 3 and so on, wrapping after 255, so that a lost or swapped segment
// shows in a comparison. The length goes in low byte first: a total of 200 leaves 192 payload
// bytes, stored as C0 00. Requests shorter than a header keep the bare pattern.
std::vector<uint8_t> Request(size_t total) {
    std::vector<uint8_t> request(total);
    std::iota(request.begin(), request.end(), uint8_t{1});
    if (total >= MessageHeader::kSize) {
        // A well-formed header, so the scripted device knows where the request ends.
        const size_t length = total - MessageHeader::kSize;
        request[6] = static_cast<uint8_t>(length & 0xFF);
        request[7] = static_cast<uint8_t>(length >> 8);
    }
    return request;
}

MessageHeader Answer(uint16_t opcode, uint8_t status = 0, uint16_t length = 0) {
    MessageHeader header;
    header.kind = kKindReadAnswer;
    header.opcode = opcode;
    // In an answer the header's target byte carries the device's status.
    header.target = status;
    header.length = length;
    return header;
}

// Each test starts with a plugged device, an open channel and a running receive thread. The
// callback runs while the test thread goes on, so the notifications are shared and touched only
// under the mutex.
class CDeviceChannelTest : public EmulatedBusTest {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        Clock::SetSpeedup(10);
        device = ScriptedHidDevice::Create(bus);
        // The device has to be on the bus before Open looks for it, and the callback and report
        // lengths are set before the receive thread starts, so the thread never runs without them.
        device->Plug(kProductNormal);
        channel = std::make_unique<CDeviceChannel>();
        channel->SetNotifyCallback([this](int kind, int value) {
            std::lock_guard<std::mutex> guard(mutex);
            notifications.emplace_back(kind, value);
        });
        channel->SetReportLengths(kReportLength, kReportLength);
        ASSERT_NE(channel->Hid().Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
        ASSERT_TRUE(channel->StartReceiveThread());
    }

    void TearDown() override {
        // The channel goes first, while the bus and all that its callback uses still exist. Left
        // to the destructor, the mutex would be destroyed before the channel, since members go in
        // reverse order of declaration.
        channel.reset();
        EmulatedBusTest::TearDown();
    }

    // Answers every request with a response of `length` payload bytes.
    void AnswerEveryRequest(uint8_t status = 0, uint16_t length = 0) {
        device->OnRequest([status, length](ScriptedHidDevice& self, const std::vector<uint8_t>& r) {
            const MessageHeader request = MessageHeader::Read(r.data());
            self.SendResponse(Answer(request.opcode, status, length),
                              std::vector<uint8_t>(length, 0x5A));
        });
    }

    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<std::pair<int, int>> Notifications() {
        std::lock_guard<std::mutex> guard(mutex);
        return notifications;
    }

    // Writes the header into the channel's own request buffer and sends just its 8 bytes, which
    // always fit in one report. The opcode is the only thing that differs between calls, so tests
    // can tell by it which request an answer belongs to.
    int SendEmptyRead(uint16_t opcode, int timeoutMs = kAnswerTimeoutMs) {
        MessageHeader header;
        header.kind = kKindRead;
        header.opcode = opcode;
        header.Write(channel->RequestBuffer());
        return channel->Send(channel->RequestBuffer(), MessageHeader::kSize, timeoutMs);
    }

    std::shared_ptr<ScriptedHidDevice> device;
    std::unique_ptr<CDeviceChannel> channel;
    std::mutex mutex;
    std::vector<std::pair<int, int>> notifications;
};

struct FramingCase {
    size_t total;
    std::vector<uint8_t> types;
    size_t lastSegmentBytes;  // meaningful bytes in the last report's segment
};

class RequestFraming : public CDeviceChannelTest,
                       public ::testing::WithParamInterface<FramingCase> {};

// Rebuilds the request from what the device got: the identifier and type bytes of each report are
// dropped, the segments joined and the padding cut off. For 64 bytes, two reports give 126 segment
// bytes; the last holds 1 real byte, so 62 are padding and 64 remain.
TEST_P(RequestFraming, CutsRequestIntoFullSegmentsWithZeroPadding) {
    const FramingCase& framing = GetParam();
    AnswerEveryRequest();
    const std::vector<uint8_t> request = Request(framing.total);

    ASSERT_EQ(channel->Send(request.data(), request.size(), kAnswerTimeoutMs), kStatusOk);

    const auto written = device->Written();
    ASSERT_EQ(written.size(), framing.types.size());
    std::vector<uint8_t> sent;
    for (size_t i = 0; i < written.size(); ++i) {
        // One identifier byte, one type byte and a segment of 63; the last report is not
        // shortened.
        ASSERT_EQ(written[i].size(), 65u);
        EXPECT_EQ(written[i][0], 0) << "report identifier";
        EXPECT_EQ(written[i][1], framing.types[i]) << "report " << i;
        sent.insert(sent.end(), written[i].begin() + 2, written[i].end());
    }
    const size_t padding = 63 - framing.lastSegmentBytes;
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.end() - static_cast<long>(padding)), request);
    EXPECT_TRUE(std::all_of(sent.end() - static_cast<long>(padding), sent.end(),
                            [](uint8_t b) { return b == 0; }));
}

std::vector<uint8_t> LargestTypes() {
    // 65,543 bytes = 1,040 whole segments + 23 bytes.
    std::vector<uint8_t> types(1041, kRequestMiddle);
    types.front() = kRequestFirst;
    types.back() = kRequestLast;
    return types;
}

// The sizes sit on both sides of each segment border: 63 bytes fill one report, which goes out as
// a first with no last after it; 64 need a last, and 127 are the smallest request with a middle.
// The largest is an 8-byte header with the longest payload a 16-bit length can declare.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RequestFraming,
    ::testing::Values(FramingCase{1, {kRequestFirst}, 1}, FramingCase{63, {kRequestFirst}, 63},
                      FramingCase{64, {kRequestFirst, kRequestLast}, 1},
                      FramingCase{126, {kRequestFirst, kRequestLast}, 63},
                      FramingCase{127, {kRequestFirst, kRequestMiddle, kRequestLast}, 1},
                      FramingCase{8 + 65535, LargestTypes(), 23}));

TEST_F(CDeviceChannelTest, EmptyRequestSendsNothing) {
    EXPECT_EQ(channel->Send(channel->RequestBuffer(), 0, kAnswerTimeoutMs), kStatusNothingToSend);
    EXPECT_THAT(device->Written(), IsEmpty());
}

TEST_F(CDeviceChannelTest, RefusedWriteFailsAndSendsNoMoreReports) {
    device->RefuseWrites(true);
    // 200 bytes would take four reports, so a channel that went on after the refused one would
    // have had three more to try.
    const std::vector<uint8_t> request = Request(200);
    EXPECT_EQ(channel->Send(request.data(), request.size(), kAnswerTimeoutMs), kStatusTimeout);
    EXPECT_THAT(device->Written(), IsEmpty());
}

// A device that stays on the bus but whose endpoint takes nothing: the write waits out its
// time-out, the request ends as timed out, and nothing is waited for after it.
TEST_F(CDeviceChannelTest, StalledEndpointTimesTheWriteOutWithoutWaitingForAnAnswer) {
    device->StallWrites();
    const std::vector<uint8_t> request = Request(200);
    const uint32_t start = Clock::TickCount();
    EXPECT_EQ(channel->Send(request.data(), request.size(), kAnswerTimeoutMs), kStatusTimeout);
    const uint32_t took = Clock::TickCount() - start;
    EXPECT_GE(took, kWriteTimeoutMs);
    // Waiting for the answer as well would take at least kAnswerTimeoutMs more, so staying below
    // it shows that the failed write ended the request. Both ends are read from Clock, the same
    // clock the fixture speeds up.
    EXPECT_LT(took, static_cast<uint32_t>(kAnswerTimeoutMs));
    EXPECT_THAT(device->Written(), IsEmpty());
}

struct StatusCase {
    uint8_t status;
    int result;
};

class ResponseStatus : public CDeviceChannelTest,
                       public ::testing::WithParamInterface<StatusCase> {};

// The status and its detail stay readable after Send returns, for a refused command as well, so a
// caller can report why the device said no.
TEST_P(ResponseStatus, AcceptsOnlyZeroAndFEAndKeepsTheStatusBytes) {
    const uint8_t status = GetParam().status;
    device->OnRequest([status](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        MessageHeader header = Answer(0x0006, status);
        header.statusDetail = 0x44;
        self.SendResponse(header);
    });
    EXPECT_EQ(SendEmptyRead(0x0006), GetParam().result);
    EXPECT_EQ(channel->LastStatus(), GetParam().status);
    EXPECT_EQ(channel->LastStatusDetail(), 0x44);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ResponseStatus,
                         ::testing::Values(StatusCase{0x00, kStatusOk}, StatusCase{0xFE, kStatusOk},
                                           StatusCase{0x01, kStatusDeviceRefused},
                                           StatusCase{0x02, kStatusDeviceRefused}));

struct AssemblyCase {
    uint16_t length;
    bool completesOnFirst;
};

// The header takes 8 of a segment's 63 bytes. A payload of 55 therefore fits the first report and
// completes at once, while 56 makes 64 bytes and the channel must go on waiting for a report that
// never comes here.
class ResponseAssembly : public CDeviceChannelTest,
                         public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(ResponseAssembly, FirstSegmentCompletesOnlyShortResponses) {
    const uint16_t length = GetParam().length;
    device->OnRequest([length](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        std::vector<uint8_t> segment(63, 0x11);
        Answer(0x0006, 0, length).Write(segment.data());
        self.SendReport(kResponseFirst, segment);
    });
    const int result = SendEmptyRead(0x0006, kShortTimeoutMs);
    EXPECT_EQ(result, GetParam().completesOnFirst ? kStatusOk : kStatusTimeout);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ResponseAssembly,
                         ::testing::Values(AssemblyCase{55, true}, AssemblyCase{56, false}));

TEST_F(CDeviceChannelTest, LongResponseIsReassembledInOrder) {
    // The pattern repeats every 256 bytes, which is no multiple of 63, so two swapped segments
    // could not pass for the right order. With the header the message is 308 bytes, five reports.
    std::vector<uint8_t> payload(300);
    std::iota(payload.begin(), payload.end(), uint8_t{0});
    device->OnRequest([&payload](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(Answer(0x0010, 0, static_cast<uint16_t>(payload.size())), payload);
    });
    ASSERT_EQ(SendEmptyRead(0x0010), kStatusOk);
    const uint8_t* response = channel->ResponseBuffer();
    EXPECT_EQ(MessageHeader::Read(response).length, payload.size());
    EXPECT_EQ(std::vector<uint8_t>(response + 8, response + 8 + payload.size()), payload);
}

// Both segments hold a valid header for the requested opcode, so only the missing first report
// keeps them from being taken as an answer.
TEST_F(CDeviceChannelTest, MiddleOrLastWithoutFirstIsIgnored) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        std::vector<uint8_t> segment(63, 0);
        Answer(0x0006).Write(segment.data());
        self.SendReport(kResponseMiddle, segment);
        self.SendReport(kResponseLast, segment);
    });
    EXPECT_EQ(SendEmptyRead(0x0006, kShortTimeoutMs), kStatusTimeout);
}

TEST_F(CDeviceChannelTest, SecondFirstSegmentRestartsTheResponse) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        // The stale response declares 200 bytes and stops after its first report. If the next
        // first were appended instead of starting over, the buffer would still begin with opcode
        // 0x0099.
        std::vector<uint8_t> stale(63, 0);
        Answer(0x0099, 0, 200).Write(stale.data());
        self.SendReport(kResponseFirst, stale);
        self.SendResponse(Answer(0x0006, 0, 100), std::vector<uint8_t>(100, 0x22));
    });
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);
    const MessageHeader header = MessageHeader::Read(channel->ResponseBuffer());
    EXPECT_EQ(header.opcode, 0x0006);
    EXPECT_EQ(header.length, 100);
}

// The limit equals 1,041 segments of 63 bytes. The first report and 1,040 middles fill it exactly,
// so the last of the 1,041 middles goes beyond it; the closing report must then not complete the
// response, and the sender times out.
TEST_F(CDeviceChannelTest, ResponseBeyondTheAssemblyLimitIsDropped) {
    ASSERT_EQ(channel->AssemblyLimit(), 65583u);
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        std::vector<uint8_t> segment(63, 0);
        Answer(0x0006, 0, 0xFFFF).Write(segment.data());
        self.SendReport(kResponseFirst, segment);
        for (int i = 0; i < 1041; ++i) {
            self.SendReport(kResponseMiddle, segment);
        }
        self.SendReport(kResponseLast, segment);
    });
    EXPECT_EQ(SendEmptyRead(0x0006, 2000), kStatusTimeout);
}

// Header and payload make 65,543 bytes, which take 1,041 segments, so with its padding this
// response fills the assembly limit to the last byte. The index checked is that of the final
// payload byte.
TEST_F(CDeviceChannelTest, LargestResponseFitsTheLimit) {
    const std::vector<uint8_t> payload(65535, 0x77);
    device->OnRequest([&payload](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(Answer(0x0006, 0, 65535), payload);
    });
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);
    EXPECT_EQ(channel->ResponseBuffer()[8 + 65534], 0x77);
}

struct ReceivedCase {
    const char* name;
    uint16_t length;           // payload bytes the header declares
    std::vector<size_t> sent;  // which segments of the message go out, in order
    size_t received;
    bool whole;
};

class ResponseReceived : public CDeviceChannelTest,
                         public ::testing::WithParamInterface<ReceivedCase> {};

// The last segment completes a response whatever came before it; only the count of received
// bytes tells a response with lost segments from a whole one.
TEST_P(ResponseReceived, CountsTheBytesTheDeviceSent) {
    const ReceivedCase& c = GetParam();
    device->OnRequest([&c](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        std::vector<uint8_t> message(MessageHeader::kSize + c.length, 0x5A);
        Answer(0x0006, 0, c.length).Write(message.data());
        // Rounds up to whole segments, since every report carries a full one: 308 bytes become
        // (308 + 62) / 63 = 5 segments, or 315 bytes.
        message.resize((message.size() + 62) / 63 * 63, 0);
        for (size_t i = 0; i < c.sent.size(); ++i) {
            // The type follows the place in the sending order, not in the message, so a response
            // with lost segments still has a proper first and last report. A single report goes
            // out as a first.
            const uint8_t type = i == 0
                                     ? kResponseFirst
                                     : (i + 1 == c.sent.size() ? kResponseLast : kResponseMiddle);
            self.SendReport(type, std::span(message).subspan(c.sent[i] * 63, 63));
        }
    });
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);
    EXPECT_EQ(channel->ResponseReceived(), c.received);
    EXPECT_EQ(channel->ResponseIsWhole(), c.whole);
}

// Received bytes are whole segments, padding included, and a response is whole once they cover
// header and payload. A length of 118 needs exactly the 126 bytes of two reports; 119 needs one
// byte more and so is not whole after the same two.
INSTANTIATE_TEST_SUITE_P(
    Segments, ResponseReceived,
    ::testing::Values(ReceivedCase{"OneReport", 55, {0}, 63, true},
                      ReceivedCase{"TwoReports", 118, {0, 1}, 126, true},
                      ReceivedCase{"AllReports", 300, {0, 1, 2, 3, 4}, 315, true},
                      ReceivedCase{"MiddlesLost", 300, {0, 4}, 126, false},
                      ReceivedCase{"OneMiddleLost", 300, {0, 1, 3, 4}, 252, false},
                      ReceivedCase{"LastLost", 119, {0, 1}, 126, false}),
    [](const ::testing::TestParamInfo<ReceivedCase>& tested) {
        return std::string(tested.param.name);
    });

// The response buffer is not cleared between requests, and segments are placed in order of
// arrival. The second response loses its three middles, so its last segment lands at byte 63 and
// everything from byte 126 on is still the first response. Callers have to ask ResponseIsWhole
// before they trust the declared length.
TEST_F(CDeviceChannelTest, LostSegmentsLeaveTheEarlierResponsesBytesUncounted) {
    std::atomic<int> requests{0};
    device->OnRequest([&requests](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        std::vector<uint8_t> message(MessageHeader::kSize + 300, ++requests == 1 ? 0x11 : 0x22);
        Answer(0x0006, 0, 300).Write(message.data());
        if (requests == 1) {
            self.SendMessage(message, kResponseFirst, kResponseMiddle, kResponseLast);
            return;
        }
        self.SendReport(kResponseFirst, std::span(message).first(63));
        self.SendReport(kResponseLast, std::span(message).subspan(252));
    });
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);
    ASSERT_TRUE(channel->ResponseIsWhole());
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);
    EXPECT_FALSE(channel->ResponseIsWhole());
    EXPECT_EQ(channel->ResponseReceived(), 126u);
    EXPECT_EQ(channel->ResponseBuffer()[63], 0x22) << "the last segment follows the first";
    EXPECT_EQ(channel->ResponseBuffer()[126], 0x11) << "left over from the first response";
}

struct NotificationCase {
    std::vector<uint8_t> payload;
    std::vector<std::pair<int, int>> delivered;
};

class NotificationKinds : public CDeviceChannelTest,
                          public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(NotificationKinds, KnownKindsAreDeliveredWithTheirValue) {
    // Sent with no request waiting, as the device may do at any time.
    device->SendReport(kNotification, GetParam().payload);
    // A round trip afterwards proves the notification was handled first.
    AnswerEveryRequest();
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);
    EXPECT_EQ(Notifications(), GetParam().delivered);
}

// Kind 3 carries a two-byte value, high byte first, so 12 34 arrives as 0x1234; the other
// delivered kinds carry one byte. Kinds 0 and 6 never reach the callback.
INSTANTIATE_TEST_SUITE_P(Kinds, NotificationKinds,
                         ::testing::Values(NotificationCase{{1, 0x12}, {{1, 0x12}}},
                                           NotificationCase{{2, 0xFF}, {{2, 0xFF}}},
                                           NotificationCase{{3, 0x12, 0x34}, {{3, 0x1234}}},
                                           NotificationCase{{5, 0x01}, {{5, 1}}},
                                           NotificationCase{{7, 0x80}, {{7, 0x80}}},
                                           NotificationCase{{6, 0x12}, {}},
                                           NotificationCase{{0, 0x12}, {}}));

// A completion notice travels in a notification report but counts as a message for the sender: it
// ends the wait, lands in the response buffer and is kept from the notification callback.
TEST_F(CDeviceChannelTest, CompletionNoticeReleasesTheWaitingSender) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        std::vector<uint8_t> notice(63, 0);
        MessageHeader header;
        header.kind = kKindCompletion;
        header.opcode = 0x0042;
        header.Write(notice.data());
        self.SendReport(kNotification, notice);
    });
    ASSERT_EQ(SendEmptyRead(0x0042), kStatusOk);
    EXPECT_EQ(channel->ResponseBuffer()[0], kKindCompletion);
    EXPECT_THAT(Notifications(), IsEmpty());
}

std::vector<uint8_t> CompletionNotice(uint8_t result) {
    std::vector<uint8_t> notice(63, 0);
    MessageHeader header;
    header.kind = kKindCompletion;
    header.opcode = result;  // the byte after `kind` carries the result
    header.Write(notice.data());
    return notice;
}

// Two messages arrive for one Send. The channel has to queue them: if the notice overwrote the
// answer, the sender would read the wrong message, and if it were dropped, the wait that follows
// would run out.
TEST_F(CDeviceChannelTest, NoticeRightBehindTheAnswerIsKeptForTheNextWait) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(Answer(0x0D0B));
        self.SendReport(kNotification, CompletionNotice(0));
    });
    ASSERT_EQ(SendEmptyRead(0x0D0B), kStatusOk);
    EXPECT_EQ(channel->ResponseBuffer()[0], kKindReadAnswer) << "the answer comes first";
    ASSERT_TRUE(channel->AwaitCompletion(kAnswerTimeoutMs));
    EXPECT_EQ(channel->ResponseBuffer()[0], kKindCompletion);
    EXPECT_FALSE(channel->AwaitCompletion(kShortTimeoutMs)) << "each message is taken once";
}

// The answer was used up by Send, so it must not end a later wait; the notice sent afterwards
// does.
TEST_F(CDeviceChannelTest, WaitAfterAnAnswerEndsOnlyWithTheNextMessage) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(Answer(0x0D0B));
    });
    ASSERT_EQ(SendEmptyRead(0x0D0B), kStatusOk);
    EXPECT_FALSE(channel->AwaitCompletion(kShortTimeoutMs));
    device->SendReport(kNotification, CompletionNotice(0));
    ASSERT_TRUE(channel->AwaitCompletion(kAnswerTimeoutMs));
    EXPECT_EQ(channel->ResponseBuffer()[0], kKindCompletion);
}

TEST_F(CDeviceChannelTest, NewRequestDropsMessagesLeftFromTheLastOne) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>& r) {
        const MessageHeader request = MessageHeader::Read(r.data());
        self.SendResponse(Answer(request.opcode));
        self.SendReport(kNotification, CompletionNotice(0));
    });
    ASSERT_EQ(SendEmptyRead(0x0001), kStatusOk);
    // Once the leftover notice has been read it waits in the channel; a notice still on its
    // way when the next request starts would count as a late answer to that one instead.
    device->AwaitInputRead();
    // Without the drop, this Send would end at once with the old notice, whose opcode is 0,
    // instead of the answer for 0x0002.
    ASSERT_EQ(SendEmptyRead(0x0002), kStatusOk);
    EXPECT_EQ(MessageHeader::Read(channel->ResponseBuffer()).opcode, 0x0002);
}

// AwaitCompletion also returns true when the link stops, so true alone does not mean that a notice
// came: callers check IsStopped before they read the buffer. The long time-out makes sure that it
// is the unplug that ends the wait.
TEST_F(CDeviceChannelTest, WaitForANoticeEndsWhenTheLinkStops) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(Answer(0x0D0B));
    });
    ASSERT_EQ(SendEmptyRead(0x0D0B), kStatusOk);
    device->Unplug();
    EXPECT_TRUE(channel->AwaitCompletion(60000));
    EXPECT_TRUE(channel->IsStopped());
}

// Send takes the next message that arrives and does not compare opcodes, so it returns kStatusOk
// even for an answer to an earlier command. Matching the opcode is left to the caller.
TEST_F(CDeviceChannelTest, LateAnswerReleasesTheNextSender) {
    std::atomic<int> requests{0};
    device->OnRequest([&requests](ScriptedHidDevice& self, const std::vector<uint8_t>& r) {
        // The first request gets no answer in time; its answer arrives during the second one.
        if (++requests == 2) {
            self.SendResponse(Answer(0x0006, 0, 16), std::vector<uint8_t>(16, 1));
        }
        (void)r;
    });
    EXPECT_EQ(SendEmptyRead(0x0006, kShortTimeoutMs), kStatusTimeout);
    EXPECT_EQ(SendEmptyRead(0x0007), kStatusOk);
    const MessageHeader late = MessageHeader::Read(channel->ResponseBuffer());
    EXPECT_EQ(late.opcode, 0x0006) << "the caller sees the other command's answer and rejects it";
}

TEST_F(CDeviceChannelTest, TextMessagesAreReassembledAndZeroTerminated) {
    // The callback captures nothing, so what it records has to be static, and is cleared because
    // it outlives a single run of the test.
    static std::mutex textMutex;
    static std::vector<std::pair<int, std::string>> texts;
    texts.clear();
    channel->SetTextCallback([](int tag, const char* text, int length) {
        std::lock_guard<std::mutex> guard(textMutex);
        // The length handed over is the message's length field, which counts the tag as well; the
        // text itself is one byte shorter.
        texts.emplace_back(tag, std::string(text, static_cast<size_t>(length - 1)));
        EXPECT_EQ(text[length], '\0');
    });
    // Builds a text message: two length bytes, low byte first, then the tag and n - 1 characters.
    // With n = 61 that makes 63 bytes, exactly one report; n = 62 spills a single byte into a
    // second.
    const auto sendText = [this](uint16_t n, uint8_t tag, char fill) {
        std::vector<uint8_t> message(2 + n + 1, 0);
        message[0] = static_cast<uint8_t>(n & 0xFF);
        message[1] = static_cast<uint8_t>(n >> 8);
        message[2] = tag;
        std::fill(message.begin() + 3, message.begin() + 2 + n, static_cast<uint8_t>(fill));
        message.resize(2 + n);  // the terminator comes from the receiver
        device->SendMessage(message, kTextFirst, kTextMiddle, kTextLast);
    };
    sendText(61, 1, 'a');   // complete in its first report
    sendText(62, 2, 'b');   // needs a last report
    sendText(300, 3, 'c');  // first, middles, last
    AnswerEveryRequest();
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);

    std::lock_guard<std::mutex> guard(textMutex);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::make_pair(1, std::string(60, 'a')));
    EXPECT_EQ(texts[1], std::make_pair(2, std::string(61, 'b')));
    EXPECT_EQ(texts[2], std::make_pair(3, std::string(299, 'c')));
}

struct SentText {
    uint16_t length;           // the length field: tag and text bytes
    char fill;                 // the text's bytes
    std::vector<size_t> sent;  // which segments go out, in order; empty: all of them
};

struct TextDeliveryCase {
    const char* name;
    std::vector<SentText> texts;  // tagged 1, 2, ... in order
    std::vector<std::pair<int, std::string>> delivered;
};

class TextDelivery : public CDeviceChannelTest,
                     public ::testing::WithParamInterface<TextDeliveryCase> {
  protected:
    static void Record(int tag, const char* text, int length) {
        std::lock_guard<std::mutex> guard(textMutex);
        // A length of 0 would otherwise turn into a huge size when -1 is cast to size_t.
        texts.emplace_back(tag, std::string(text, static_cast<size_t>(std::max(length - 1, 0))));
    }

    // The text cut into its segments, then the chosen ones sent as first, middles and last.
    void Send(const SentText& text, uint8_t tag) {
        std::vector<uint8_t> message(2 + text.length, static_cast<uint8_t>(text.fill));
        message[0] = static_cast<uint8_t>(text.length & 0xFF);
        message[1] = static_cast<uint8_t>(text.length >> 8);
        message[2] = tag;
        message.resize((message.size() + 62) / 63 * 63, 0);
        std::vector<size_t> sent = text.sent;
        // For a 300-byte text the message is 302 bytes, padded to 315, so an empty list becomes
        // segments 0 to 4.
        if (sent.empty()) {
            sent.resize(message.size() / 63);
            std::iota(sent.begin(), sent.end(), size_t{0});
        }
        for (size_t i = 0; i < sent.size(); ++i) {
            const uint8_t type =
                i == 0 ? kTextFirst : (i + 1 == sent.size() ? kTextLast : kTextMiddle);
            device->SendReport(type, std::span(message).subspan(sent[i] * 63, 63));
        }
    }

    // Static because Record is called without a fixture object; each test clears the list before
    // it sets the callback.
    static std::mutex textMutex;
    static std::vector<std::pair<int, std::string>> texts;
};

std::mutex TextDelivery::textMutex;
std::vector<std::pair<int, std::string>> TextDelivery::texts;

// A last segment completes a text whatever was lost before it; only a text whose declared bytes
// all came is handed on, so no byte left from an earlier text reaches the callback.
TEST_P(TextDelivery, HandsOnOnlyWholeTexts) {
    texts.clear();
    channel->SetTextCallback(Record);
    uint8_t tag = 0;
    for (const SentText& text : GetParam().texts) {
        // Each text uses up a tag whether it is delivered or not, so the delivered tags show which
        // text was left out.
        Send(text, ++tag);
    }
    AnswerEveryRequest();
    ASSERT_EQ(SendEmptyRead(0x0006), kStatusOk);  // the reports before the answer were read
    std::lock_guard<std::mutex> guard(textMutex);
    EXPECT_EQ(texts, GetParam().delivered);
}

// The broken text follows a whole one of the same length, so the buffer still holds matching bytes
// from the earlier one. Segments 0 and 4 alone bring 126 of 302 bytes, and the text is dropped. In
// the last case the text after it arrives in full, which shows that a broken one leaves nothing
// behind that spoils the next.
INSTANTIATE_TEST_SUITE_P(
    Segments, TextDelivery,
    ::testing::Values(TextDeliveryCase{"Whole", {{300, 'a', {}}}, {{1, std::string(299, 'a')}}},
                      TextDeliveryCase{"FirstAndLastOnly",
                                       {{300, 'a', {}}, {300, 'b', {0, 4}}},
                                       {{1, std::string(299, 'a')}}},
                      TextDeliveryCase{"OneMiddleLost",
                                       {{300, 'a', {}}, {300, 'b', {0, 1, 3, 4}}},
                                       {{1, std::string(299, 'a')}}},
                      TextDeliveryCase{"WholeAfterABrokenOne",
                                       {{300, 'a', {}}, {300, 'b', {0, 4}}, {130, 'c', {}}},
                                       {{1, std::string(299, 'a')}, {3, std::string(129, 'c')}}}),
    [](const ::testing::TestParamInfo<TextDeliveryCase>& tested) {
        return std::string(tested.param.name);
    });

TEST_F(CDeviceChannelTest, UnplugWhileWaitingGivesLinkStoppedAndOneLinkLostNotice) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) { self.Unplug(); });
    // The time-out is far longer than the unplug takes, so the sender must be woken by the lost
    // link and not by the clock.
    EXPECT_EQ(SendEmptyRead(0x0006, 60000), kStatusLinkStopped);
    EXPECT_TRUE(channel->IsStopped());
    // Closing ends the receive thread, so no second notice can arrive after the list is compared.
    channel->Close();
    EXPECT_THAT(Notifications(), ElementsAre(Pair(kLinkLostNotification, 0)));
    // A stopped channel fails every later command.
    EXPECT_NE(SendEmptyRead(0x0006, kShortTimeoutMs), kStatusOk);
}

// The answer and the lost link may both be there when the sender wakes. The answer has to win, or
// a restart that the device accepted would be reported as a failure.
TEST_F(CDeviceChannelTest, AnswerRightBeforeAnUnplugStillCompletesTheCommand) {
    // A device answers a restart request and leaves the bus at once.
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        MessageHeader header = Answer(0x0001);
        header.kind = kKindWriteAnswer;
        self.SendResponse(header);
        self.Unplug();
    });
    EXPECT_EQ(SendEmptyRead(0x0001, 60000), kStatusOk);
}

TEST_F(CDeviceChannelTest, UnplugDuringSuppressedLinkLossRaisesNoNotice) {
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) { self.Unplug(); });
    {
        // Suppression lasts as long as this object, so the unplug has to happen inside the block.
        // Send still returns kStatusLinkStopped: only the notice is held back, and ending the
        // suppression does not deliver it later.
        const LinkLossSuppression suppressed(*channel);
        EXPECT_TRUE(channel->LinkLossSuppressed());
        EXPECT_EQ(SendEmptyRead(0x0006, 60000), kStatusLinkStopped);
    }
    EXPECT_FALSE(channel->LinkLossSuppressed());
    channel->Close();
    EXPECT_THAT(Notifications(), IsEmpty());
}

// Closing on purpose is no link loss, so the callback stays silent although the channel counts as
// stopped. The bus is asked as well, to show that the connection itself was given back.
TEST_F(CDeviceChannelTest, CloseEndsTheReceiveThreadWithoutNotice) {
    EXPECT_EQ(channel->Close(), 0);
    EXPECT_TRUE(channel->IsStopped());
    EXPECT_FALSE(channel->Hid().IsOpen());
    EXPECT_EQ(bus.OpenConnections(device->Path()), 0);
    EXPECT_THAT(Notifications(), IsEmpty());
}

}  // namespace
}  // namespace krm::test
