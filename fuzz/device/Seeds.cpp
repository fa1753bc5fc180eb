// Writes seed inputs for the device fuzz targets from the emulated KRM-2468's own answers:
// Seeds CHANNEL_DIR COMMAND_DIR. Each command of the table sends its request (payload zero) to
// the model; the input reports that come back seed the channel target, the reassembled answer the
// command target. The transfers, whose answers need update mode and a running transfer, get their
// accepted answer sequences built here.
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/CommandTable.h"
#include "device/MessageHeader.h"
#include "emulator/CDeviceModel.h"
#include "fuzz/SeedFile.h"

using krm::fuzz::WriteSeed;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kSegment = 63;
constexpr int kMaxOutputs = 4096;

Bytes Message(uint8_t kind, uint16_t opcode, uint16_t length, const Bytes& payload = {}) {
    krm::MessageHeader header;
    header.kind = kind;
    header.opcode = opcode;
    header.length = length;
    Bytes message(krm::MessageHeader::kSize);
    header.Write(message.data());
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

// The model's input reports (type byte first) for one request, after any unsolicited traffic
// already queued.
std::vector<Bytes> Exchange(krm::CDeviceModel& model, uint32_t& now, const Bytes& request) {
    for (size_t at = 0; at < request.size(); at += kSegment) {
        const bool last = at + kSegment >= request.size();
        Bytes report(krm::kModelReportLength, 0);
        report[0] = at == 0 ? krm::kRequestFirst : (last ? krm::kRequestLast : krm::kRequestMiddle);
        std::copy(request.begin() + static_cast<long>(at),
                  request.begin() + static_cast<long>(std::min(request.size(), at + kSegment)),
                  report.begin() + 1);
        model.ReceiveOutputReport(now, report);
    }
    std::vector<Bytes> reports;
    for (int i = 0; i < kMaxOutputs; ++i) {
        const std::optional<uint32_t> wait = model.NextOutputInMs(now);
        if (!wait) {
            break;
        }
        now += *wait;
        const auto output = model.TakeOutput(now);
        if (!output) {
            break;
        }
        if (const auto* report = std::get_if<krm::ModelInputReport>(&*output)) {
            reports.emplace_back(report->begin(), report->end());
        }
    }
    return reports;
}

// The response messages among `reports`, reassembled, each cut to its declared length.
std::vector<Bytes> Responses(const std::vector<Bytes>& reports) {
    std::vector<Bytes> responses;
    Bytes collecting;
    for (const Bytes& report : reports) {
        const uint8_t type = report[0];
        if (type == krm::kResponseFirst) {
            collecting.assign(report.begin() + 1, report.end());
        } else if (type == krm::kResponseMiddle || type == krm::kResponseLast) {
            collecting.insert(collecting.end(), report.begin() + 1, report.end());
        }
        const bool complete =
            (type == krm::kResponseFirst &&
             krm::MessageHeader::Read(collecting.data()).length <= kSegment - 8) ||
            type == krm::kResponseLast;
        if (complete && !collecting.empty()) {
            collecting.resize(std::min(
                collecting.size(), 8 + size_t{krm::MessageHeader::Read(collecting.data()).length}));
            responses.push_back(collecting);
            collecting.clear();
        }
    }
    return responses;
}

// Command target input: code, value byte, auxiliary count, then each answer with its size.
Bytes CommandInput(int code, uint8_t aux, const std::vector<Bytes>& answers) {
    Bytes input = {static_cast<uint8_t>(code), 0, aux};
    for (const Bytes& answer : answers) {
        input.push_back(static_cast<uint8_t>(answer.size()));
        input.push_back(static_cast<uint8_t>(answer.size() >> 8));
        input.insert(input.end(), answer.begin(), answer.end());
    }
    return input;
}

// Channel target input: a selector byte, then the reports.
Bytes ChannelInput(uint8_t selector, const std::vector<Bytes>& reports) {
    Bytes input = {selector};
    for (const Bytes& report : reports) {
        input.insert(input.end(), report.begin(), report.end());
    }
    return input;
}

// The answers a device accepting a whole transfer gives: start, one block, then per step an
// acknowledgement and a completion notice.
std::vector<Bytes> TransferAnswers(uint16_t start, uint16_t block, uint16_t finish, int steps) {
    std::vector<Bytes> answers = {Message(krm::kKindWriteAnswer, start, 0),
                                  Message(krm::kKindWriteAnswer, block, 1, {0})};
    if (finish != 0) {
        answers.push_back(Message(krm::kKindWriteAnswer, finish, 0));
    }
    for (int i = 0; i < steps; ++i) {
        answers.push_back(Message(krm::kKindWriteAnswer, 0x0D0B, 0));
        answers.push_back(Message(krm::kKindCompletion, 0, 0));
    }
    return answers;
}

// The reports without the middle segments of the `nth` text (from 1).
std::vector<Bytes> WithoutMiddlesOfText(const std::vector<Bytes>& reports, int nth) {
    std::vector<Bytes> kept;
    int text = 0;
    for (const Bytes& report : reports) {
        text += report[0] == krm::kTextFirst ? 1 : 0;
        if (text != nth || report[0] != krm::kTextMiddle) {
            kept.push_back(report);
        }
    }
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CHANNEL_DIR COMMAND_DIR\n", argv[0]);
        return 2;
    }
    const std::string channelDir = argv[1], commandDir = argv[2];
    bool ok = true;
    krm::CDeviceModel model;
    uint32_t now = 1000;
    for (const krm::CommandRow& row : krm::CommandTable::Rows()) {
        const Bytes request =
            Message(row.kind, row.opcode, row.PayloadLength(), Bytes(row.PayloadLength(), 0));
        const std::vector<Bytes> reports = Exchange(model, now, request);
        const std::string name = "code" + std::to_string(row.code);
        ok = WriteSeed(channelDir, name, ChannelInput(static_cast<uint8_t>(row.code), reports)) &&
             ok;
        ok = WriteSeed(commandDir, name, CommandInput(row.code, 0, Responses(reports))) && ok;
    }
    // Unsolicited traffic ahead of an answer: a long text and a notification.
    model.SendText(now, 1, std::string(150, 'k'));
    model.SendNotification(now, 3, 0x1234);
    const std::vector<Bytes> mixed = Exchange(model, now, Message(krm::kKindRead, 0x0006, 0));
    ok = WriteSeed(channelDir, "text-notification-answer", ChannelInput(0, mixed)) && ok;
    // Three texts ahead of an answer, the second without its middle segment.
    model.SendText(now, 1, std::string(150, 'a'));
    model.SendText(now, 2, std::string(150, 'b'));
    model.SendText(now, 3, std::string(100, 'c'));
    const std::vector<Bytes> texts =
        WithoutMiddlesOfText(Exchange(model, now, Message(krm::kKindRead, 0x0006, 0)), 2);
    ok = WriteSeed(channelDir, "texts-middle-lost-answer", ChannelInput(0, texts)) && ok;
    ok = WriteSeed(commandDir, "code138-accepted",
                   CommandInput(138, 0, TransferAnswers(0x0900, 0x0901, 0x0903, 0))) &&
         ok;
    ok = WriteSeed(commandDir, "code161-two-steps",
                   CommandInput(161, 2, TransferAnswers(0x0D08, 0x0D09, 0, 2))) &&
         ok;
    return ok ? 0 : 1;
}
