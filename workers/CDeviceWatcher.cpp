#include "workers/CDeviceWatcher.h"

#include <mutex>
#include <optional>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "workers/CBusSnapshot.h"

namespace krm {
namespace {

constexpr int kPollIntervalMs = 200;

// The path of the first matching interface, or nothing.
std::optional<std::string> PathOf(HidBus& bus, uint16_t productId) {
    CHidDevice probe(&bus);
    const HidDeviceRecord* record =
        probe.Open(kVendorId, productId, kReportLength, kReportLength, 0);
    std::optional<std::string> path;
    if (record != nullptr) {
        path = record->attributes.path;
    }
    probe.Close();
    return path;
}

// One of our identities on the bus, whatever the open said.
bool ListsOurDevice(HidBus& bus) {
    for (const HidInterfaceInfo& info : bus.Enumerate()) {
        const bool ours = info.productId == kProductNormal || info.productId == kProductUpdate ||
                          info.productId == kProductNormalAlternate;
        if (info.vendorId == kVendorId && ours) {
            return true;
        }
    }
    return false;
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
    lastPath.clear();
    accessDenied = false;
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

CDeviceWatcher::Presence CDeviceWatcher::Probe() {
    CBusSnapshot bus(HidBus::Active());
    for (const uint16_t product : {kProductNormal, kProductNormalAlternate}) {
        if (std::optional<std::string> path = PathOf(bus, product)) {
            return Presence{kModeNormal, std::move(*path)};
        }
    }
    if (std::optional<std::string> path = PathOf(bus, kProductUpdate)) {
        return Presence{kModeUpdate, std::move(*path)};
    }
    return Presence{kModeNoDevice, std::string(), ListsOurDevice(bus)};
}

int CDeviceWatcher::Run() {
    MessageQueue& queue = MessageQueue::ForCurrentThread();
    for (;;) {
        const bool messageWaiting = queue.WaitForMessage(kPollIntervalMs);
        const bool lastCycle = running.load() == 0;
        if (!messageWaiting) {
            ReportChange(Probe());
        } else if (TakeQuitMessage(queue)) {
            running = 0;
            return 0;
        }
        if (lastCycle) {
            return 0;
        }
    }
}

// A device at another path is another device, even in the same mode: one that left and came
// back between two probes has lost the owner's link with it.
void CDeviceWatcher::ReportChange(const Presence& probed) {
    const DeviceMode previous = lastMode.load();
    const bool wasAbsent = previous == kModeNoDevice || previous == kModeUnknown;
    const bool deniedChanged =
        probed.mode == kModeNoDevice && probed.accessDenied != accessDenied.load();
    if (probed.mode == previous && (wasAbsent || probed.path == lastPath) && !deniedChanged) {
        return;
    }
    const DeviceMode reported = wasAbsent ? probed.mode : kModeNoDevice;
    lastPath = reported == kModeNoDevice ? std::string() : probed.path;
    accessDenied = reported == kModeNoDevice && probed.mode == kModeNoDevice && probed.accessDenied;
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
