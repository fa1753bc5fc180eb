#include "platform/MessageQueue.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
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
    static Registry* registry = new Registry;  // outlives every thread's holder at exit
    return *registry;
}

// The thread's queue and its identifier, kept in a thread-specific slot whose destructor
// unregisters the queue when the thread ends, so that posts to it fail from then on. Not a
// thread_local object: with mingw-w64 its destructor can run after the thread's thread_local
// storage is freed, and then reads freed memory.
struct QueueHolder {
    std::shared_ptr<MessageQueue> queue;
    uint32_t threadId = 0;
};

void UnregisterEndedThread(void* data) {
    const auto* holder = static_cast<QueueHolder*>(data);
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        registry.queues.erase(holder->threadId);
    }
    delete holder;
}

pthread_key_t HolderKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        if (pthread_key_create(&made, &UnregisterEndedThread) != 0) {
            std::abort();  // no thread-specific slot left: no thread could have a queue
        }
        return made;
    }();
    return key;
}

}  // namespace

MessageQueue& MessageQueue::ForCurrentThread() {
    auto* holder = static_cast<QueueHolder*>(pthread_getspecific(HolderKey()));
    if (holder == nullptr) {
        holder = new QueueHolder{std::make_shared<MessageQueue>(), CurrentThreadId()};
        pthread_setspecific(HolderKey(), holder);
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        registry.queues[holder->threadId] = holder->queue;
    }
    return *holder->queue;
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
