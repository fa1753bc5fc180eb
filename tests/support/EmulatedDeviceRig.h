#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/bus/CBusDeviceAdapter.h"
#include "platform/EmulatedHidBus.h"
#include "tests/support/TraceLog.h"

namespace krm::test {

// An emulated KRM-2468 on an in-process bus, and the bus the product sees while the rig is
// installed: every report that crosses it is kept (TraceLog), with the clock tick it crossed at.
// The rig can run the clock faster, from now or from the host's next writing request, and gives the
// clock back at its own speed when it goes.
class EmulatedDeviceRig : public HidBus {
  public:
    // No device yet (Plug adds one); not installed.
    EmulatedDeviceRig() = default;
    // One device configured by `settings` (the emulator's settings string), installed as the
    // system's bus.
    explicit EmulatedDeviceRig(const std::string& settings);
    ~EmulatedDeviceRig() override;

    EmulatedDeviceRig(const EmulatedDeviceRig&) = delete;
    EmulatedDeviceRig& operator=(const EmulatedDeviceRig&) = delete;

    // The system's bus from now on; a tool call hands the bus back when it ends.
    void Install();
    // Adds a device configured by `settings`, or plugs the one there back in; false (and a
    // test failure) when the settings cannot be read.
    bool Plug(const std::string& settings);
    bool Configured() const { return device_ != nullptr; }
    // The emulated device, for operator actions such as a replug.
    CBusDeviceAdapter& Device() { return *device_; }
    EmulatedHidBus& Bus() { return bus_; }

    void SpeedUp(uint32_t speedup);
    // Runs the clock at `speedup` once the host sends its next request of the writing kind
    // (finding a device and reading its versions only read).
    void SpeedUpAtNextWrite(uint32_t speedup);

    // Reports the device took and reports it sent.
    TraceLog Trace() const;
    // Every report the host wrote, taken or not, as the write began.
    TraceLog Written() const;
    // The requests of Written() with this opcode.
    std::vector<TracedMessage> RequestsOf(uint16_t opcode) const;
    // Forgets the reports kept so far.
    void ClearTrace();

    // Opens of the device in update mode fail: all of them, or only the first `count`, as while
    // udev has not yet applied the rule to a node that has just appeared.
    void RefuseUpdateModeOpens(int count);
    static constexpr int kAlways = -1;
    // The enumerations so far: each probe of the device watcher enumerates once.
    int Enumerations() const { return enumerations_.load(); }
    // Connections open on the device now.
    int OpenLinks() const;

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

  private:
    bool RefusesOpen(const std::string& path);
    void Crossed(char direction, const uint8_t* report, size_t length);
    void Writing(const uint8_t* report, size_t length);

    EmulatedHidBus bus_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    bool installed_ = false;
    bool spedUp_ = false;
    std::atomic<uint32_t> speedupAtWrite_{0};
    std::atomic<int> enumerations_{0};
    std::atomic<int> updateModeOpensToRefuse_{0};
    mutable std::mutex mutex_;
    TraceLog trace_;
    TraceLog written_;
};

}  // namespace krm::test
