#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/bus/CBusDeviceAdapter.h"
#include "platform/EmulatedHidBus.h"
#include "tests/support/TraceLog.h"

namespace krm::test {

// An emulated KRM-2468 configured by a settings string, on an in-process bus. The rig is the
// active bus while it lives, and keeps every report the device took or sent.
class EmulatedDeviceRig : public HidBus {
  public:
    explicit EmulatedDeviceRig(const std::string& settings);
    ~EmulatedDeviceRig() override;

    EmulatedDeviceRig(const EmulatedDeviceRig&) = delete;
    EmulatedDeviceRig& operator=(const EmulatedDeviceRig&) = delete;

    bool Configured() const { return device_ != nullptr; }
    TraceLog Trace() const;
    // The emulated device, for operator actions such as a replug.
    CBusDeviceAdapter& Device() { return *device_; }

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

  private:
    EmulatedHidBus bus_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    mutable std::mutex mutex_;
    TraceLog trace_;
};

}  // namespace krm::test
