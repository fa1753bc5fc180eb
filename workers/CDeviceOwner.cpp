#include "workers/CDeviceOwner.h"

#include <algorithm>

#include "device/CommandStatus.h"
#include "device/MessageHeader.h"
#include "platform/Clock.h"

namespace krm {

CDeviceOwner::CDeviceOwner() {
    watcher_.Rearm(kModeUnknown);
}

CDeviceOwner::~CDeviceOwner() {
    End();
}

void CDeviceOwner::PostTo(WindowHandle window) {
    target_ = window;
    // Runs on the receive thread: it only posts, as the sink must not block.
    comm_.SetNotificationSink([this](int kind, int value) {
        WindowRegistry::Post(target_.load(), LinkNotice{kind, value}.Encode());
    });
}

bool CDeviceOwner::Watch() {
    if (watcher_.IsActive()) {
        return true;
    }
    watcherTarget_ = target_.load();
    if (watcher_.StartWatching(&CDeviceOwner::OnModeReported, this)) {
        return true;
    }
    StopWatching();
    return false;
}

void CDeviceOwner::StopWatching() {
    watcher_.Stop(CDeviceWatcher::kStopTimeoutMs);
    watcherTarget_ = 0;
    watcher_.Rearm(kModeNoDevice);
}

bool CDeviceOwner::Handle(const Message& message) {
    if (const auto mode = ModeReport::Decode(message)) {
        HandleMode(mode->mode);
    } else if (const auto notice = LinkNotice::Decode(message)) {
        HandleLinkNotice(*notice);
    } else if (const auto progress = ProgressReport::Decode(message)) {
        HandleProgress(*progress);
    } else if (const auto step = StepReport::Decode(message)) {
        if (listener_.step) {
            listener_.step(step->state, step->tick);
        }
    } else if (const auto result = ResultReport::Decode(message)) {
        HandleResult(result->status);
    } else {
        return false;
    }
    return true;
}

bool CDeviceOwner::StartUpdate(UpdateJob job) {
    if (updater_.IsActive()) {
        return false;
    }
    progress_ = UpdateProgress{};
    outcome_ = UpdateOutcome{};
    updateModeDenied_ = false;
    entryCount_ = std::min<uint32_t>(job.count, kComponentKinds);
    progress_.count = entryCount_;
    for (uint32_t index = 0; index < entryCount_; ++index) {
        entries_[index] = EntryContext{this, index};
        entryLengths_[index] = job.entries[index].length;
        progress_.totalBytes += job.entries[index].length;
        job.entries[index].progress = &CDeviceOwner::OnProgress;
        job.entries[index].context = reinterpret_cast<uintptr_t>(&entries_[index]);
    }
    job.targetWindow = target_.load();
    job.resultMessage = ResultReport::kId;
    updater_.SetCommandInterface(&comm_);
    updater_.SetJob(job);
    updater_.SetDevicePlace(link_.Place());
    updater_.SetStateObserver(&CDeviceOwner::OnStateChanged, reinterpret_cast<uintptr_t>(this));
    updating_ = updater_.Start(u"CFirmUpdater", Thread::kNormalPriority);
    if (!updating_) {
        EndUpdateThread();
    }
    return updating_;
}

// The update thread first, with the watcher still running: the sequence polls the mode it
// reports, and a watcher stopped under it would make it wait in vain.
void CDeviceOwner::End() {
    EndUpdateThread();
    StopWatching();
    comm_.SetNotificationSink(nullptr);
    target_ = 0;
    link_.Close();
}

// Runs on the watcher's thread: only posts.
void CDeviceOwner::OnModeReported(DeviceMode mode, void* self) {
    const auto* owner = static_cast<const CDeviceOwner*>(self);
    WindowRegistry::Post(owner->watcherTarget_.load(), ModeReport{mode}.Encode());
}

// Runs on the update thread inside command 138, or in the ramp before it: only posts, with the
// entry's place in the job, so that nothing on the owner's side asks the update thread.
void CDeviceOwner::OnProgress(int value, uint32_t acceptedBytes, uintptr_t entry) {
    const auto* context = reinterpret_cast<const EntryContext*>(entry);
    const CDeviceOwner& owner = *context->owner;
    WindowRegistry::Post(
        owner.target_.load(),
        ProgressReport{context->index, owner.entryCount_, value, acceptedBytes}.Encode());
}

// Runs on the update thread. The state travels in the message, so that the owner sees every
// state in order, however far the thread has gone since, with the tick it began at.
void CDeviceOwner::OnStateChanged(const UpdateState& state, uintptr_t self) {
    const auto* owner = reinterpret_cast<const CDeviceOwner*>(self);
    WindowRegistry::Post(owner->target_.load(), StepReport{state, Clock::TickCount()}.Encode());
}

void CDeviceOwner::HandleMode(DeviceMode mode) {
    mode_ = mode;
    updateModeDenied_ = updateModeDenied_ || (updating_ && watcher_.AccessDenied());
    const bool opened = link_.OnModeReported(mode);
    if (opened) {
        versions_ = link_.ReadVersions();
        ++versionReads_;
    } else {
        versions_ = {};
    }
    if (link_.Busy()) {
        // Another program took the device's update lock after the watcher's probe: nothing more
        // goes to it, and the watcher reports it afresh, busy or free, at its next probe.
        link_.Close();
        watcher_.Rearm(kModeNoDevice);
    }
    if (listener_.mode) {
        listener_.mode(mode, opened);
    }
}

// A lost link counts as the device leaving: it is closed at once, and the watcher's next probe
// reports the device afresh even when it came back between two probes.
void CDeviceOwner::HandleLinkNotice(const LinkNotice& notice) {
    if (notice.kind != kLinkLostNotification || !link_.OnLinkLost()) {
        return;
    }
    watcher_.Rearm(kModeNoDevice);
    HandleMode(kModeNoDevice);
}

void CDeviceOwner::HandleProgress(const ProgressReport& report) {
    uint64_t before = 0;
    for (uint32_t index = 0; index < report.index && index < entryCount_; ++index) {
        before += entryLengths_[index];
    }
    progress_.index = report.index;
    progress_.value = report.value;
    progress_.acceptedBytes = before + report.acceptedBytes;
    if (listener_.progress) {
        listener_.progress(progress_);
    }
}

void CDeviceOwner::HandleResult(int status) {
    // The result is the thread's last act; it ends right behind it.
    EndUpdateThread();
    link_.Close();
    // The sequence waited for the device back in normal mode, so no report of it is coming: the
    // watcher reports its next probe whatever it finds, the device back (its versions read on a
    // new link) or away. A device another program took is reported once it is free.
    watcher_.Rearm(status == kStatusDeviceBusy ? kModeNoDevice : kModeUnknown);
    if (listener_.result) {
        listener_.result(status);
    }
}

// Asks the update thread to stop and waits for its end however long it takes (its own time-outs
// bound it): the link stays open under it until then.
void CDeviceOwner::EndUpdateThread() {
    updater_.WaitUntilEnded();
    if (updating_) {
        outcome_ = updater_.Outcome();
    }
    updater_.Clear();
    updating_ = false;
}

}  // namespace krm
