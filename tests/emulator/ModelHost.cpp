/*
 * Plays the host side of the report protocol for the tests. Requests are given an 8-byte header,
 * cut into 64-byte reports and handed to the model at the current fake time. Step then moves the
 * clock to the model's next output and either records a bus action or passes the report on for
 * reassembly; a finished answer, text or notification becomes an entry in `events`. Partial
 * answers and partial texts are kept in separate buffers, so one can arrive amid the other.
 */
#include "tests/emulator/ModelHost.h"

#include <algorithm>
#include <variant>

#include "platform/LittleEndian.h"

namespace krm {

namespace {

// A 64-byte report less its leading type byte.
constexpr size_t kSegment = 63;

}  // namespace

ModelHost::ModelHost(CDeviceModel& model, uint32_t startTick) : now(startTick), model_(model) {}

std::vector<std::vector<uint8_t>> ModelHost::Frame(std::span<const uint8_t> message) {
    std::vector<std::vector<uint8_t>> reports;
    // The `offset == 0` test lets an empty message through once, so it still yields one
    // all-padding report.
    for (size_t offset = 0; offset < message.size() || offset == 0; offset += kSegment) {
        const size_t count = std::min(kSegment, message.size() - offset);
        const bool last = offset + count >= message.size();
        // Being first outranks being last: 63 bytes give a single 0x80, 64 give 0x80 and 0x82, and
        // 127 give 0x80, 0x81 and 0x82.
        const uint8_t type = offset == 0 ? 0x80 : last ? 0x82 : 0x81;
        std::vector<uint8_t> report(64, 0);
        report[0] = type;
        std::copy_n(message.begin() + static_cast<std::ptrdiff_t>(offset), count,
                    report.begin() + 1);
        reports.push_back(std::move(report));
        if (last) {
            break;
        }
    }
    return reports;
}

bool ModelHost::Write(std::span<const uint8_t> message) {
    // Sending stops at the first refused report; those before it have already reached the model.
    for (const auto& report : Frame(message)) {
        if (!model_.ReceiveOutputReport(now, report)) {
            return false;
        }
    }
    return true;
}

bool ModelHost::Request(uint8_t kind, uint16_t opcode, uint8_t value,
                        std::span<const uint8_t> payload, uint16_t declaredLength) {
    // Multi-byte fields go low byte first, so opcode 0x001B is sent as 1B 00. The declared length
    // is independent of the payload, which lets a test announce more than it sends.
    std::vector<uint8_t> message = {kind,
                                    static_cast<uint8_t>(opcode & 0xFF),
                                    static_cast<uint8_t>(opcode >> 8),
                                    value,
                                    0,
                                    0,
                                    static_cast<uint8_t>(declaredLength & 0xFF),
                                    static_cast<uint8_t>(declaredLength >> 8)};
    message.insert(message.end(), payload.begin(), payload.end());
    return Write(message);
}

bool ModelHost::Request(uint8_t kind, uint16_t opcode, uint8_t value,
                        std::span<const uint8_t> payload) {
    // The length field has 16 bits, so it matches the payload only up to 65535 bytes.
    return Request(kind, opcode, value, payload, static_cast<uint16_t>(payload.size()));
}

std::optional<HostAnswer> ModelHost::Exchange(uint8_t kind, uint16_t opcode, uint8_t value,
                                              std::span<const uint8_t> payload) {
    // An index is kept rather than an iterator, since Step may grow `events` and invalidate
    // iterators.
    const size_t seen = events.size();
    if (!Request(kind, opcode, value, payload)) {
        return std::nullopt;
    }
    while (true) {
        // The first new answer is taken without comparing opcodes, so answers still queued from
        // earlier requests should be drained first. Other events met on the way stay in `events`.
        const auto answer = std::find_if(
            events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(),
            [](const HostEvent& event) { return event.type == HostEvent::Type::Answer; });
        if (answer != events.end()) {
            return answer->answer;
        }
        if (!Step()) {
            return std::nullopt;
        }
    }
}

bool ModelHost::Step() {
    const auto wait = model_.NextOutputInMs(now);
    if (!wait) {
        return false;
    }
    // The wait is relative to `now`, so the clock has to move before the output is taken at its
    // due time.
    now += *wait;
    const auto output = model_.TakeOutput(now);
    if (!output) {
        return false;
    }
    if (const auto* report = std::get_if<ModelInputReport>(&*output)) {
        OnReport(*report);
        // True means an output was consumed, even if it was a middle segment that added no event;
        // otherwise Drain would stop halfway through a long answer.
        return true;
    }
    const auto& action = std::get<PendingBusAction>(*output);
    HostEvent event;
    event.at = now;
    event.type = action.type == PendingBusAction::Type::Unplug ? HostEvent::Type::Unplug
                                                               : HostEvent::Type::Replug;
    event.productId = action.productId;
    events.push_back(event);
    return true;
}

void ModelHost::Drain() {
    while (Step()) {
    }
}

void ModelHost::OnReport(const ModelInputReport& report) {
    const uint8_t type = report[0];
    const auto segment = std::span<const uint8_t>(report).subspan(1);
    // The high four bits select the family and the low bits the position within it. Other families
    // are dropped.
    if ((type & 0xF0) == 0x80) {
        OnResponseSegment(type, segment);
    } else if ((type & 0xF0) == 0x90) {
        HostEvent event;
        event.type = HostEvent::Type::Notification;
        event.at = now;
        event.notification.assign(segment.begin(), segment.end());
        events.push_back(event);
    } else if ((type & 0xF0) == 0xA0) {
        OnTextSegment(type, segment);
    }
}

void ModelHost::OnResponseSegment(uint8_t type, std::span<const uint8_t> segment) {
    if (type == 0x83) {
        response_.assign(segment.begin(), segment.end());
        // The first segment holds the 8-byte header and up to 55 payload bytes, so a length of 55
        // is complete at once and 56 waits for a 0x85.
        collectingResponse_ = ReadU16(response_, 6) > 55;
        if (!collectingResponse_) {
            CompleteResponse();
        }
    } else if ((type == 0x84 || type == 0x85) && collectingResponse_) {
        // Segments are appended with their padding; CompleteResponse cuts it off by the declared
        // length.
        response_.insert(response_.end(), segment.begin(), segment.end());
        if (type == 0x85) {
            collectingResponse_ = false;
            CompleteResponse();
        }
    }
}

void ModelHost::OnTextSegment(uint8_t type, std::span<const uint8_t> segment) {
    if (type == 0xA0) {
        textBytes_.assign(segment.begin(), segment.end());
        // Two of the 63 bytes are the length field, leaving 61 for the tag and 60 characters. A
        // 61-character text has a field of 62 and needs another report.
        collectingText_ = ReadU16(textBytes_, 0) > 61;
        if (!collectingText_) {
            CompleteText();
        }
    } else if ((type == 0xA1 || type == 0xA2) && collectingText_) {
        textBytes_.insert(textBytes_.end(), segment.begin(), segment.end());
        if (type == 0xA2) {
            collectingText_ = false;
            CompleteText();
        }
    }
}

void ModelHost::CompleteResponse() {
    HostEvent event;
    event.type = HostEvent::Type::Answer;
    event.at = now;
    HostAnswer& answer = event.answer;
    answer.kind = response_[0];
    answer.opcode = ReadU16(response_, 1);
    answer.value = response_[3];
    answer.status = response_[4];
    answer.statusDetail = response_[5];
    answer.at = now;
    // The smaller of declared and received bytes is used, so the copy stays inside the buffer.
    // With a length of 56 in two reports, 118 bytes are available and 56 are kept.
    const size_t length = std::min<size_t>(ReadU16(response_, 6), response_.size() - 8);
    answer.payload.assign(response_.begin() + 8,
                          response_.begin() + 8 + static_cast<std::ptrdiff_t>(length));
    events.push_back(event);
}

void ModelHost::CompleteText() {
    HostEvent event;
    event.type = HostEvent::Type::Text;
    event.at = now;
    const size_t field = ReadU16(textBytes_, 0);
    event.textTag = textBytes_[2];
    // The field counts the tag as well, so "hello" arrives with 6 and yields 5 characters. Zero is
    // handled apart because subtracting one would wrap around.
    const size_t count = field == 0 ? 0 : std::min(field - 1, textBytes_.size() - 3);
    event.text.assign(textBytes_.begin() + 3,
                      textBytes_.begin() + 3 + static_cast<std::ptrdiff_t>(count));
    events.push_back(event);
}

}  // namespace krm
