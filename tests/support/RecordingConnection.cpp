/*
 * Wraps another connection, forwards each call to it and reports the traffic through callbacks.
 * These run on the thread that reads or writes, so a recorder shared by both must do its own
 * locking. The recorder is called without a check and must not be empty; the write watcher may be.
 */
#include "tests/support/RecordingConnection.h"

namespace krm::test {

RecordingConnection::RecordingConnection(std::unique_ptr<HidConnection> inner, Recorder recorder,
                                         WriteWatcher writing)
    : inner_(std::move(inner)), recorder_(std::move(recorder)), writing_(std::move(writing)) {}

bool RecordingConnection::GetInfo(HidInterfaceInfo* info) {
    return inner_->GetInfo(info);
}

int RecordingConnection::ReadReport(uint8_t* report, size_t capacity) {
    const int got = inner_->ReadReport(report, capacity);
    // Zero or a negative result carries no report, and casting a negative one to size_t would give
    // a huge length.
    if (got > 0) {
        recorder_('<', report, static_cast<size_t>(got));
    }
    return got;
}

void RecordingConnection::AbortRead() {
    inner_->AbortRead();
}

bool RecordingConnection::WriteReport(const uint8_t* report, size_t length, int timeoutMs) {
    if (writing_) {
        writing_(report, length);
    }
    const bool written = inner_->WriteReport(report, length, timeoutMs);
    if (written) {
        recorder_('>', report, length);
    }
    return written;
}

}  // namespace krm::test
