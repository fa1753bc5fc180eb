#pragma once

#include "platform/CTraceRecorder.h"
#include "platform/TracingHidBus.h"

namespace krm {

// Traces the window's HID bus for a support report, as the tool traces its own: every report
// crossing the bus that is active when this is made goes into a bounded ring in memory, never
// to a file. The ring is handed to the dialogs through CAppFacts. The bus it wraps is active
// again when this goes, so it must outlive every thread that uses the bus.
class CBusTrace {
  public:
    CBusTrace();
    ~CBusTrace();

    CBusTrace(const CBusTrace&) = delete;
    CBusTrace& operator=(const CBusTrace&) = delete;

    const CTraceRecorder& Recorder() const { return recorder_; }

  private:
    HidBus* inner_;
    bool innerIsSystems_;
    CTraceRecorder recorder_;
    TracingHidBus tracing_;
};

}  // namespace krm
