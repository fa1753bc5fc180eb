/*
 * Checks how messages are cut into 64-byte reports and put together again, in both directions.
 * ModelHost::Frame feeds CRequestAssembler, CReportFramer's output is compared byte by byte, and
 * the last tests send whole exchanges through a CDeviceModel. Sizes are chosen on both sides of
 * each point where another report becomes necessary. Requests and responses share an 8-byte header
 * with the payload length in bytes 6 and 7, low byte first, while texts carry a shorter prefix of
 * length and tag.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "emulator/CReportFramer.h"
#include "emulator/CRequestAssembler.h"
#include "tests/emulator/ModelHost.h"

namespace krm {
namespace {

// A request of `total` bytes whose header declares the rest as payload.
std::vector<uint8_t> RequestOf(size_t total) {
    std::vector<uint8_t> message(total);
    // Counting bytes make a lost, repeated or swapped segment visible. The count wraps at 256,
    // which is no multiple of the 63-byte segment, so neighbouring segments still differ.
    std::iota(message.begin(), message.end(), uint8_t{7});
    // Shorter messages have no room for the length field. For a total of 127 the field gets 119.
    if (total >= 8) {
        message[6] = static_cast<uint8_t>((total - 8) & 0xFF);
        message[7] = static_cast<uint8_t>((total - 8) >> 8);
    }
    return message;
}

std::vector<uint8_t> ResponseOf(uint16_t length) {
    std::vector<uint8_t> message(8 + size_t{length});
    std::iota(message.begin(), message.end(), uint8_t{1});
    // Kind 3 marks the answer to a read. The length is written after the fill, which would
    // otherwise leave counting values in bytes 6 and 7.
    message[0] = 3;
    message[6] = static_cast<uint8_t>(length & 0xFF);
    message[7] = static_cast<uint8_t>(length >> 8);
    return message;
}

// `types` lists the expected leading byte of each report, so its size is also the expected number
// of reports.
struct SplitCase {
    size_t total;
    std::vector<uint8_t> types;
};

class RequestAssemblyTest : public testing::TestWithParam<SplitCase> {};

TEST_P(RequestAssemblyTest, CompletesOnItsLastReportWithTheWholeMessage) {
    const auto message = RequestOf(GetParam().total);
    const auto reports = ModelHost::Frame(message);
    ASSERT_EQ(reports.size(), GetParam().types.size());

    CRequestAssembler assembler;
    for (size_t index = 0; index < reports.size(); ++index) {
        EXPECT_EQ(reports[index][0], GetParam().types[index]);
        const auto assembled = assembler.Feed(reports[index]);
        const bool last = index + 1 == reports.size();
        // A message that came out early fails here just like one that never completes.
        ASSERT_EQ(assembled.has_value(), last) << "report " << index;
        if (last) {
            // The result may be longer than the message, because the last report is zero-filled:
            // 64 bytes travel in two reports with room for 126.
            ASSERT_GE(assembled->size(), message.size());
            EXPECT_TRUE(std::equal(message.begin(), message.end(), assembled->begin()));
        }
    }
}

// A report carries 63 message bytes, so the count rises after 63, 126 and 189. Only a first report
// that is not alone is followed by 0x82, and 0x81 appears from 127 bytes on.
INSTANTIATE_TEST_SUITE_P(Sizes, RequestAssemblyTest,
                         testing::Values(SplitCase{8, {0x80}}, SplitCase{63, {0x80}},
                                         SplitCase{64, {0x80, 0x82}}, SplitCase{126, {0x80, 0x82}},
                                         SplitCase{127, {0x80, 0x81, 0x82}},
                                         SplitCase{189, {0x80, 0x81, 0x82}},
                                         SplitCase{190, {0x80, 0x81, 0x81, 0x82}}));

TEST(RequestAssembler, IgnoresMiddleAndLastWithoutFirst) {
    const auto reports = ModelHost::Frame(RequestOf(127));
    CRequestAssembler assembler;
    // The stray middle and last reports must leave nothing behind: the same two complete the
    // request once the first has come.
    EXPECT_FALSE(assembler.Feed(reports[1]));
    EXPECT_FALSE(assembler.Feed(reports[2]));
    EXPECT_FALSE(assembler.Feed(reports[0]));
    EXPECT_FALSE(assembler.Feed(reports[1]));
    EXPECT_TRUE(assembler.Feed(reports[2]));
}

TEST(RequestAssembler, FirstSegmentRestartsAnUnfinishedRequest) {
    const auto longer = ModelHost::Frame(RequestOf(127));
    const auto shorter = RequestOf(20);
    CRequestAssembler assembler;
    EXPECT_FALSE(assembler.Feed(longer[0]));
    // A 20-byte request fits one report and completes at once. Comparing its bytes shows that
    // nothing of the abandoned request was put in front.
    const auto assembled = assembler.Feed(ModelHost::Frame(shorter)[0]);
    ASSERT_TRUE(assembled);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), assembled->begin()));
}

TEST(RequestAssembler, DropsARequestBeyondTheAssemblyLimit) {
    // The 16-bit length field allows 65535 payload bytes, so this is the longest request: 65543
    // bytes, or 1040 full segments and one of 23 bytes.
    const auto largest = RequestOf(8 + 65535);
    auto reports = ModelHost::Frame(largest);
    ASSERT_EQ(reports.size(), 1041u);

    CRequestAssembler assembler;
    std::optional<std::vector<uint8_t>> assembled;
    for (const auto& report : reports) {
        // Overwritten on each pass, so after the loop it holds the result of the last report.
        assembled = assembler.Feed(report);
    }
    ASSERT_TRUE(assembled) << "the largest request fits";
    EXPECT_TRUE(std::equal(largest.begin(), largest.end(), assembled->begin()));

    auto oversize = reports;
    // Turning the last report into a middle one and adding another last makes 1042 segments, one
    // more than the largest request needs. The closing 0x82 must then yield nothing.
    oversize.back()[0] = 0x81;
    oversize.push_back(reports.back());
    for (const auto& report : oversize) {
        EXPECT_FALSE(assembler.Feed(report));
    }
    // Going over the limit drops that request but must not block the assembler for the next.
    EXPECT_TRUE(assembler.Feed(ModelHost::Frame(RequestOf(10))[0])) << "a new request works";
}

TEST(RequestAssembler, RefusesEmptyOrOverlongReportsAndOtherTypes) {
    CRequestAssembler assembler;
    EXPECT_FALSE(assembler.Feed({}));
    // 65 bytes is one more than a report holds; the leading 0x80 alone does not make it
    // acceptable.
    EXPECT_FALSE(assembler.Feed(std::vector<uint8_t>(65, 0x80)));
    auto report = ModelHost::Frame(RequestOf(8))[0];
    // 0x83 starts a response, which travels the other way.
    report[0] = 0x83;
    EXPECT_FALSE(assembler.Feed(report));
    // The missing bytes count as zeros, so the declared length is 0 and the request is complete
    // with this one report.
    const std::vector<uint8_t> shortFirst = {0x80, 0x00, 0x05, 0x00};
    EXPECT_TRUE(assembler.Feed(shortFirst)) << "a short report is zero-padded";
}

// `length` is the payload alone; the 8 header bytes come on top.
struct ResponseCase {
    uint16_t length;
    std::vector<uint8_t> types;
};

class ResponseFramingTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseFramingTest, UsesTheReportTypesTheHostReassembles) {
    const auto message = ResponseOf(GetParam().length);
    const auto reports = CReportFramer::Response(message);
    ASSERT_EQ(reports.size(), GetParam().types.size());
    std::vector<uint8_t> joined;
    for (size_t index = 0; index < reports.size(); ++index) {
        EXPECT_EQ(reports[index][0], GetParam().types[index]);
        // The type byte is left out, which joins the segments as a receiver would.
        joined.insert(joined.end(), reports[index].begin() + 1, reports[index].end());
    }
    ASSERT_GE(joined.size(), message.size());
    EXPECT_TRUE(std::equal(message.begin(), message.end(), joined.begin()));
    // Bytes after the message must be zero, so nothing from elsewhere leaks into the padding.
    EXPECT_TRUE(std::all_of(joined.begin() + static_cast<std::ptrdiff_t>(message.size()),
                            joined.end(), [](uint8_t b) { return b == 0; }));
}

// With the header, payloads of 55, 118 and 181 fill one, two and three reports exactly; one byte
// more adds a report.
INSTANTIATE_TEST_SUITE_P(Lengths, ResponseFramingTest,
                         testing::Values(ResponseCase{0, {0x83}}, ResponseCase{55, {0x83}},
                                         ResponseCase{56, {0x83, 0x85}},
                                         ResponseCase{118, {0x83, 0x85}},
                                         ResponseCase{119, {0x83, 0x84, 0x85}},
                                         ResponseCase{181, {0x83, 0x84, 0x85}},
                                         ResponseCase{182, {0x83, 0x84, 0x84, 0x85}}));

// Seven bytes cannot hold the length field's second byte, so the framer returns no reports at all.
TEST(ReportFramer, ResponseOfLessThanAHeaderIsNotFramed) {
    EXPECT_TRUE(CReportFramer::Response(std::vector<uint8_t>(7, 0)).empty());
}

struct TextCase {
    size_t characters;
    std::vector<uint8_t> types;
};

class TextFramingTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextFramingTest, CarriesLengthTagAndText) {
    const std::string text(GetParam().characters, 'k');
    // The framer takes raw bytes, so the characters are viewed as uint8_t without a copy.
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto reports = CReportFramer::Text(9, bytes);
    ASSERT_EQ(reports.size(), GetParam().types.size());
    for (size_t index = 0; index < reports.size(); ++index) {
        EXPECT_EQ(reports[index][0], GetParam().types[index]);
    }
    // The length field also counts the tag byte, so 60 characters are announced as 61.
    const size_t field = text.size() + 1;
    EXPECT_EQ(reports[0][1] | (reports[0][2] << 8), static_cast<int>(field));
    EXPECT_EQ(reports[0][3], 9);
}

// The first report spends 3 bytes on length and tag, leaving 60 characters; each later one carries
// 63. That puts the limits at 60 and 123.
INSTANTIATE_TEST_SUITE_P(Lengths, TextFramingTest,
                         testing::Values(TextCase{0, {0xA0}}, TextCase{60, {0xA0}},
                                         TextCase{61, {0xA0, 0xA2}}, TextCase{123, {0xA0, 0xA2}},
                                         TextCase{124, {0xA0, 0xA1, 0xA2}}));

TEST(ReportFramer, TextBeyondTheLengthFieldIsNotFramed) {
    // With the tag, 65535 characters would need a field of 65536, which does not fit 16 bits. One
    // character fewer gives 65535 and is framed.
    const std::vector<uint8_t> text(65535, 'x');
    EXPECT_TRUE(CReportFramer::Text(1, text).empty());
    EXPECT_FALSE(CReportFramer::Text(1, std::span(text).first(65534)).empty());
}

// `bytes` holds the meaningful part; the test expects zeros in the remainder of the report.
struct NotificationCase {
    uint8_t kind;
    uint16_t value;
    std::vector<uint8_t> bytes;  // payload bytes after the report type
};

class NotificationFramingTest : public testing::TestWithParam<NotificationCase> {};

TEST_P(NotificationFramingTest, PlacesKindAndValue) {
    const auto report = CReportFramer::Notification(GetParam().kind, GetParam().value);
    EXPECT_EQ(report[0], 0x90);
    const auto& bytes = GetParam().bytes;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), report.begin() + 1));
    EXPECT_TRUE(std::all_of(report.begin() + 1 + static_cast<std::ptrdiff_t>(bytes.size()),
                            report.end(), [](uint8_t b) { return b == 0; }));
}

// Kind 3 is the one here with a two-byte value, sent high byte first, unlike the low-byte-first
// header fields. The others place a single byte after the kind.
INSTANTIATE_TEST_SUITE_P(Kinds, NotificationFramingTest,
                         testing::Values(NotificationCase{1, 0x42, {1, 0x42}},
                                         NotificationCase{2, 0x07, {2, 0x07}},
                                         NotificationCase{3, 0x1234, {3, 0x12, 0x34}},
                                         NotificationCase{5, 0xFF, {5, 0xFF}},
                                         NotificationCase{7, 0x00, {7, 0x00}}));

TEST(ReportFramer, CompletionNoticeIsAKindFourMessageInANotificationReport) {
    // The notice shares report type 0x90 with notifications, so a receiver tells it apart by the 4
    // in the next byte.
    const auto report = CReportFramer::CompletionNotice(3);
    EXPECT_EQ(report[0], 0x90);
    EXPECT_EQ(report[1], 4);
    EXPECT_EQ(report[2], 3);
}

TEST(ModelFraming, MultiReportRequestGetsAMultiReportAnswer) {
    CDeviceModel model;
    ModelHost host(model);
    // With the header this makes 189 bytes, which fills three reports exactly, both when written
    // and when read back.
    std::vector<uint8_t> record(181);
    std::iota(record.begin(), record.end(), uint8_t{40});

    const auto written = host.Exchange(0, 0x001B, 4, record);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, 0);
    // Reading with the same opcode and value must return what the write stored.
    const auto read = host.Exchange(2, 0x001B, 4);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, 3);
    EXPECT_EQ(read->payload, record);
}

TEST(ModelFraming, NotificationsAndTextsReachTheHost) {
    CDeviceModel model;
    ModelHost host(model);
    const std::string longText(200, 'z');
    ASSERT_TRUE(model.SendNotification(host.now, 3, 0x1234));
    ASSERT_TRUE(model.SendText(host.now, 6, "hello"));
    // 200 characters take four reports (60, 63, 63 and 14) but count as one event, so the list
    // below has four entries.
    ASSERT_TRUE(model.SendText(host.now, 7, longText));
    ASSERT_TRUE(model.SendCompletionNotice(host.now, 0));
    host.Drain();

    ASSERT_EQ(host.events.size(), 4u);
    EXPECT_EQ(host.events[0].notification[0], 3);
    // The value is put together high byte first, matching the order in which the framer places it.
    EXPECT_EQ((host.events[0].notification[1] << 8) | host.events[0].notification[2], 0x1234);
    EXPECT_EQ(host.events[1].textTag, 6);
    EXPECT_EQ(host.events[1].text, "hello");
    EXPECT_EQ(host.events[2].textTag, 7);
    EXPECT_EQ(host.events[2].text, longText);
    EXPECT_EQ(host.events[3].notification[0], 4);
}

TEST(ModelFraming, DeclaredLengthBeyondTheReceivedBytesIsRefused) {
    CDeviceModel model;
    ModelHost host(model);
    // 200 bytes are declared but only one report is sent, so the model keeps waiting and queues no
    // refusal yet.
    ASSERT_TRUE(host.Request(0, 0x0018, 0, std::vector<uint8_t>(4, 1), 200));
    host.Drain();
    EXPECT_TRUE(host.events.empty()) << "still waiting for the rest";
    // 64 bytes make two reports, and the new 0x80 replaces the unfinished request. The 0x82 ends
    // it with room for at most 118 payload bytes, short of 200, so the length is refused.
    ASSERT_TRUE(host.Request(0, 0x0018, 0, std::vector<uint8_t>(56, 1), 200));  // 0x80, 0x82
    host.Drain();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].answer.status, kModelStatusRefused);
    EXPECT_EQ(host.events[0].answer.statusDetail, static_cast<uint8_t>(ModelRefusal::BadLength));
}

TEST(ModelFraming, AnswersAndOtherKindsAreNotRequests) {
    CDeviceModel model;
    ModelHost host(model);
    for (uint8_t kind : {uint8_t{1}, uint8_t{3}, uint8_t{4}, uint8_t{9}}) {
        // Request still returns true because the report itself is taken; the kind is judged
        // afterwards and the message gets no answer, not even a refusal.
        ASSERT_TRUE(host.Request(kind, 0x0002, 0));
    }
    host.Drain();
    EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace krm
