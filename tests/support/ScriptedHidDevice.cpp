/*
 * Plays the device end of an emulated HID link under a test's control. A host write enters at
 * OnOutputReport, which logs it, lets Collect join the segments and, once a request is whole, runs
 * the test's handler. Answers go the other way: SendResponse builds a message, SendMessage cuts it
 * and SendReport puts each piece on the bus. One mutex guards the handler, the flags and the logs.
 * The path is set by Plug outside that mutex, so plug the device before sending.
 */
#include "tests/support/ScriptedHidDevice.h"

#include <algorithm>

#include "device/DeviceIdentity.h"
#include "platform/Clock.h"
#include "platform/VendorDescriptor.h"
#include "tests/support/AwaitTrue.h"

namespace krm::test {
namespace {

constexpr size_t kSegment = 63;

}  // namespace

std::shared_ptr<ScriptedHidDevice> ScriptedHidDevice::Create(EmulatedHidBus& bus) {
    return std::make_shared<ScriptedHidDevice>(bus);
}

ScriptedHidDevice::ScriptedHidDevice(EmulatedHidBus& bus) : bus_(bus) {}

// The bus is handed a shared pointer to this object, so a shared_ptr must already own it, as
// Create arranges; otherwise shared_from_this throws. A vendorId of 0 selects kVendorId.
std::string ScriptedHidDevice::Plug(uint16_t productId, int inputBytes, int outputBytes,
                                    uint16_t vendorId, uint8_t reportId) {
    HidInterfaceInfo info;
    info.vendorId = vendorId == 0 ? kVendorId : vendorId;
    info.productId = productId;
    info.version = 0x0100;
    info.descriptor = MakeVendorDescriptor(inputBytes, outputBytes, reportId);
    path_ = bus_.Plug(info, shared_from_this());
    return path_;
}

void ScriptedHidDevice::Unplug() {
    {
        // Setting the flag under the mutex keeps a writer in WaitOutStall from missing the wake-up
        // between testing the flag and going to sleep.
        std::lock_guard<std::mutex> guard(mutex_);
        unplugged_ = true;
    }
    unpluggedChanged_.notify_all();
    bus_.Unplug(path_);
}

void ScriptedHidDevice::OnRequest(RequestHandler handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    handler_ = std::move(handler);
}

void ScriptedHidDevice::RefuseWrites(bool refuse) {
    std::lock_guard<std::mutex> guard(mutex_);
    refuse_ = refuse;
}

void ScriptedHidDevice::StallWrites() {
    std::lock_guard<std::mutex> guard(mutex_);
    stall_ = true;
}

void ScriptedHidDevice::SendReport(uint8_t type, std::span<const uint8_t> segment) {
    // The report is 65 bytes whatever the segment's size; bytes past the 63rd are dropped, so
    // longer data has to go through SendMessage.
    std::vector<uint8_t> report(1 + 1 + kSegment, 0);
    report[1] = type;
    std::copy_n(segment.begin(), std::min(segment.size(), kSegment), report.begin() + 2);
    bus_.SendInput(path_, report);
}

void ScriptedHidDevice::SendResponse(const MessageHeader& header,
                                     std::span<const uint8_t> payload) {
    std::vector<uint8_t> message(MessageHeader::kSize + payload.size());
    header.Write(message.data());
    std::copy(payload.begin(), payload.end(), message.begin() + MessageHeader::kSize);
    SendMessage(message, kResponseFirst, kResponseMiddle, kResponseLast);
}

void ScriptedHidDevice::SendMessage(std::span<const uint8_t> message, uint8_t first, uint8_t middle,
                                    uint8_t last) {
    // A message that fits goes out under the first type alone. Otherwise 130 bytes become 63 as
    // first, 63 as middle and 4 as last, while 126 bytes need no middle.
    if (message.size() <= kSegment) {
        SendReport(first, message);
        return;
    }
    size_t offset = 0;
    while (offset < message.size()) {
        const size_t count = std::min(kSegment, message.size() - offset);
        const uint8_t type =
            offset == 0 ? first : (offset + count == message.size() ? last : middle);
        SendReport(type, message.subspan(offset, count));
        offset += count;
    }
}

void ScriptedHidDevice::AwaitInputRead() const {
    AwaitTrue([this] { return bus_.ReaderIdle(path_); });
}

std::vector<std::vector<uint8_t>> ScriptedHidDevice::Written() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return written_;
}

std::vector<std::vector<uint8_t>> ScriptedHidDevice::Requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

bool ScriptedHidDevice::OnOutputReport(std::span<const uint8_t> report, int timeoutMs) {
    // Handler and request are copied out so that the handler runs with the mutex released: it may
    // call OnRequest, Written or Requests, which lock the same non-recursive mutex.
    RequestHandler handler;
    std::vector<uint8_t> request;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A stall takes precedence over a refusal, and a write failed by either is neither logged
        // nor collected.
        if (stall_) {
            WaitOutStall(lock, timeoutMs);
            return false;
        }
        if (refuse_) {
            return false;
        }
        written_.emplace_back(report.begin(), report.end());
        if (Collect(report)) {
            handler = handler_;
            request = requests_.back();
        }
    }
    if (handler) {
        handler(*this, request);
    }
    return true;
}

void ScriptedHidDevice::WaitOutStall(std::unique_lock<std::mutex>& lock, int timeoutMs) {
    if (timeoutMs == Clock::kInfinite) {
        unpluggedChanged_.wait(lock, [this] { return unplugged_; });
        return;
    }
    // The time-out counts in Clock ticks, so the deadline is converted to real time for the
    // condition variable. Waiting releases the mutex, which lets Unplug set the flag and end the
    // wait early.
    const auto until = Clock::RealTimeOfTick(Clock::TickCount() + static_cast<uint32_t>(timeoutMs));
    unpluggedChanged_.wait_until(lock, until, [this] { return unplugged_; });
}

// Reassembles a request; it is complete after a lone 0x80 whose header length fits, or a 0x82.
bool ScriptedHidDevice::Collect(std::span<const uint8_t> report) {
    // A report under 65 bytes takes no part in reassembly, though it is already in the log.
    if (report.size() < 2 + kSegment) {
        return false;
    }
    const uint8_t type = report[1];
    const auto segment = report.subspan(2, kSegment);
    if (type == kRequestFirst) {
        // A first segment discards whatever an unfinished request had collected.
        collecting_.assign(segment.begin(), segment.end());
        const MessageHeader header = MessageHeader::Read(collecting_.data());
        if (MessageHeader::kSize + header.length <= kSegment) {
            collecting_.resize(MessageHeader::kSize + header.length);
            requests_.push_back(collecting_);
            collecting_.clear();
            return true;
        }
    } else if ((type == kRequestMiddle || type == kRequestLast) && !collecting_.empty()) {
        collecting_.insert(collecting_.end(), segment.begin(), segment.end());
        if (type == kRequestLast) {
            const MessageHeader header = MessageHeader::Read(collecting_.data());
            // Each report adds all 63 bytes, so a request of 100 bytes, header included, has grown
            // to 126 and is cut back here. The minimum keeps a header announcing more than arrived
            // from padding the request.
            collecting_.resize(std::min(collecting_.size(), MessageHeader::kSize + header.length));
            requests_.push_back(collecting_);
            collecting_.clear();
            return true;
        }
    }
    return false;
}

}  // namespace krm::test
