#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "device/CDeviceCommApp.h"
#include "platform/Message.h"
#include "platform/WindowRegistry.h"
#include "workers/CDeviceWatcher.h"
#include "workers/CFirmUpdater.h"
#include "workers/CLinkOwner.h"
#include "workers/UpdateJob.h"
#include "workers/UpdateOutcome.h"
#include "workers/UpdateProgress.h"
#include "workers/WorkerMessages.h"

namespace krm {

// The one owner of the threads that talk to the device, for the window and the tool alike: the
// command interface, the link owner, the watcher and the update thread. The workers post to the
// program's window (WorkerMessages); the program hands those messages back to Handle on its own
// thread, where the link follows the watcher's reports, a lost link has the device reported
// afresh, the progress is gathered, and the result is taken once the update thread has ended.
// What the program shows, it learns through the Listener, after the owner has done its part.
//
// The link is never closed under a running update: closing it there could leave the device in
// its loader. End, the result and a lost link all wait for the update thread first, or find it
// ended.
class CDeviceOwner {
  public:
    // Called on the program's thread from Handle; any may be empty.
    struct Listener {
        // The watcher reported `mode` (or the link was lost: kModeNoDevice) and the link followed
        // it; `versionsRead` when a link was opened and the versions were read on it.
        std::function<void(DeviceMode mode, bool versionsRead)> mode;
        std::function<void(const UpdateProgress& progress)> progress;
        // A state of the update thread, and the clock tick it began at.
        std::function<void(const UpdateState& state, uint32_t tick)> step;
        // The update thread has ended with `status`; its link is closed.
        std::function<void(int status)> result;
    };

    // Nothing is reported yet: the watcher's mode is unknown until it runs.
    CDeviceOwner();
    // End.
    ~CDeviceOwner();

    CDeviceOwner(const CDeviceOwner&) = delete;
    CDeviceOwner& operator=(const CDeviceOwner&) = delete;

    // Where the workers post, and the device's notifications with them. Before Watch.
    void PostTo(WindowHandle window);
    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // Starts the watcher unless it runs; false when it cannot start (it is then given up).
    bool Watch();
    // Stops the watcher; what it still had in hand reaches nobody.
    void StopWatching();

    // One of the workers' messages: acts on it and tells the listener. False for any other.
    bool Handle(const Message& message);

    // Starts the update thread on `job` (its progress, window and result are filled in here).
    // False when an update thread still runs or it cannot start.
    bool StartUpdate(UpdateJob job);
    bool UpdateRunning() const { return updater_.IsActive(); }

    // Ends every worker: the update thread, asked to stop and waited for however long it takes,
    // then the watcher, and only then the link.
    void End();

    // The last mode handled, and the versions read when the link last opened.
    DeviceMode Mode() const { return mode_; }
    bool LinkOpen() const { return comm_.IsOpen(); }
    const CLinkOwner::Versions& Versions() const { return versions_; }
    uint32_t VersionReads() const { return versionReads_; }
    // A KRM-2468 is on the bus but this user may not open it.
    bool AccessDenied() const { return watcher_.AccessDenied(); }
    // Another program is updating the KRM-2468: the watcher or the link owner found its update
    // lock held, and nothing was sent to it.
    bool DeviceBusy() const { return watcher_.DeviceBusy() || link_.Busy(); }
    // The link owner found that lock held when the link was to open: the link stays closed.
    bool LinkBusy() const { return link_.Busy(); }
    // The device came back in update mode during the last update, but could not be opened.
    bool UpdateModeDenied() const { return outcome_.DeniedInUpdateMode(updateModeDenied_); }
    // How the last update ended; complete once the listener has its result.
    const UpdateOutcome& Outcome() const { return outcome_; }
    const UpdateProgress& Progress() const { return progress_; }

    CDeviceCommApp& CommandInterface() { return comm_; }

  private:
    // Handed to the transfer of one entry as its context.
    struct EntryContext {
        CDeviceOwner* owner = nullptr;
        uint32_t index = 0;
    };

    static void OnModeReported(DeviceMode mode, void* self);
    static void OnProgress(int value, uint32_t acceptedBytes, uintptr_t entry);
    static void OnStateChanged(const UpdateState& state, uintptr_t self);
    void HandleMode(DeviceMode mode);
    void HandleLinkNotice(const LinkNotice& notice);
    void HandleProgress(const ProgressReport& report);
    void HandleResult(int status);
    void EndUpdateThread();

    CDeviceCommApp comm_;
    CLinkOwner link_{comm_};
    CDeviceWatcher watcher_;
    CFirmUpdater updater_;
    Listener listener_;
    // Where the workers post, readable from their threads; the watcher's is cleared when it is
    // given up.
    std::atomic<WindowHandle> target_{0};
    std::atomic<WindowHandle> watcherTarget_{0};
    std::array<EntryContext, kComponentKinds> entries_{};
    std::array<uint32_t, kComponentKinds> entryLengths_{};
    uint32_t entryCount_ = 0;  // written before the update thread starts, read on it
    DeviceMode mode_ = kModeUnknown;
    CLinkOwner::Versions versions_{};
    uint32_t versionReads_ = 0;
    UpdateProgress progress_;
    UpdateOutcome outcome_;
    bool updating_ = false;
    bool updateModeDenied_ = false;
};

}  // namespace krm
