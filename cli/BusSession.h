#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ToolContext.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "emulator/bus/CReplayDevice.h"
#include "platform/CTraceRecorder.h"
#include "platform/EmulatedHidBus.h"
#include "platform/TracingHidBus.h"
#include "preflight/PreflightCheck.h"

namespace krm {

// The HID bus one tool call works on: the system's, or an in-process bus with an emulated
// KRM-2468 (--emulate), either one traced to standard error (--trace). Installed as the active
// bus for as long as the session lives. With the emulated device, `speedup=N` among its settings
// runs the clock N times fast for the session: the device's delays and the update's pauses alike.
// `replay=FILE` puts a replay of a report's recorded device in the emulated one's place. Every
// report crossing the bus is kept in a bounded ring for a report (Trace()).
class BusSession {
  public:
    BusSession() = default;
    ~BusSession();

    BusSession(const BusSession&) = delete;
    BusSession& operator=(const BusSession&) = delete;

    // False when the emulation settings are malformed, with the reason in `error`.
    bool Open(const ToolOptions& options, std::ostream& traceOut, std::string* error);

    // Open for a subcommand: kExitOk, or the usage error already reported.
    int OpenFor(ToolContext& context);

    // The emulated device, or null on the system's bus and in a replay.
    CBusDeviceAdapter* EmulatedDevice() const { return device_.get(); }
    // The replayed device, or null.
    CReplayDevice* ReplayedDevice() const { return replay_.get(); }

    const CTraceRecorder& Trace() const { return recorder_; }

    // The checks before an update, on the active bus as it is now.
    std::vector<PreflightCheck> RunPreflight() const;

  private:
    bool OpenEmulated(const std::string& items, std::ostream& err, std::string* error);
    bool StartReplay(const std::string& file, std::ostream& err, std::string* error);
    void Say(std::ostream& out, const std::string& line);

    CTraceRecorder recorder_;
    std::unique_ptr<EmulatedHidBus> emulatedBus_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    std::shared_ptr<CReplayDevice> replay_;
    std::unique_ptr<TracingHidBus> tracingBus_;
    std::mutex traceMutex_;
    std::optional<uint32_t> previousSpeedup_;  // put back when the session ends
};

}  // namespace krm
