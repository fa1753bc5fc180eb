#include "workers/CDeviceWatcher.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "platform/CUpdateLock.h"
#include "workers/CBusSnapshot.h"

namespace krm {
namespace {

constexpr int kPollIntervalMs = 200;

// What the first matching interface says about itself (its path, and its place from the
// listing), or nothing.
std::optional<HidInterfaceInfo> Match(HidBus& bus, uint16_t productId) {
    CHidDevice probe(&bus);
    const HidDeviceRecord* record =
        probe.Open(kVendorId, productId, kReportLength, kReportLength, 0);
    std::optional<HidInterfaceInfo> matched;
    if (record != nullptr) {
        matched = record->attributes;
    }
    probe.Close();
    return matched;
}

// A device that another program is updating is found, but reported absent.
CDeviceWatcher::Presence Found(DeviceMode mode, const HidInterfaceInfo& matched) {
    CDeviceWatcher::Presence presence;
    presence.place = matched.place;
    if (CUpdateLock::HeldElsewhere(matched.place)) {
        presence.busy = true;
    } else {
        presence.mode = mode;
        presence.path = matched.path;
    }
    return presence;
}

bool IsOurs(const HidInterfaceInfo& info) {
    const bool ours = info.productId == kProductNormal || info.productId == kProductUpdate ||
                      info.productId == kProductNormalAlternate;
    return info.vendorId == kVendorId && ours;
}

// One of our identities listed by the probe that the bus still lists at the same path: one that
// could not be opened. A device that left between the listing and the open (it is restarting)
// is simply absent, not one this user may not open. The bus is listed again only then.
bool ListsUnopenedDevice(HidBus& listed, HidBus& live) {
    std::vector<std::string> ourPaths;
    for (const HidInterfaceInfo& info : listed.Enumerate()) {
        if (IsOurs(info)) {
            ourPaths.push_back(info.path);
        }
    }
    if (ourPaths.empty()) {
        return false;
    }
    return std::ranges::any_of(live.Enumerate(), [&ourPaths](const HidInterfaceInfo& present) {
        return IsOurs(present) && std::ranges::find(ourPaths, present.path) != ourPaths.end();
    });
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
    busy = false;
    busyPlace.clear();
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
        if (const std::optional<HidInterfaceInfo> matched = Match(bus, product)) {
            return Found(kModeNormal, *matched);
        }
    }
    if (const std::optional<HidInterfaceInfo> matched = Match(bus, kProductUpdate)) {
        return Found(kModeUpdate, *matched);
    }
    Presence absent;
    absent.accessDenied = ListsUnopenedDevice(bus, HidBus::Active());
    return absent;
}

int CDeviceWatcher::Run() {
    MessageQueue& queue = MessageQueue::ForCurrentThread();
    for (;;) {
        const bool messageWaiting = queue.WaitForMessage(kPollIntervalMs);
        const bool lastCycle = running.load() == 0;
        if (!messageWaiting) {
            ReportChange(StillBusy(Probe()));
        } else if (TakeQuitMessage(queue)) {
            running = 0;
            return 0;
        }
        if (lastCycle) {
            return 0;
        }
    }
}

// The program that holds the lock restarts the device into update mode and back: it leaves the
// bus meanwhile, and is still busy, not gone, until that lock is let go.
CDeviceWatcher::Presence CDeviceWatcher::StillBusy(Presence probed) {
    if (probed.mode == kModeNoDevice && !probed.busy && !busyPlace.empty() &&
        CUpdateLock::HeldElsewhere(busyPlace)) {
        probed.busy = true;
        probed.place = busyPlace;
    }
    busyPlace = probed.busy ? probed.place : std::string();
    return probed;
}

// A device at another path is another device, even in the same mode: one that left and came
// back between two probes has lost the owner's link with it.
void CDeviceWatcher::ReportChange(const Presence& probed) {
    const DeviceMode previous = lastMode.load();
    const bool wasAbsent = previous == kModeNoDevice || previous == kModeUnknown;
    const bool reasonChanged =
        probed.mode == kModeNoDevice &&
        (probed.accessDenied != accessDenied.load() || probed.busy != busy.load());
    if (probed.mode == previous && (wasAbsent || probed.path == lastPath) && !reasonChanged) {
        return;
    }
    const DeviceMode reported = wasAbsent ? probed.mode : kModeNoDevice;
    const bool absent = reported == kModeNoDevice && probed.mode == kModeNoDevice;
    lastPath = reported == kModeNoDevice ? std::string() : probed.path;
    accessDenied = absent && probed.accessDenied;
    busy = absent && probed.busy;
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
