#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/CriticalSection.h"
#include "platform/HidBus.h"
#include "platform/MessageQueue.h"
#include "workers/DeviceMode.h"
#include "workers/Thread.h"

namespace krm {

// Probes the active HID bus every 200 ms for the device and reports each change of its mode,
// on the watcher's thread, through the callback. A switch straight from one mode to the other,
// or to another device (another path on the bus) in the same mode, is reported as kModeNoDevice
// first, so the owner always sees the device leave (and closes its link) before it sees it again.
class CDeviceWatcher : public Thread {
  public:
    using Callback = void (*)(DeviceMode mode, void* userData);

    static constexpr uint32_t kStopTimeoutMs = 20000;

    CDeviceWatcher() = default;
    // Stops the thread and waits until it has ended, then clears lastMode and the callback.
    ~CDeviceWatcher() override;

    // Installs the callback, sets lastMode to kModeUnknown and starts the thread. False when the
    // watcher already runs (nothing changes) or the thread cannot be started (torn down).
    bool StartWatching(Callback modeCallback, void* modeUserData);

    // Wakes the thread at once with a quit message; clears `running` when it cannot be posted.
    void RequestStop() override;

    // Takes the last report back, as if `assumed` had been reported: the next probe reports
    // whatever differs from it. kModeUnknown has any finding reported, the device's absence
    // included; kModeNoDevice has a device reported afresh even at the path it had before.
    void Rearm(DeviceMode assumed) { lastMode = assumed; }

    // The mode the bus shows now: products 0x4021, 0x4026, then 0x4022, each through its own
    // short-lived CHidDevice, all from one enumeration of the bus.
    static DeviceMode ProbeMode() { return Probe().mode; }

    // The mode and the path of the interface that showed it (empty without a device).
    struct Presence {
        DeviceMode mode = kModeNoDevice;
        std::string path;
        // No device could be opened, but the bus lists one of ours: this user may not open it.
        bool accessDenied = false;
        // The device is there, but another program holds its update lock: it is reported
        // absent, so that nothing of this program opens it meanwhile.
        bool busy = false;
        std::string place;  // of the device found, busy or not
    };
    static Presence Probe();

    // The last reported absence is one of a device that is present but may not be opened. A
    // change of it alone is reported as a new kModeNoDevice.
    bool AccessDenied() const { return accessDenied.load(); }
    // The last reported absence is one of a device that another program is updating, or that
    // left the bus while that program still held its lock (it restarts the device). A change of
    // it alone is reported as a new kModeNoDevice.
    bool DeviceBusy() const { return busy.load(); }

  protected:
    int Run() override;

  private:
    Presence StillBusy(Presence probed);
    void ReportChange(const Presence& probed);
    static bool TakeQuitMessage(MessageQueue& queue);
    void TearDown();

    CriticalSection lock;
    Callback callback = nullptr;
    void* userData = nullptr;
    std::atomic<bool> accessDenied{false};
    std::atomic<bool> busy{false};
    std::string lastPath;   // of the device last reported present; the watcher's thread only
    std::string busyPlace;  // of the device last found busy; the watcher's thread only
};

}  // namespace krm
