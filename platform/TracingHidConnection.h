#pragma once

#include <atomic>
#include <memory>

#include "platform/HidConnection.h"
#include "platform/TracingHidBus.h"

namespace krm {

// One traced connection of a TracingHidBus.
class TracingHidConnection : public HidConnection {
  public:
    TracingHidConnection(std::unique_ptr<HidConnection> inner, TracingHidBus::LineSink sink);

    bool GetInfo(HidInterfaceInfo* info) override;
    int ReadReport(uint8_t* report, size_t capacity) override;
    void AbortRead() override;
    bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) override;

  private:
    std::unique_ptr<HidConnection> inner_;
    TracingHidBus::LineSink sink_;
    std::atomic<bool> aborted_{false};  // a failed read after this is the host's own doing
};

}  // namespace krm
