/*
 * Cuts each request into a first, middle and last report, writes them on the caller's thread and
 * blocks there until an answer arrives. The receive thread sorts incoming reports by the high half
 * of their type byte: responses are joined in `assembly`, texts in `textBuffer`, and short
 * notifications go to the callback. Finished responses and completion notices cross to the sender
 * through the two-slot `pending` queue under `handoverMutex`, with `completionEvent` as the
 * wake-up. `stopped` is never cleared, so one object serves one link and a reconnect needs a new
 * one.
 */
#include "device/CDeviceChannel.h"

#include <algorithm>
#include <cstring>

#include "device/CommandStatus.h"
#include "device/MessageHeader.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"
#include "platform/ThreadName.h"

namespace krm {
namespace {

// Limit for one report, not for a request: the timeout given to Send only starts counting once the
// last report is written.
constexpr int kWriteTimeoutMs = 500;
constexpr size_t kLargestMessage = 65536;
// One type byte and one data byte, so a segment is never empty; Send and AssemblyLimit divide by
// its size.
constexpr int kSmallestReport = 2;
constexpr int kLargestReport = 256;
// A text message starts with its length field; the tag and the text follow.
constexpr size_t kTextLengthBytes = 2;

bool IsAccepted(uint8_t status) {
    return status == 0x00 || status == 0xFE;
}

}  // namespace

CDeviceChannel::CDeviceChannel() = default;

CDeviceChannel::~CDeviceChannel() {
    Close();
}

void CDeviceChannel::SetNotifyCallback(NotifyCallback callback) {
    notifyCallback = std::move(callback);
}

void CDeviceChannel::SetReportLengths(int inputLength, int outputLength) {
    inputReportLength = std::clamp(inputLength, kSmallestReport, kLargestReport);
    outputReportLength = std::clamp(outputLength, kSmallestReport, kLargestReport);
}

// The thread reads the report length and the callback without a lock, so both must be set before
// this call. A thread that ended after a link loss stays joinable until Close, and assigning over
// it would terminate the program, hence the refusal.
bool CDeviceChannel::StartReceiveThread() {
    if (receiveThread.joinable()) {
        return false;
    }
    receiveThread = std::thread([this] {
        NameCurrentThread("krm-receive");
        ReceiveLoop();
    });
    return true;
}

// With 64-byte reports a segment is 63 bytes and 65536 % 63 is 16, so the limit is 63 + 65536 - 16
// = 65583, or 1041 segments. The buffers are about twice that, which lets a segment be copied in
// before the limit is checked.
size_t CDeviceChannel::AssemblyLimit() const {
    const size_t segment = static_cast<size_t>(inputReportLength - 1);
    return segment + kLargestMessage - kLargestMessage % segment;
}

int CDeviceChannel::Send(const uint8_t* request, size_t total, int timeoutMs) {
    // Drops a late answer to an earlier request, which would otherwise be taken as the answer to
    // this one.
    ClearPending();
    if (total == 0) {
        return kStatusNothingToSend;
    }
    const size_t segment = SegmentSize();
    if (total <= segment) {
        if (WriteSegment(kRequestFirst, request, total) != 0) {
            return kStatusTimeout;
        }
    } else {
        const size_t whole = total / segment;
        const size_t rest = total % segment;
        // With 63-byte segments, 200 bytes give whole = 3 and rest = 11: a first, two middles and
        // a last of 11 bytes. For 126 bytes rest is 0, so the last segment is a full one and no
        // middle remains.
        const size_t middles = rest == 0 ? whole - 2 : whole - 1;
        size_t offset = 0;
        if (WriteSegment(kRequestFirst, request, segment) != 0) {
            return kStatusTimeout;
        }
        offset += segment;
        for (size_t i = 0; i < middles; ++i, offset += segment) {
            if (WriteSegment(kRequestMiddle, request + offset, segment) != 0) {
                return kStatusTimeout;
            }
        }
        if (WriteSegment(kRequestLast, request + offset, total - offset) != 0) {
            return kStatusTimeout;
        }
    }
    bool answered = false;
    if (!AwaitCompletion(timeoutMs, &answered)) {
        return kStatusTimeout;
    }
    // An answer that arrived before the link stopped still counts: a device answers a restart
    // request and leaves the bus at once, often before this thread has woken up.
    if (!answered) {
        return kStatusLinkStopped;
    }
    lastStatus = responseBuffer[4];
    lastStatusDetail = responseBuffer[5];
    return IsAccepted(responseBuffer[4]) ? kStatusOk : kStatusDeviceRefused;
}

// If an acknowledgement and a completion notice are both queued, the first call takes the
// acknowledgement and leaves the event set; the next call then finds the notice without waiting
// and resets the event.
bool CDeviceChannel::AwaitCompletion(int timeoutMs, bool* answered) {
    if (!completionEvent.WaitForAnswer(timeoutMs)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(handoverMutex);
    const bool taken = pendingCount > 0;
    if (taken) {
        TakeOldestPending();
    }
    if (answered != nullptr) {
        *answered = taken;
    }
    // Under the lock, so no message or stop can slip in between the check and the reset.
    if (pendingCount == 0 && stopped.load() == 0) {
        completionEvent.Reset();
    }
    return true;
}

bool CDeviceChannel::ResponseIsWhole() const {
    return responseReceived >= MessageHeader::kSize &&
           responseReceived >=
               MessageHeader::kSize + MessageHeader::Read(responseBuffer.data()).length;
}

void CDeviceChannel::ClearPending() {
    std::lock_guard<std::mutex> guard(handoverMutex);
    pendingCount = 0;
    completionEvent.Reset();
}

void CDeviceChannel::TakeOldestPending() {
    std::memcpy(responseBuffer.data(), pending[pendingFirst].data(), pendingLength[pendingFirst]);
    responseReceived = pendingLength[pendingFirst];
    pendingFirst = (pendingFirst + 1) % kPendingMessages;
    --pendingCount;
}

// The segment goes straight into the interface's staged output report, behind its identifier
// byte: one copy from the request to the wire.
int CDeviceChannel::WriteSegment(uint8_t type, const uint8_t* bytes, size_t count) {
    const std::span<uint8_t> report = hid.StagedOutput();
    if (report.empty()) {
        return kStatusTimeout;
    }
    report[0] = type;
    const size_t copied = std::min(count, report.size() - 1);
    std::memcpy(report.data() + 1, bytes, copied);
    // The staged buffer is reused, so the tail is zeroed to keep bytes of the previous report off
    // the wire.
    std::fill(report.begin() + 1 + static_cast<std::ptrdiff_t>(copied), report.end(), uint8_t{0});
    return hid.WriteStaged(kWriteTimeoutMs) == 1 ? 0 : kStatusTimeout;
}

// The join comes before hid.Close and the callback reset because the receive thread uses both
// without a lock. Must not be called from a callback on that thread, which cannot join itself.
int CDeviceChannel::Close() {
    if (receiveThread.joinable()) {
        // Set first, so the ending thread knows this is no link loss.
        stopped.store(1);
        hid.AbortRead();
        receiveThread.join();
    }
    hid.Close();
    notifyCallback = nullptr;
    textCallback.store(nullptr);
    return 0;
}

void CDeviceChannel::ReceiveLoop() {
    responsePos = 0;
    collectingResponse = false;
    textPos = 0;
    collectingText = false;
    const size_t reportLength = static_cast<size_t>(inputReportLength);
    std::array<uint8_t, kLargestReport> shortReport{};
    while (stopped.load() == 0) {
        std::span<const uint8_t> report = hid.ReceiveReport();
        // Empty after a failed or an aborted read; EndReceiving tells the two apart by `stopped`.
        if (report.empty()) {
            break;
        }
        // Read in place; only an interface with shorter reports than the link's is padded.
        if (report.size() < reportLength) {
            std::fill(std::copy(report.begin(), report.end(), shortReport.begin()),
                      shortReport.end(), uint8_t{0});
            report = std::span<const uint8_t>(shortReport.data(), reportLength);
        }
        const uint8_t type = report[0];
        const uint8_t* segment = report.data() + 1;
        switch (type >> 4) {
            case 0x8:
                OnResponseSegment(type, segment);
                break;
            case 0x9:
                OnNotification(segment);
                break;
            case 0xA:
                OnTextSegment(type, segment);
                break;
            default:
                break;
        }
    }
    EndReceiving();
}

// The link-lost notice goes out before the event is set, so a sender woken by the stop finds the
// loss already reported. The callback runs outside `handoverMutex`.
void CDeviceChannel::EndReceiving() {
    if (stopped.load() == 0 && suppressLinkLoss.load() == 0 && notifyCallback) {
        notifyCallback(kLinkLostNotification, 0);
    }
    // Set before the event, so a woken sender always sees it.
    std::lock_guard<std::mutex> guard(handoverMutex);
    stopped.store(1);
    completionEvent.Set();
}

void CDeviceChannel::OnResponseSegment(uint8_t type, const uint8_t* segment) {
    const size_t size = static_cast<size_t>(inputReportLength - 1);
    bool complete = false;
    if (type == kResponseFirst) {
        std::memcpy(assembly.data(), segment, size);
        responsePos = size;
        // The length field at offset 6 counts the payload behind the header; when that fits in
        // this segment, the message is complete and no last segment is awaited.
        const bool fitsFirst = ReadU16(assembly, 6) <= size - MessageHeader::kSize;
        collectingResponse = !fitsFirst;
        complete = fitsFirst;
    } else if (type == kResponseMiddle || type == kResponseLast) {
        if (!collectingResponse) {
            return;
        }
        std::memcpy(assembly.data() + responsePos, segment, size);
        responsePos += size;
        if (type == kResponseLast) {
            collectingResponse = false;
            complete = true;
        }
    } else {
        return;
    }
    if (responsePos > AssemblyLimit()) {
        responsePos = 0;
        collectingResponse = false;
        return;
    }
    if (complete) {
        HandOver(assembly.data(), responsePos);
    }
}

void CDeviceChannel::OnNotification(const uint8_t* segment) {
    const size_t size = static_cast<size_t>(inputReportLength - 1);
    // A completion notice joins the same queue as the responses, because AwaitCompletion waits for
    // it; the callback does not see it.
    if (segment[0] == kNotificationCompletion) {
        HandOver(segment, size);
        return;
    }
    std::memcpy(notificationBuffer.data(), segment, std::min(size, notificationBuffer.size()));
    const int kind = segment[0];
    int value = 0;
    switch (kind) {
        case 1:
        case 2:
        case 5:
        case 7:
            value = segment[1];
            break;
        case 3:
            // High byte first: bytes 1 and 44 give 300.
            value = segment[1] * 256 + segment[2];
            break;
        default:
            // Other kinds stay in the buffer but are not passed on, so the link-lost kind reaches
            // the callback only from EndReceiving.
            return;
    }
    if (notifyCallback) {
        notifyCallback(kind, value);
    }
}

void CDeviceChannel::OnTextSegment(uint8_t type, const uint8_t* segment) {
    const size_t size = static_cast<size_t>(inputReportLength - 1);
    bool complete = false;
    if (type == kTextFirst) {
        std::memcpy(textBuffer.data(), segment, size);
        textPos = size;
        const bool fitsFirst = ReadU16(textBuffer, 0) <= size - kTextLengthBytes;
        collectingText = !fitsFirst;
        complete = fitsFirst;
    } else if (type == kTextMiddle || type == kTextLast) {
        if (!collectingText) {
            return;
        }
        std::memcpy(textBuffer.data() + textPos, segment, size);
        textPos += size;
        if (type == kTextLast) {
            collectingText = false;
            complete = true;
        }
    } else {
        return;
    }
    if (textPos > AssemblyLimit()) {
        textPos = 0;
        collectingText = false;
        return;
    }
    if (complete) {
        DeliverText();
    }
}

void CDeviceChannel::DeliverText() {
    const uint16_t length = ReadU16(textBuffer, 0);
    // A last segment completes a text whatever was lost before it; a text missing bytes would
    // read those of an earlier one, so it is dropped.
    if (textPos < kTextLengthBytes + length) {
        return;
    }
    const int tag = textBuffer[kTextLengthBytes];
    // The length counts the tag as well: for 5, the tag is byte 2, the text bytes 3 to 6 and the
    // terminator byte 7, and the callback is given 5.
    textBuffer[kTextLengthBytes + length] = 0;
    // Loaded once, so clearing the callback from another thread between the test and the call
    // cannot leave a null pointer here.
    if (const TextCallback callback = textCallback.load()) {
        callback(tag, reinterpret_cast<const char*>(textBuffer.data() + kTextLengthBytes + 1),
                 length);
    }
}

void CDeviceChannel::HandOver(const uint8_t* message, size_t length) {
    std::lock_guard<std::mutex> guard(handoverMutex);
    // With both slots full and `pendingFirst` at 1, dropping the oldest moves it to 0 and the
    // count to 1, so the new message lands in slot 1, the one just freed.
    if (pendingCount == kPendingMessages) {
        pendingFirst = (pendingFirst + 1) % kPendingMessages;
        --pendingCount;
    }
    const size_t slot = (pendingFirst + pendingCount) % kPendingMessages;
    std::memcpy(pending[slot].data(), message, length);
    pendingLength[slot] = length;
    ++pendingCount;
    completionEvent.Set();
}

}  // namespace krm
