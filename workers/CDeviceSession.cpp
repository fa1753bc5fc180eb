/*
 * Runs the device owner on a plain message loop. Worker threads post to a registered window whose
 * handler queues each message, and the pump takes them out and passes them to the owner, whose
 * listener callbacks then update the percentage, state and result here. Pumping belongs on the
 * constructing thread, since the queue is that thread's.
 */
#include "workers/CDeviceSession.h"

#include "platform/Clock.h"

namespace krm {

CDeviceSession::CDeviceSession() {
    queue_ = &MessageQueue::ForCurrentThread();
    MessageQueue* queue = queue_;
    window_ = WindowRegistry::Register([queue](const Message& message) { queue->Post(message); });
    owner_.PostTo(window_);
    CDeviceOwner::Listener listener;
    listener.progress = [this](const UpdateProgress& progress) {
        percent_ = progress.Percent();
        ShowProgress();
    };
    listener.step = [this](const UpdateState& state, uint32_t /*tick*/) {
        updateState_ = state;
        ShowProgress();
    };
    listener.result = [this](int status) { result_ = status; };
    owner_.SetListener(std::move(listener));
}

CDeviceSession::~CDeviceSession() {
    // Workers first, so that nothing posts to the window or uses the link any more.
    owner_.End();
    WindowRegistry::Unregister(window_);
}

bool CDeviceSession::PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    const uint32_t start = Clock::TickCount();
    while (!done()) {
        // Unsigned subtraction stays right across a tick wrap: start 0xFFFFFFF0 and now 0x10 give
        // 32.
        const uint32_t elapsed = Clock::TickCount() - start;
        if (elapsed >= timeoutMs) {
            return false;
        }
        if (queue_->WaitForMessage(static_cast<int>(timeoutMs - elapsed))) {
            PumpWaiting();
        }
    }
    return true;
}

void CDeviceSession::PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        // `done` is tested again only after a message arrives, so it must depend on something that
        // message handling changes.
        queue_->WaitForMessage(Clock::kInfinite);
        PumpWaiting();
    }
}

void CDeviceSession::PumpWaiting() {
    Message message;
    while (queue_->Take(&message)) {
        owner_.Handle(message);
    }
}

bool CDeviceSession::StartUpdate(UpdateJob job, ProgressSink progress) {
    progress_ = std::move(progress);
    percent_ = 0;
    updateState_ = UpdateState{};
    // Cleared before the thread starts, so a wait on Result() cannot end on the previous update's
    // status.
    result_.reset();
    return owner_.StartUpdate(std::move(job));
}

void CDeviceSession::ShowProgress() {
    if (progress_) {
        progress_(percent_, updateState_);
    }
}

}  // namespace krm
