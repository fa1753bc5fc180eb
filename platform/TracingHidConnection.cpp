/*
 * Forwards each call to the wrapped connection and turns reads and writes into lines for the sink.
 */
#include "platform/TracingHidConnection.h"

namespace krm {

TracingHidConnection::TracingHidConnection(std::unique_ptr<HidConnection> inner,
                                           TracingHidBus::LineSink sink)
    : inner_(std::move(inner)), sink_(std::move(sink)) {}

bool TracingHidConnection::GetInfo(HidInterfaceInfo* info) {
    return inner_->GetInfo(info);
}

int TracingHidConnection::ReadReport(uint8_t* report, size_t capacity) {
    const int got = inner_->ReadReport(report, capacity);
    if (got > 0) {
        sink_(TracingHidBus::FormatLine('<', report, static_cast<size_t>(got)));
    } else if (got < 0 && !aborted_.load()) {
        sink_(TracingHidBus::kLeftLine);
    }
    return got;
}

void TracingHidConnection::AbortRead() {
    // Set before the inner abort, so that a read it wakes finds the flag and emits no departure
    // line.
    aborted_.store(true);
    inner_->AbortRead();
}

bool TracingHidConnection::WriteReport(const uint8_t* report, size_t length, int timeoutMs) {
    // Traced before the write, so a write that fails appears too.
    sink_(TracingHidBus::FormatLine('>', report, length));
    return inner_->WriteReport(report, length, timeoutMs);
}

}  // namespace krm
