#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/Message.h"

namespace krm {

// The message queue of one thread. A thread has none until it asks for it; from then on other
// threads can post to it by thread identifier until the thread ends.
class MessageQueue {
  public:
    // The calling thread's queue, created on first use.
    static MessageQueue& ForCurrentThread();

    // A small number naming the calling thread, never 0 and never reused in this process.
    static uint32_t CurrentThreadId();

    // False when that thread has no queue (never made one, or has ended).
    static bool PostToThread(uint32_t threadId, const Message& message);

    void Post(const Message& message);

    // Takes the oldest message; false when none is waiting.
    bool Take(Message* message);

    // True once a message is waiting, false when `timeoutMs` clock milliseconds pass first.
    bool WaitForMessage(int timeoutMs);

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> messages_;
};

}  // namespace krm
