/*
 * Runs the tool once for each command code from 0 to 166 against an emulated device and checks
 * both the traffic and what comes back to the caller. MakeCase turns a code into inputs and a
 * Shape, RunCase passes them through ArgsOf to the tool and gathers its JSON and trace into an
 * Outcome, and the shape picks the check. Expected requests are built here byte by byte, from the
 * reference rows or, for the special shapes, by hand. For the common and pass-through shapes the
 * expected status follows from the answer the device gave, so a refused command is still checked
 * in full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"
#include "resources/ComponentBuilder.h"
#include "resources/SubFile.h"
#include "tests/cli/ToolCall.h"
#include "tests/device/CommandReference.h"

namespace krm::test {
namespace {

// The suite runs from 0 to kCodes - 1, so a new code at the end is tested only after this count is
// raised.
constexpr int kCodes = 167;
constexpr size_t kBlockSize = 188;
constexpr size_t kValueAt = 0;
constexpr size_t kTargetAt = 184;
constexpr uint8_t kValue = 0x01;  // a valid restart value and component selector on the device
constexpr uint8_t kTarget = 0xA5;
constexpr uint16_t kAddressedCount = 50;  // a write of 8 + 6 + 50 = 64 bytes: two reports
constexpr size_t kSegment = 63;

// The four item commands, written in the reference's notation.
const ReferenceRow kItemRows[] = {
    {162, "0", "0x0E00", "B[0]", "B[1]", "0", "-", ""},
    {163, "2", "0x0E00", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {164, "0", "0x0E01", "B[0]", "B[1]", "0", "-", ""},
    {165, "2", "0x0E01", "B[0]", "-", "1", "R[0] -> B[1]", ""},
};

// The component of the write command, and what its start request announces.
constexpr uint8_t kFwupTargetCode = 2;
constexpr uint8_t kStartAttempts = 3;
constexpr uint32_t kComponentSize = 1024;
constexpr size_t kSubFilePayload = 5000;  // two blocks: 4096 and 904 bytes
constexpr size_t kTransferBlock = 4096;

// Common covers the codes a single reference row describes. The other shapes are for codes that
// send nothing, send several requests or carry a message the caller composed.
enum class Shape { Common, NoRequest, Component, SubFile, PassThrough };

struct CodeCase {
    int code = 0;
    Shape shape = Shape::Common;
    ExpectedCommand expected;
    std::vector<uint8_t> block;
    std::vector<uint8_t> buffer;   // the caller buffer before the command
    // When this is set, buffer must hold only zeros: the tool gets just its size, yet the checks
    // compare the result with these bytes.
    bool bufferAsSize = false;     // given as --buffer-size (zeros) instead of --buffer
    std::vector<uint8_t> payload;  // sub-file payload
};

void AppendU16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Lowest byte first, whatever the host's byte order: 5000 is 0x1388 and is appended as 88 13 00
// 00.
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::string ToHexText(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// Empty text gives no bytes, and a lone last digit is dropped because the loop takes whole pairs.
// std::stoul throws when a pair does not start with a number.
std::vector<uint8_t> FromHexText(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Values wrap modulo 256. An odd step repeats a value only after 256 bytes, so a shifted copy
// never matches by chance. With start 0x40 and step 29 the first 0 would come at index 192, just
// past the 188 bytes of the block.
std::vector<uint8_t> Pattern(size_t size, uint8_t start, uint8_t step) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(start + i * step);
    }
    return bytes;
}

// Builds the eight bytes in front of every expected payload, with opcode and length stored low
// byte first. The length counts only what follows the header: opcode 0x0D09 with 4102 bytes behind
// it ends up as 09 0D in bytes 1 and 2 and 06 10 in bytes 6 and 7.
std::vector<uint8_t> Header(uint8_t kind, uint16_t opcode, uint8_t value, uint8_t target,
                            size_t length) {
    std::vector<uint8_t> bytes = {
        kind, static_cast<uint8_t>(opcode), static_cast<uint8_t>(opcode >> 8), value, target, 0};
    AppendU16(bytes, static_cast<uint16_t>(length));
    return bytes;
}

// The local item rows are searched first, so codes 162 to 165 never reach the reference lookup.
ExpectedCommand ExpectedOf(int code) {
    for (const ReferenceRow& row : kItemRows) {
        if (row.code == code) {
            return Interpret(row);
        }
    }
    return ExpectedFor(code).value();
}

CodeCase MakeCase(int code) {
    CodeCase c;
    c.code = code;
    c.expected = ExpectedOf(code);
    // Every byte differs from its neighbours and from 0, so a misplaced or cleared byte shows.
    c.block = Pattern(kBlockSize, 0x40, 29);
    c.block[kValueAt] = kValue;
    c.block[kTargetAt] = kTarget;
    switch (code) {
        case 106:
        case 107:
            c.buffer.assign(1024, 0);
            c.bufferAsSize = true;
            break;
        case 117:
            c.buffer.assign(58, 0);
            c.bufferAsSize = true;
            break;
        case 120:
        case 124:
            // The count in bytes 8 and 9 has to equal the length of the caller buffer, because
            // CheckCommon uses kAddressedCount for both.
            WriteU16(c.block, 8, kAddressedCount);
            c.buffer = Pattern(kAddressedCount, 0xC0, 3);
            break;
        case 121:
        case 125:
            WriteU16(c.block, 8, kAddressedCount);
            c.buffer.assign(kAddressedCount, 0);
            c.bufferAsSize = true;
            break;
        case 130:
            c.shape = Shape::NoRequest;
            break;
        case 138:
            c.shape = Shape::Component;
            c.buffer = ComponentBuilder(PackageKind::Fwup, kComponentSize).Build();
            // Bytes 4 to 7 tell the command how long the caller buffer is. Codes 161 and 166 take
            // their size from the same place.
            WriteU32(c.block, 4, static_cast<uint32_t>(c.buffer.size()));
            break;
        case 161:
            c.shape = Shape::SubFile;
            c.payload = Pattern(kSubFilePayload, 0x11, 7);
            c.buffer = BuildSubFile(c.payload);
            WriteU32(c.block, 4, static_cast<uint32_t>(c.buffer.size()));
            WriteU32(c.block, 16, 0);  // no steps
            break;
        case 166: {
            c.shape = Shape::PassThrough;
            // A read of opcode 0x0000 with a 3-byte selector, and room for the answer behind it.
            c.buffer = Header(2, 0x0000, 0x07, 0x00, 3);
            // Eight header bytes, three of selector and five of 0xEE make a 16-byte buffer. The
            // header announces only 3 payload bytes, so a 0xEE in the traced request would mean
            // that the buffer size was used instead of the message length.
            c.buffer.insert(c.buffer.end(), {0xAA, 0xBB, 0xCC, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
            WriteU32(c.block, 4, static_cast<uint32_t>(c.buffer.size()));
            break;
        }
        // The remaining codes keep an empty buffer, for which ArgsOf passes no buffer option at
        // all.
        default:
            break;
    }
    return c;
}

std::vector<std::string> ArgsOf(const CodeCase& c) {
    std::vector<std::string> args = {
        "--emulate", "--trace",         "--json", "command", std::to_string(c.code),
        "--block",   ToHexText(c.block)};
    if (c.bufferAsSize) {
        args.insert(args.end(), {"--buffer-size", std::to_string(c.buffer.size())});
    } else if (!c.buffer.empty()) {
        args.insert(args.end(), {"--buffer", ToHexText(c.buffer)});
    }
    return args;
}

// Framing of one request: 63-byte segments, 0x80 first, 0x81 between, 0x82 last, zeros behind.
void ExpectFramed(const TracedMessage& request) {
    // A failed ASSERT leaves only this helper; the calling check goes on and still compares the
    // bytes.
    ASSERT_TRUE(request.complete);
    // Rounds up to whole segments: 64 bytes give (64 + 62) / 63 = 2 reports, typed 0x80 and 0x82.
    // A message that fits one report is typed 0x80, since the test for the first report comes
    // before the one for the last.
    const size_t reports = std::max<size_t>(1, (request.Total() + kSegment - 1) / kSegment);
    ASSERT_EQ(request.reportTypes.size(), reports);
    for (size_t i = 0; i < reports; ++i) {
        const uint8_t type = i == 0 ? 0x80 : (i + 1 == reports ? 0x82 : 0x81);
        EXPECT_EQ(request.reportTypes[i], type) << "report " << i;
    }
    const std::vector<uint8_t> padding = request.Padding();
    EXPECT_TRUE(std::all_of(padding.begin(), padding.end(), [](uint8_t b) { return b == 0; }));
}

// In an answer, the byte that holds the target in a request carries the device's status, and two
// of its values count as success.
bool Accepted(const TracedMessage& answer) {
    return answer.TargetOrStatus() == 0x00 || answer.TargetOrStatus() == 0xFE;
}

// What the common handler makes of the device's answer.
int StatusOfAnswer(const TracedMessage& answer, uint8_t kind, uint16_t opcode, size_t length) {
    // Refusal is tested first, so a refused answer gives -13 even when its length is also
    // unexpected. Only an accepted answer can give -12, for a wrong length or opcode or a kind
    // that is not the request's plus one.
    if (!Accepted(answer)) {
        return -13;
    }
    if (answer.Length() != length || answer.Kind() != kind + 1 || answer.Opcode() != opcode) {
        return -12;
    }
    return 0;
}

// The initial exit code and status are values that no check expects, so a run that yields no JSON
// cannot pass as a result.
struct Outcome {
    int exitCode = -1;
    int status = 1;
    std::vector<uint8_t> block;
    std::vector<uint8_t> buffer;
    std::vector<TracedMessage> requests;
    std::vector<TracedMessage> answers;
    size_t reportsTo = 0;
};

Outcome RunCase(const CodeCase& c) {
    const ToolCall call = ToolCall::Run(ArgsOf(c));
    Outcome outcome;
    outcome.exitCode = call.exitCode;
    const nlohmann::json json = call.LastJson();
    EXPECT_TRUE(json.is_object()) << call.out << call.err;
    // The ASSERT macros need a void function, so the EXPECT above records the failure and this
    // return keeps value() from throwing on something that is not an object.
    if (!json.is_object()) {
        return outcome;
    }
    EXPECT_EQ(json.value("code", -1), c.code);
    outcome.status = json.value("status", 1);
    outcome.block = FromHexText(json.value("block", std::string()));
    outcome.buffer = FromHexText(json.value("buffer", std::string()));
    const TraceLog trace = call.Trace();
    outcome.requests = trace.Requests();
    outcome.answers = trace.Answers();
    outcome.reportsTo = trace.ReportsTo();
    return outcome;
}

// A row of the common handler: one request as the row says, the status its answer gives, and
// the row's results in the block and the caller buffer.
void CheckCommon(const CodeCase& c, const Outcome& outcome) {
    const ExpectedCommand& e = c.expected;
    // Stays 0 for rows without a counted transfer; otherwise it is the count MakeCase wrote into
    // the block.
    const size_t n = e.sendsCallerData || e.answerCountsN ? kAddressedCount : 0;
    std::vector<uint8_t> payload;
    // The row lists offsets into the block, and their order is the order on the wire. Caller data,
    // if the row sends any, follows these bytes.
    for (const size_t at : e.payload) {
        payload.push_back(c.block[at]);
    }
    if (e.sendsCallerData) {
        payload.insert(payload.end(), c.buffer.begin(), c.buffer.end());
    }
    std::vector<uint8_t> request =
        Header(e.kind, e.opcode, e.valueFromBlock ? c.block[kValueAt] : 0,
               e.targetZero ? 0 : c.block[kTargetAt], payload.size());
    request.insert(request.end(), payload.begin(), payload.end());

    ASSERT_EQ(outcome.requests.size(), 1u) << "the common handler sends once";
    ExpectFramed(outcome.requests[0]);
    EXPECT_EQ(outcome.requests[0].Bytes(), request);

    ASSERT_GE(outcome.answers.size(), 1u);
    const TracedMessage& answer = outcome.answers[0];
    ASSERT_TRUE(answer.complete);
    // A counted answer repeats six bytes in front of the data, so 50 requested bytes come back as
    // a payload of 56.
    const size_t answerLength = e.answerCountsN ? n + 6 : e.answerLength;
    const int status = StatusOfAnswer(answer, e.kind, e.opcode, answerLength);
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.exitCode, status == 0 ? 0 : 1);

    std::vector<uint8_t> block = c.block;
    std::vector<uint8_t> buffer = c.buffer;
    // On any other status both copies stay as they were given, which makes the two comparisons at
    // the end prove that a failed command changes nothing for the caller.
    if (status == 0) {
        const std::vector<uint8_t> r = answer.Payload();
        for (const auto& [from, to] : e.toBlock) {
            block[to] = r.at(from);
        }
        if (e.valueTo >= 0) {
            block[static_cast<size_t>(e.valueTo)] = answer.Value();
        }
        for (const size_t at : e.zeros) {
            block[at] = 0;
        }
        // The caller buffer must be at least as long as toBuffer, so a code whose row fills it
        // needs a buffer from MakeCase.
        for (size_t i = 0; i < e.toBuffer.size(); ++i) {
            buffer[i] = r.at(e.toBuffer[i]);
        }
        if (e.answerCountsN) {
            std::copy_n(r.begin() + 6, n, buffer.begin());
        }
    }
    EXPECT_EQ(outcome.block, block);
    EXPECT_EQ(outcome.buffer, buffer);
}

// Writing a component in normal mode: the device refuses every start, so after its three
// attempts the transfer fails with -15 and no block is sent.
void CheckComponent(const CodeCase& c, const Outcome& outcome) {
    // The announced 7 bytes are one for the target code, four for the size and two for the
    // checksum over the whole component.
    std::vector<uint8_t> start = Header(0, 0x0900, 0, 0, 7);
    start.push_back(kFwupTargetCode);
    AppendU32(start, static_cast<uint32_t>(c.buffer.size()));
    AppendU16(start, GeneratorCrc16(c.buffer));

    ASSERT_EQ(outcome.requests.size(), size_t{kStartAttempts});
    ASSERT_EQ(outcome.answers.size(), size_t{kStartAttempts});
    for (size_t i = 0; i < kStartAttempts; ++i) {
        ExpectFramed(outcome.requests[i]);
        EXPECT_EQ(outcome.requests[i].Bytes(), start) << "attempt " << i;
        // Each attempt has to be answered and refused. An accepted start would lead on to block
        // transfers, and the expected count of three requests would no longer hold.
        EXPECT_FALSE(Accepted(outcome.answers[i])) << "attempt " << i;
    }
    EXPECT_EQ(outcome.status, -15);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.block, c.block);
    EXPECT_EQ(outcome.buffer, c.buffer);
}

// A sub-file without steps: start, then the payload in 4096-byte blocks with their offsets and
// checksums; every answer accepted gives 0.
void CheckSubFile(const CodeCase& c, const Outcome& outcome) {
    std::vector<std::vector<uint8_t>> requests;
    std::vector<uint8_t> start = Header(0, 0x0D08, 0, 0, 6);
    AppendU32(start, static_cast<uint32_t>(c.payload.size()));
    AppendU16(start, GeneratorCrc16(c.payload));
    requests.push_back(start);
    // The 5000-byte payload gives a block of 4096 at offset 0 and one of 904 at offset 4096, so
    // three requests with the start. The start's checksum covers the whole payload, each block's
    // only its own bytes.
    for (size_t offset = 0; offset < c.payload.size(); offset += kTransferBlock) {
        const size_t count = std::min(kTransferBlock, c.payload.size() - offset);
        const std::span<const uint8_t> bytes(c.payload.data() + offset, count);
        std::vector<uint8_t> block = Header(0, 0x0D09, 0, 0, count + 6);
        AppendU32(block, static_cast<uint32_t>(offset));
        AppendU16(block, GeneratorCrc16(bytes));
        block.insert(block.end(), bytes.begin(), bytes.end());
        requests.push_back(block);
    }

    // Both counts are asserted before the loop because it indexes all three lists by the same
    // number.
    ASSERT_EQ(outcome.requests.size(), requests.size());
    ASSERT_EQ(outcome.answers.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        ExpectFramed(outcome.requests[i]);
        EXPECT_EQ(outcome.requests[i].Bytes(), requests[i]) << "request " << i;
        EXPECT_TRUE(Accepted(outcome.answers[i])) << "request " << i;
    }
    // The acceptance checked above is in the answer's header. The last block's answer also has a
    // one-byte payload with the outcome, and that must be 0 as well.
    ASSERT_EQ(outcome.answers.back().Payload().size(), 1u);
    EXPECT_EQ(outcome.answers.back().Payload()[0], 0) << "result of the last block";
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.block, c.block);
}

// The pass-through sends the caller's message unchanged and copies the whole answer back over
// it, as far as the buffer reaches.
void CheckPassThrough(const CodeCase& c, const Outcome& outcome) {
    // Header and selector only, 11 of the buffer's 16 bytes; the room behind them must not be
    // sent.
    const std::vector<uint8_t> message(c.buffer.begin(), c.buffer.begin() + 8 + 3);
    ASSERT_EQ(outcome.requests.size(), 1u);
    ExpectFramed(outcome.requests[0]);
    EXPECT_EQ(outcome.requests[0].Bytes(), message);
    ASSERT_GE(outcome.answers.size(), 1u);
    const TracedMessage& answer = outcome.answers[0];
    const int status = Accepted(answer) ? 0 : -13;
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.exitCode, status == 0 ? 0 : 1);
    std::vector<uint8_t> buffer = c.buffer;
    if (status == 0) {
        const std::vector<uint8_t> bytes = answer.Bytes();
        // The copy starts with the answer's header, not its payload. A shorter answer leaves the
        // tail of the buffer as it was, and a longer one is cut at 16 bytes.
        std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
    }
    EXPECT_EQ(outcome.buffer, buffer);
    EXPECT_EQ(outcome.block, c.block);
}

class CommandCodeTest : public ::testing::TestWithParam<int> {};

TEST_P(CommandCodeTest, SendsTheTableRequestAndReportsWhatTheAnswerGives) {
    const CodeCase c = MakeCase(GetParam());
    // A row that could not be interpreted stops here, before the tool runs, with the reason as the
    // message.
    ASSERT_TRUE(c.expected.problem.empty()) << c.expected.problem;
    const Outcome outcome = RunCase(c);
    switch (c.shape) {
        case Shape::Common:
            CheckCommon(c, outcome);
            break;
        case Shape::NoRequest:
            // This counts reports, not whole messages, so not even the beginning of a request may
            // go out.
            EXPECT_EQ(outcome.reportsTo, 0u);
            EXPECT_EQ(outcome.status, -5);
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_EQ(outcome.block, c.block);
            break;
        case Shape::Component:
            CheckComponent(c, outcome);
            break;
        case Shape::SubFile:
            CheckSubFile(c, outcome);
            break;
        case Shape::PassThrough:
            CheckPassThrough(c, outcome);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(AllCodes, CommandCodeTest, ::testing::Range(0, kCodes),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // The names have to be unique and made of letters, digits or
                             // underscores; the number alone tells which code failed.
                             return "Code" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace krm::test
