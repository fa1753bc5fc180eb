#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "emulator/CReplayScript.h"
#include "platform/EmulatedHidBus.h"

namespace krm {

// A device on the in-process bus that answers as a recorded one did (CReplayScript): a delivery
// thread sends the recorded reports, leaves and comes back as the recording shows. A host report
// that differs from the recording is refused, and the difference goes to the divergence sink.
class CReplayDevice : public EmulatedHidEndpoint,
                      public std::enable_shared_from_this<CReplayDevice> {
  public:
    using DivergenceSink = std::function<void(const std::string& difference)>;

    CReplayDevice(EmulatedHidBus& bus, CReplayScript script, DivergenceSink divergence);
    ~CReplayDevice() override;

    void Start();
    // Stops delivering and takes the device off the bus. Call before the last reference goes.
    void Stop();

    // The first difference, empty while the host has followed the recording.
    std::string Divergence() const;

    bool OnOutputReport(std::span<const uint8_t> report, int timeoutMs) override;

  private:
    void DeliveryLoop();
    void Perform(const ReplayAction& action);
    void Appear(const ReplayAction& action);
    void Leave();
    void WaitForHostToRead();

    EmulatedHidBus& bus_;
    const std::string place_;
    DivergenceSink divergenceSink_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    CReplayScript script_;
    std::deque<ReplayAction> pending_;
    std::string divergence_;
    std::string path_;
    uint16_t productId_ = 0;
    bool stopping_ = false;
    std::thread delivery_;
};

}  // namespace krm
