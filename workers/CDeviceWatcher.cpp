#include "workers/CDeviceWatcher.h"

#include <mutex>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "workers/CBusSnapshot.h"

namespace krm {
namespace {

constexpr int kPollIntervalMs = 200;

bool IsPresent(HidBus& bus, uint16_t productId) {
    CHidDevice probe(&bus);
    const bool found = probe.Open(kVendorId, productId, kReportLength, kReportLength, 0) != nullptr;
    probe.Close();
    return found;
}

}  // namespace

CDeviceWatcher::~CDeviceWatcher() {
    Stop(kStopTimeoutMs);
    Join();
    TearDown();
}

bool CDeviceWatcher::StartWatching(Callback modeCallback, void* modeUserData) {
    if (IsActive()) {
        return false;
    }
    callback = modeCallback;
    userData = modeUserData;
    lastMode = kModeUnknown;
    if (Start(u"CDeviceWatcher", kNormalPriority)) {
        return true;
    }
    // A failed Start leaves no thread behind, so there is nothing to stop.
    TearDown();
    return false;
}

void CDeviceWatcher::RequestStop() {
    const uint32_t id = ThreadId();
    if (id != 0 && MessageQueue::PostToThread(id, Message{kQuitMessage, 0, 0})) {
        return;
    }
    running = 0;
}

DeviceMode CDeviceWatcher::ProbeMode() {
    CBusSnapshot bus(HidBus::Active());
    if (IsPresent(bus, kProductNormal) || IsPresent(bus, kProductNormalAlternate)) {
        return kModeNormal;
    }
    if (IsPresent(bus, kProductUpdate)) {
        return kModeUpdate;
    }
    return kModeNoDevice;
}

int CDeviceWatcher::Run() {
    MessageQueue& queue = MessageQueue::ForCurrentThread();
    for (;;) {
        const bool messageWaiting = queue.WaitForMessage(kPollIntervalMs);
        const bool lastCycle = running.load() == 0;
        if (!messageWaiting) {
            ReportChange(ProbeMode());
        } else if (TakeQuitMessage(queue)) {
            running = 0;
            return 0;
        }
        if (lastCycle) {
            return 0;
        }
    }
}

void CDeviceWatcher::ReportChange(DeviceMode probed) {
    const DeviceMode previous = lastMode.load();
    if (probed == previous) {
        return;
    }
    const bool wasAbsent = previous == kModeNoDevice || previous == kModeUnknown;
    const DeviceMode reported = wasAbsent ? probed : kModeNoDevice;
    lastMode = reported;
    if (callback != nullptr) {
        callback(reported, userData);
    }
}

// Empties the queue up to the quit message; nothing else is addressed to this thread.
bool CDeviceWatcher::TakeQuitMessage(MessageQueue& queue) {
    Message message;
    while (queue.Take(&message)) {
        if (message.id == kQuitMessage) {
            return true;
        }
    }
    return false;
}

void CDeviceWatcher::TearDown() {
    std::lock_guard<CriticalSection> guard(lock);
    lastMode = kModeNoDevice;
    callback = nullptr;
    userData = nullptr;
}

}  // namespace krm
