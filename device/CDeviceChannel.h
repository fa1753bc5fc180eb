#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "device/CHidDevice.h"
#include "platform/CriticalSection.h"
#include "platform/Event.h"

namespace krm {

// The transport of one link: cuts requests into reports, and on its own receive thread
// reassembles responses, notifications and text messages from the device.
class CDeviceChannel {
  public:
    using NotifyCallback = std::function<void(int kind, int value)>;
    using TextCallback = void (*)(int tag, const char* text, int length);

    static constexpr size_t kRequestBufferSize = 131070;
    static constexpr size_t kResponseBufferSize = 131072;
    static constexpr size_t kTextBufferSize = 131070;
    static constexpr size_t kNotificationSize = 64;

    CDeviceChannel();
    ~CDeviceChannel();

    CDeviceChannel(const CDeviceChannel&) = delete;
    CDeviceChannel& operator=(const CDeviceChannel&) = delete;

    // Bring-up, in this order: callback, report lengths, Hid().Open, StartReceiveThread.
    void SetNotifyCallback(NotifyCallback callback);
    void SetReportLengths(int inputLength, int outputLength);
    bool StartReceiveThread();

    // Sends `total` bytes of `request` as one request and waits up to `timeoutMs` for the
    // answer, which is then in ResponseBuffer(). 0 or a negative status code.
    int Send(const uint8_t* request, size_t total, int timeoutMs);

    // Waits for the next complete response or completion notice and moves it into
    // ResponseBuffer(); false when none came within `timeoutMs`. Messages that arrive while the
    // sender is busy queue up in arrival order, so an acknowledgement and the completion notice
    // right behind it are taken one by one. True without a message once the link has stopped
    // (`answered`, when given, tells whether a message was taken).
    bool AwaitCompletion(int timeoutMs, bool* answered = nullptr);

    // Stops the receive thread, without a link-lost notice, and closes the device.
    int Close();

    uint8_t* RequestBuffer() { return requestBuffer.data(); }
    const uint8_t* ResponseBuffer() const { return responseBuffer.data(); }
    // Bytes of the message in ResponseBuffer() that came from the device (whole segments); the
    // rest of the buffer is left over from earlier messages.
    size_t ResponseReceived() const { return responseReceived; }
    // True when the device sent at least the header and the payload its length field declares;
    // a response missing segments is completed by its last one and would read leftovers.
    bool ResponseIsWhole() const;
    const uint8_t* NotificationBuffer() const { return notificationBuffer.data(); }
    Event& CompletionEvent() { return completionEvent; }
    int LastStatus() const { return lastStatus; }
    int LastStatusDetail() const { return lastStatusDetail; }

    // Largest byte position a reassembled message may reach: the smallest whole number of
    // segments that holds 65,536 bytes.
    size_t AssemblyLimit() const;

    // Held by the command interface for a whole command.
    CriticalSection& Lock() { return lock; }
    CHidDevice& Hid() { return hid; }
    // True once the link has stopped: closed, or a read failed.
    bool IsStopped() const { return stopped.load() != 0; }
    // True while a LinkLossSuppression is alive: a failing read then ends the receive thread
    // without the link-lost notice.
    bool LinkLossSuppressed() const { return suppressLinkLoss.load() != 0; }
    // Receives complete text messages; null drops them.
    void SetTextCallback(TextCallback callback) { textCallback.store(callback); }

  private:
    friend class LinkLossSuppression;

    using ResponseStore = std::array<uint8_t, kResponseBufferSize>;

    void ReceiveLoop();
    void EndReceiving();
    void OnResponseSegment(uint8_t type, const uint8_t* segment);
    void OnNotification(const uint8_t* segment);
    void OnTextSegment(uint8_t type, const uint8_t* segment);
    void DeliverText();
    void HandOver(const uint8_t* message, size_t length);
    int WriteSegment(uint8_t type, const uint8_t* bytes, size_t count);
    size_t SegmentSize() const { return static_cast<size_t>(outputReportLength - 1); }

    CriticalSection lock;
    CHidDevice hid;
    std::atomic<int> stopped{0};
    std::atomic<int> suppressLinkLoss{0};
    std::atomic<TextCallback> textCallback{nullptr};
    std::thread receiveThread;
    Event completionEvent;
    int inputReportLength = 64;
    int outputReportLength = 64;
    int lastStatus = 0;
    int lastStatusDetail = 0;
    NotifyCallback notifyCallback;

    // Sender side.
    std::array<uint8_t, kRequestBufferSize> requestBuffer{};
    ResponseStore responseBuffer{};
    size_t responseReceived = 0;

    // Receive-thread side. A complete message is queued in `pending` under `handoverMutex` and
    // moved to `responseBuffer` by the sender, so the two threads never touch the same bytes at
    // once.
    ResponseStore assembly{};
    size_t responsePos = 0;
    bool collectingResponse = false;
    std::array<uint8_t, kTextBufferSize> textBuffer{};
    size_t textPos = 0;  // bytes of the text under assembly that came from the device
    bool collectingText = false;
    std::array<uint8_t, kNotificationSize> notificationBuffer{};

    // Two, so that a completion notice right behind an acknowledgement is kept; a third message
    // pushes out the oldest. The event is set exactly while one is pending or the link stopped.
    static constexpr size_t kPendingMessages = 2;
    void ClearPending();
    void TakeOldestPending();

    std::mutex handoverMutex;
    std::array<ResponseStore, kPendingMessages> pending{};
    std::array<size_t, kPendingMessages> pendingLength{};
    size_t pendingFirst = 0;
    size_t pendingCount = 0;
};

}  // namespace krm
