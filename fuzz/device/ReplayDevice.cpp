/*
 * Prepared batches wait in a queue, and each completed request takes the front one and sends its
 * reports over the bus. Requests are followed only by their first and last segments and their
 * opcode, never by content, so answers go out strictly in queue order. The mutex guards the queue
 * and the delivered count.
 */
#include "fuzz/device/ReplayDevice.h"

#include <algorithm>

#include "device/MessageHeader.h"

namespace krm::fuzz {
namespace {

constexpr uint16_t kStepOpcode = 0x0D0B;
constexpr size_t kFirstPayloadRoom = ReplayDevice::kSegment - MessageHeader::kSize;

std::vector<uint8_t> Report(uint8_t type, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> report(1 + ReplayDevice::kSegment, 0);
    report[0] = type;
    std::copy_n(bytes.begin(), std::min(bytes.size(), ReplayDevice::kSegment), report.begin() + 1);
    return report;
}

}  // namespace

void ReplayDevice::AddBatch(std::vector<std::vector<uint8_t>> reports) {
    std::lock_guard<std::mutex> guard(mutex_);
    batches_.push_back(std::move(reports));
}

void ReplayDevice::AddResponse(std::span<const uint8_t> message, bool middlesLost) {
    std::vector<std::vector<uint8_t>> reports{Report(kResponseFirst, message)};
    // Judged on the zero-padded segment, as the channel judges it.
    const bool fitsFirst =
        MessageHeader::Read(reports.front().data() + 1).length <= kFirstPayloadRoom;
    // A 150-byte message whose length field exceeds the first segment's room gives a first report
    // with bytes 0 to 62, a middle with 63 to 125 and a last with the remaining 24, zero-padded.
    if (!fitsFirst) {
        std::vector<std::vector<uint8_t>> rest;
        for (size_t at = kSegment; at < message.size(); at += kSegment) {
            rest.push_back(Report(kResponseMiddle, message.subspan(at)));
        }
        if (rest.empty()) {
            rest.push_back(Report(kResponseLast, {}));
        }
        // The loop marks every later segment as a middle, so the final one is relabelled here.
        rest.back()[0] = kResponseLast;
        if (middlesLost) {
            reports.push_back(rest.back());
        } else {
            reports.insert(reports.end(), rest.begin(), rest.end());
        }
    }
    AddBatch(std::move(reports));
}

size_t ReplayDevice::Delivered() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return delivered_;
}

bool ReplayDevice::OnOutputReport(std::span<const uint8_t> report, int /*timeoutMs*/) {
    uint16_t opcode = 0;
    if (!RequestComplete(report, &opcode)) {
        return true;
    }
    DeliverNext();
    if (opcode == kStepOpcode) {
        DeliverNext();
    }
    // Taken only after the deliveries, because DeliverNext locks the same non-recursive mutex.
    std::lock_guard<std::mutex> guard(mutex_);
    if (batches_.empty()) {
        bus_.Unplug(path_);
    }
    return true;
}

// `report` is identifier, type, segment. A request ends with a lone first report whose message
// fits it, or with a last report.
bool ReplayDevice::RequestComplete(std::span<const uint8_t> report, uint16_t* opcode) {
    if (report.size() < 2 + MessageHeader::kSize) {
        return false;
    }
    const uint8_t type = report[1];
    if (type == kRequestFirst) {
        const MessageHeader header = MessageHeader::Read(report.data() + 2);
        opcode_ = header.opcode;
        // A first report while another request is being collected replaces it; middle reports
        // change nothing, and a last report counts only while collecting.
        collecting_ = header.length > kFirstPayloadRoom;
        *opcode = opcode_;
        return !collecting_;
    }
    if (type == kRequestLast && collecting_) {
        collecting_ = false;
        *opcode = opcode_;
        return true;
    }
    return false;
}

void ReplayDevice::DeliverNext() {
    std::vector<std::vector<uint8_t>> batch;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (batches_.empty()) {
            return;
        }
        batch = std::move(batches_.front());
        batches_.pop_front();
        // Counted before sending, so whoever has seen a report of this batch also finds it in
        // Delivered().
        delivered_ += batch.size();
    }
    for (const std::vector<uint8_t>& report : batch) {
        // The bus expects the report identifier in front, here 0, so a 64-byte report goes out as
        // 65 bytes.
        std::vector<uint8_t> withIdentifier(1 + report.size(), 0);
        std::copy(report.begin(), report.end(), withIdentifier.begin() + 1);
        bus_.SendInput(path_, withIdentifier);
    }
}

}  // namespace krm::fuzz
