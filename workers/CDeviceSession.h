#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "device/CDeviceCommApp.h"
#include "platform/MessageQueue.h"
#include "platform/WindowRegistry.h"
#include "workers/CDeviceOwner.h"
#include "workers/UpdateOutcome.h"
#include "workers/UpdateState.h"

namespace krm {

// The device's owner for a program without a window: a message pump on the calling thread stands
// in for the main window and hands the workers' messages to the owner (CDeviceOwner), which runs
// the link, the watcher and the update exactly as it does for the window.
class CDeviceSession {
  public:
    // Called on this thread with the overall percentage and the update thread's state, each as
    // last posted, whenever either changes.
    using ProgressSink = std::function<void(int overallPercent, const UpdateState& state)>;

    CDeviceSession();
    // Ends the owner (an update thread still running is waited for before the link closes).
    ~CDeviceSession();

    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    // Starts watching the bus; false when the watcher cannot start.
    bool Start() { return owner_.Watch(); }

    // Handles posted messages on this thread until `done` holds or `timeoutMs` clock
    // milliseconds pass; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    // The same without a time limit, for waits that something else bounds.
    void PumpUntil(const std::function<bool()>& done);

    // The last mode handled by the pump, and the versions read when the link last opened.
    DeviceMode Mode() const { return owner_.Mode(); }
    bool LinkOpen() const { return owner_.LinkOpen(); }
    const CLinkOwner::Versions& Versions() const { return owner_.Versions(); }
    uint32_t VersionReads() const { return owner_.VersionReads(); }
    // A KRM-2468 is on the bus but this user may not open it.
    bool AccessDenied() const { return owner_.AccessDenied(); }
    // Another program is updating the KRM-2468; nothing was sent to it.
    bool DeviceBusy() const { return owner_.DeviceBusy(); }
    // The device came back in update mode during the last update, but could not be opened.
    bool UpdateModeDenied() const { return owner_.UpdateModeDenied(); }

    // Starts the update thread on `job` (window and result message are filled in here).
    bool StartUpdate(UpdateJob job, ProgressSink progress);
    // The result once the update thread has posted it and ended, and then its detail.
    std::optional<int> Result() const { return result_; }
    const UpdateOutcome& Outcome() const { return owner_.Outcome(); }
    const UpdateProgress& Progress() const { return owner_.Progress(); }

    CDeviceCommApp& CommandInterface() { return owner_.CommandInterface(); }

  private:
    void PumpWaiting();
    void ShowProgress();

    MessageQueue* queue_ = nullptr;
    WindowHandle window_ = 0;
    CDeviceOwner owner_;
    ProgressSink progress_;
    int percent_ = 0;
    UpdateState updateState_;
    std::optional<int> result_;
};

}  // namespace krm
