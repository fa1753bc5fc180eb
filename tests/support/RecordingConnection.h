#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/HidConnection.h"

namespace krm::test {

// Passes a connection through and hands over each report that crossed it: '>' once the device
// took a written report (a refused write is not recorded), '<' for each report read. `writing`,
// when given, sees every report the host writes, taken or not, as the write begins.
class RecordingConnection : public HidConnection {
  public:
    using Recorder = std::function<void(char direction, const uint8_t* report, size_t length)>;
    using WriteWatcher = std::function<void(const uint8_t* report, size_t length)>;

    RecordingConnection(std::unique_ptr<HidConnection> inner, Recorder recorder,
                        WriteWatcher writing = nullptr);

    bool GetInfo(HidInterfaceInfo* info) override;
    int ReadReport(uint8_t* report, size_t capacity) override;
    void AbortRead() override;
    bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) override;

  private:
    std::unique_ptr<HidConnection> inner_;
    Recorder recorder_;
    WriteWatcher writing_;
};

}  // namespace krm::test
