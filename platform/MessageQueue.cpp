#include "platform/MessageQueue.h"

#include <atomic>
#include <map>
#include <memory>

#include "platform/Clock.h"

namespace krm {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<uint32_t, std::shared_ptr<MessageQueue>> queues;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives thread_local holders at exit
    return *registry;
}

// Unregisters the thread's queue when the thread ends, so that posts to it fail from then on.
// The identifier is kept here: on Windows the other thread_local may be gone by the time this
// one ends, and asking for it again would hand out a new one.
struct QueueHolder {
    std::shared_ptr<MessageQueue> queue;
    uint32_t threadId = 0;
    ~QueueHolder() {
        if (queue) {
            Registry& registry = TheRegistry();
            std::lock_guard<std::mutex> guard(registry.mutex);
            registry.queues.erase(threadId);
        }
    }
};

thread_local QueueHolder holder;

}  // namespace

MessageQueue& MessageQueue::ForCurrentThread() {
    if (!holder.queue) {
        holder.queue = std::make_shared<MessageQueue>();
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        holder.threadId = CurrentThreadId();
        registry.queues[holder.threadId] = holder.queue;
    }
    return *holder.queue;
}

uint32_t MessageQueue::CurrentThreadId() {
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t id = next.fetch_add(1);
    return id;
}

bool MessageQueue::PostToThread(uint32_t threadId, const Message& message) {
    std::shared_ptr<MessageQueue> queue;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        const auto found = registry.queues.find(threadId);
        if (found == registry.queues.end()) {
            return false;
        }
        queue = found->second;
    }
    queue->Post(message);
    return true;
}

void MessageQueue::Post(const Message& message) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        messages_.push_back(message);
    }
    posted_.notify_all();
}

bool MessageQueue::Take(Message* message) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (messages_.empty()) {
        return false;
    }
    *message = messages_.front();
    messages_.pop_front();
    return true;
}

bool MessageQueue::WaitForMessage(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto waiting = [this] { return !messages_.empty(); };
    if (timeoutMs < 0) {
        posted_.wait(lock, waiting);
        return true;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + Clock::RealDuration(static_cast<uint32_t>(timeoutMs));
    return posted_.wait_until(lock, deadline, waiting);
}

}  // namespace krm
