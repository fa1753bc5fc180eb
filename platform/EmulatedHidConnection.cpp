/*
 * Queues input reports for one open of an emulated device and hands them to its reader. ReadReport
 * sleeps on changed_ until Deliver, MarkGone or AbortRead changes the state under mutex_ and
 * notifies it. Output has no queue: WriteReport calls the port's endpoint directly. The port's
 * mutex covers the connection list and presence, while mutex_ covers this connection's queue and
 * flags.
 */
#include "platform/EmulatedHidConnection.h"

#include <algorithm>
#include <cstring>

#include "platform/EmulatedHidPort.h"

namespace krm {

EmulatedHidConnection::EmulatedHidConnection(std::shared_ptr<EmulatedHidPort> port)
    : port_(std::move(port)) {}

EmulatedHidConnection::~EmulatedHidConnection() {
    // The port holds raw pointers, so this one must leave the list, under the port's lock, before
    // the members are destroyed.
    std::lock_guard<std::mutex> guard(port_->mutex);
    auto& connections = port_->connections;
    connections.erase(std::remove(connections.begin(), connections.end(), this), connections.end());
}

bool EmulatedHidConnection::GetInfo(HidInterfaceInfo* info) {
    std::lock_guard<std::mutex> guard(port_->mutex);
    if (!port_->present) {
        return false;
    }
    *info = port_->info;
    return true;
}

int EmulatedHidConnection::ReadReport(uint8_t* report, size_t capacity) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waitingReaders_;
    changed_.wait(lock, [this] { return aborted_ || gone_ || !input_.empty(); });
    --waitingReaders_;
    // What arrived before an unplug is still read, as from hidraw; an abort wins over both.
    if (aborted_ || input_.empty()) {
        return -1;
    }
    const std::vector<uint8_t> next = std::move(input_.front());
    input_.pop_front();
    // A longer report is cut: with capacity 64, a 65-byte report stores 64 bytes and the last is
    // lost, since the report has already left the queue.
    const size_t stored = std::min(capacity, next.size());
    std::memcpy(report, next.data(), stored);
    return static_cast<int>(stored);
}

void EmulatedHidConnection::AbortRead() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

bool EmulatedHidConnection::WriteReport(const uint8_t* report, size_t length, int timeoutMs) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (gone_) {
            return false;
        }
    }
    // The endpoint answers on this thread and may send input or unplug itself meanwhile, so no
    // lock of ours is held while it runs.
    return port_->endpoint->OnOutputReport(std::span<const uint8_t>(report, length), timeoutMs);
}

void EmulatedHidConnection::Deliver(std::span<const uint8_t> report) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (input_.size() == kQueueLimit) {
            input_.pop_front();
        }
        input_.emplace_back(report.begin(), report.end());
    }
    changed_.notify_all();
}

size_t EmulatedHidConnection::Queued() {
    std::lock_guard<std::mutex> guard(mutex_);
    return input_.size();
}

bool EmulatedHidConnection::ReaderIdle() {
    std::lock_guard<std::mutex> guard(mutex_);
    // A woken reader still counts as waiting until it regains the mutex, so the queue must be
    // checked as well.
    return waitingReaders_ > 0 && input_.empty();
}

void EmulatedHidConnection::MarkGone() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        gone_ = true;
    }
    changed_.notify_all();
}

}  // namespace krm
