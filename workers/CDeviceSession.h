#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "device/CDeviceCommApp.h"
#include "platform/MessageQueue.h"
#include "platform/WindowRegistry.h"
#include "workers/CDeviceWatcher.h"
#include "workers/CFirmUpdater.h"
#include "workers/CLinkOwner.h"
#include "workers/UpdateOutcome.h"
#include "workers/UpdateState.h"

namespace krm {

// The owner's side of everything for a program without a window: a message pump on the calling
// thread stands in for the main window. The watcher's mode reports open and close the link
// there (and refresh the versions), the update thread's progress and result arrive there, and
// the update runs exactly as the window runs it.
class CDeviceSession {
  public:
    static constexpr uint32_t kNotificationMessage = kAppMessage + 1;
    static constexpr uint32_t kProgressMessage = kAppMessage + 2;
    static constexpr uint32_t kResultMessage = kAppMessage + 3;
    static constexpr uint32_t kModeMessage = kAppMessage + 4;
    static constexpr uint32_t kStateMessage = kAppMessage + 5;

    // Called on this thread with the overall percentage and the update thread's state, each as
    // last posted, whenever either changes.
    using ProgressSink = std::function<void(int overallPercent, const UpdateState& state)>;

    CDeviceSession();
    ~CDeviceSession();

    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    // Starts watching the bus; false when the watcher cannot start.
    bool Start();

    // Handles posted messages on this thread until `done` holds or `timeoutMs` clock
    // milliseconds pass; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    // The same without a time limit, for waits that something else bounds.
    void PumpUntil(const std::function<bool()>& done);

    // The last mode handled by the pump, and the versions read when the link last opened.
    DeviceMode Mode() const { return mode_; }
    bool LinkOpen() const { return comm_.IsOpen(); }
    const CLinkOwner::Versions& Versions() const { return versions_; }
    uint32_t VersionReads() const { return versionReads_; }
    // A KRM-2468 is on the bus but this user may not open it.
    bool AccessDenied() const { return watcher_.AccessDenied(); }
    // Another program is updating the KRM-2468: the watcher or the link owner found its update
    // lock held, and nothing was sent to it.
    bool DeviceBusy() const { return watcher_.DeviceBusy() || owner_.Busy(); }
    // The device came back in update mode during the last update, but could not be opened.
    bool UpdateModeDenied() const { return outcome_.DeniedInUpdateMode(updateModeDenied_); }

    // Starts the update thread on `job` (window and result message are filled in here).
    bool StartUpdate(UpdateJob job, ProgressSink progress);
    // The result once the update thread has posted it, and then its detail.
    std::optional<int> Result() const { return result_; }
    const UpdateOutcome& Outcome() const { return outcome_; }

    CDeviceCommApp& CommandInterface() { return comm_; }

  private:
    static void OnModeReported(DeviceMode mode, void* self);
    static void OnProgress(int value, uintptr_t self);
    static void OnStateChanged(const UpdateState& state, uintptr_t self);
    void ShowProgress();
    void Handle(const Message& message);
    void HandleMode(DeviceMode mode);
    void HandleNotification(int kind);
    void HandleResult(int result);

    CDeviceCommApp comm_;
    CLinkOwner owner_{comm_};
    CDeviceWatcher watcher_;
    CFirmUpdater updater_;
    MessageQueue* queue_ = nullptr;
    WindowHandle window_ = 0;
    DeviceMode mode_ = kModeUnknown;
    CLinkOwner::Versions versions_{};
    uint32_t versionReads_ = 0;
    ProgressSink progress_;
    int percent_ = 0;
    UpdateState updateState_;
    std::optional<int> result_;
    UpdateOutcome outcome_;
    bool updating_ = false;
    bool updateModeDenied_ = false;
};

}  // namespace krm
