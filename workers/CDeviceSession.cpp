#include "workers/CDeviceSession.h"

#include "device/MessageHeader.h"
#include "platform/Clock.h"

namespace krm {

CDeviceSession::CDeviceSession() {
    queue_ = &MessageQueue::ForCurrentThread();
    MessageQueue* queue = queue_;
    window_ = WindowRegistry::Register([queue](const Message& message) { queue->Post(message); });
    // Runs on the receive thread: it only posts, as the sink must not block.
    comm_.SetNotificationSink([window = window_](int kind, int value) {
        WindowRegistry::Post(window, Message{kNotificationMessage, static_cast<uintptr_t>(kind),
                                             static_cast<intptr_t>(value)});
    });
}

CDeviceSession::~CDeviceSession() {
    // Workers first, so that nothing posts to the window or uses the link any more. The update
    // thread is waited for however long it takes: closing the link under it could leave the
    // device in its loader.
    watcher_.Stop(CDeviceWatcher::kStopTimeoutMs);
    updater_.WaitUntilEnded();
    comm_.SetNotificationSink(nullptr);
    WindowRegistry::Unregister(window_);
    owner_.Close();
}

bool CDeviceSession::Start() {
    return watcher_.StartWatching(&CDeviceSession::OnModeReported, this);
}

bool CDeviceSession::PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    const uint32_t start = Clock::TickCount();
    while (!done()) {
        const uint32_t elapsed = Clock::TickCount() - start;
        if (elapsed >= timeoutMs) {
            return false;
        }
        if (!queue_->WaitForMessage(static_cast<int>(timeoutMs - elapsed))) {
            continue;
        }
        Message message;
        while (queue_->Take(&message)) {
            Handle(message);
        }
    }
    return true;
}

void CDeviceSession::PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        queue_->WaitForMessage(Clock::kInfinite);
        Message message;
        while (queue_->Take(&message)) {
            Handle(message);
        }
    }
}

bool CDeviceSession::StartUpdate(UpdateJob job, ProgressSink progress) {
    progress_ = std::move(progress);
    percent_ = 0;
    updateState_ = UpdateState{};
    result_.reset();
    outcome_ = UpdateOutcome{};
    updateModeDenied_ = false;
    for (uint32_t i = 0; i < job.count && i < job.entries.size(); ++i) {
        job.entries[i].progress = &CDeviceSession::OnProgress;
        job.entries[i].context = reinterpret_cast<uintptr_t>(this);
    }
    job.targetWindow = window_;
    job.resultMessage = kResultMessage;
    updater_.SetCommandInterface(&comm_);
    updater_.SetJob(job);
    updater_.SetDevicePlace(owner_.Place());
    updater_.SetStateObserver(&CDeviceSession::OnStateChanged, reinterpret_cast<uintptr_t>(this));
    updating_ = updater_.Start(u"CFirmUpdater", Thread::kNormalPriority);
    return updating_;
}

void CDeviceSession::OnModeReported(DeviceMode mode, void* self) {
    auto* session = static_cast<CDeviceSession*>(self);
    WindowRegistry::Post(
        session->window_,
        Message{kModeMessage, static_cast<uintptr_t>(static_cast<uint32_t>(mode)), 0});
}

// Runs on the update thread inside command 138, or in the ramp before it.
void CDeviceSession::OnProgress(int value, uintptr_t self) {
    auto* session = reinterpret_cast<CDeviceSession*>(self);
    const uint32_t count = session->updater_.EntryCount();
    if (count == 0) {
        return;
    }
    const uint32_t overall =
        (static_cast<uint32_t>(value) + 100 * session->updater_.CurrentIndex()) / count;
    WindowRegistry::Post(session->window_, Message{kProgressMessage, overall, 0});
}

// Runs on the update thread. The state travels in the message, so that the pump sees every
// state in order, however far the thread has gone since.
void CDeviceSession::OnStateChanged(const UpdateState& state, uintptr_t self) {
    auto* session = reinterpret_cast<CDeviceSession*>(self);
    const intptr_t phaseAndIndex =
        static_cast<intptr_t>(state.phase) | static_cast<intptr_t>(state.index << 8);
    WindowRegistry::Post(session->window_,
                         Message{kStateMessage, state.bytesWritten, phaseAndIndex});
}

void CDeviceSession::ShowProgress() {
    if (progress_) {
        progress_(percent_, updateState_);
    }
}

void CDeviceSession::Handle(const Message& message) {
    switch (message.id) {
        case kNotificationMessage:
            HandleNotification(static_cast<int>(message.wParam));
            break;
        case kModeMessage:
            HandleMode(static_cast<DeviceMode>(static_cast<int32_t>(message.wParam)));
            break;
        case kProgressMessage:
            percent_ = static_cast<int>(message.wParam);
            ShowProgress();
            break;
        case kStateMessage:
            updateState_ = UpdateState{static_cast<UpdatePhase>(message.lParam & 0xFF),
                                       static_cast<uint32_t>(message.lParam >> 8),
                                       static_cast<uint32_t>(message.wParam)};
            ShowProgress();
            break;
        case kResultMessage:
            HandleResult(static_cast<int>(static_cast<int32_t>(message.wParam)));
            break;
        default:
            break;
    }
}

void CDeviceSession::HandleMode(DeviceMode mode) {
    mode_ = mode;
    updateModeDenied_ = updateModeDenied_ || (updating_ && watcher_.AccessDenied());
    if (owner_.OnModeReported(mode)) {
        versions_ = owner_.ReadVersions();
        ++versionReads_;
    } else {
        versions_ = {};
    }
}

void CDeviceSession::HandleNotification(int kind) {
    if (kind == kLinkLostNotification && owner_.OnLinkLost()) {
        versions_ = {};
    }
}

void CDeviceSession::HandleResult(int result) {
    // The result is the thread's last act; it ends right behind it.
    updater_.WaitUntilEnded();
    outcome_ = updater_.Outcome();
    owner_.Close();
    // The sequence waited for the device back in normal mode, so no report of it is coming: the
    // watcher reports it afresh, and its versions are read on a new link.
    CLinkOwner::ForgetMode();
    updater_.Clear();
    updating_ = false;
    result_ = result;
}

}  // namespace krm
