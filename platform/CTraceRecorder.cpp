/*
 * Stamps each trace line with clock time and keeps the newest in a bounded deque; one mutex guards
 * the deque and the drop count.
 */
#include "platform/CTraceRecorder.h"

#include "platform/Clock.h"

namespace krm {

// Zero becomes one, since Record would otherwise pop from an empty deque.
CTraceRecorder::CTraceRecorder(size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), startTick_(Clock::TickCount()) {}

void CTraceRecorder::Record(const std::string& line) {
    Entry entry{Elapsed(), line};
    std::lock_guard<std::mutex> guard(mutex_);
    if (lines_.size() == capacity_) {
        lines_.pop_front();
        ++dropped_;
    }
    lines_.push_back(std::move(entry));
}

std::vector<CTraceRecorder::Entry> CTraceRecorder::Lines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return {lines_.begin(), lines_.end()};
}

size_t CTraceRecorder::Dropped() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return dropped_;
}

uint32_t CTraceRecorder::Elapsed() const {
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return Clock::TickCount() - startTick_;
}

}  // namespace krm
