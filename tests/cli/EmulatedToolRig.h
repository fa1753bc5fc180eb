#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/bus/CBusDeviceAdapter.h"
#include "platform/EmulatedHidBus.h"
#include "platform/TracingHidBus.h"
#include "tests/cli/ToolCall.h"

namespace krm::test {

// One emulated device on an in-process bus, installed as the system's bus for each tool call,
// so that one device lives through several calls. The clock runs slowly while a call finds the
// device and reads its versions, and speeds up once the update's first request (a write: finding
// the device only reads) reaches the device.
class EmulatedToolRig {
  public:
    EmulatedToolRig(const std::string& settings, uint32_t updateSpeedup);
    ~EmulatedToolRig();
    EmulatedToolRig(const EmulatedToolRig&) = delete;
    EmulatedToolRig& operator=(const EmulatedToolRig&) = delete;

    bool Configured() const { return device_ != nullptr; }
    CBusDeviceAdapter& Device() { return *device_; }
    void SetUpdateSpeedup(uint32_t speedup) { updateSpeedup_ = speedup; }
    // Requests to leave update mode written during the last call.
    size_t LeaveRequests() const { return leaveRequests_; }

    // The package every faulted update writes: "UAMC" in three blocks, then "FWUP" in one.
    static void WriteMatrixPackage(const std::filesystem::path& path);
    // What the device holds that differs from the matrix package (its mode, each component's
    // stored image and running version), in words; empty when it holds the package whole.
    std::string DifferenceFromMatrixPackage();

    // One in-process krm2468-tool run against this device.
    ToolCall Run(const std::vector<std::string>& args);

  private:
    void Arm();
    void OnLine(const std::string& line);

    EmulatedHidBus bus_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    TracingHidBus tracing_{bus_, [this](const std::string& line) { OnLine(line); }};
    std::atomic<uint32_t> updateSpeedup_;
    std::atomic<bool> armed_{false};
    std::atomic<size_t> leaveRequests_{0};
};

}  // namespace krm::test
