#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace krm {

// The last trace lines of a session, kept in memory only for a report: a bounded ring that the
// receive thread and the sender's thread add to at once. Each line keeps its time in clock
// milliseconds since the recorder was made.
class CTraceRecorder {
  public:
    static constexpr size_t kDefaultCapacity = 4096;

    struct Entry {
        uint32_t ms = 0;
        std::string line;
    };

    explicit CTraceRecorder(size_t capacity = kDefaultCapacity);

    void Record(const std::string& line);

    // The lines kept, oldest first.
    std::vector<Entry> Lines() const;
    // Lines that fell out of the ring since the recorder was made.
    size_t Dropped() const;
    size_t Capacity() const { return capacity_; }
    // Clock milliseconds since the recorder was made.
    uint32_t Elapsed() const;

  private:
    const size_t capacity_;
    const uint32_t startTick_;
    mutable std::mutex mutex_;
    std::deque<Entry> lines_;
    size_t dropped_ = 0;
};

}  // namespace krm
