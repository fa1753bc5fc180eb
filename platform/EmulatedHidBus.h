#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EmulatedHidEndpoint.h"
#include "platform/HidBus.h"

namespace krm {

class EmulatedHidConnection;
struct EmulatedHidPort;

// An in-process HID bus. Devices are plugged with an endpoint that receives the host's output
// reports, and push input reports to every connection open on them, as hidraw does.
class EmulatedHidBus : public HidBus {
  public:
    EmulatedHidBus();
    ~EmulatedHidBus() override;

    // Plugs a device; `info.path` is ignored and a new path is returned (a re-plugged device
    // gets a new one, as a new hidraw node would). `info.place` is kept, so a device re-plugged
    // with the same place is back on the same port; an empty one gets NewPlace(). One that is
    // not `openable` comes up refusing every Open, as a node whose permissions keep this user
    // out.
    std::string Plug(const HidInterfaceInfo& info, std::shared_ptr<EmulatedHidEndpoint> endpoint,
                     bool openable = true);

    // A place no device of any process has had: its update lock is this device's alone, so
    // programs and tests running side by side never see each other's updates.
    static std::string NewPlace();
    // The place of the port named `port` (no '/'), the same in every process: programs apart
    // agree on its update lock.
    static std::string NamedPlace(std::string_view port);

    // Removes the device: blocked reads on it end, and later reads and writes fail.
    bool Unplug(const std::string& path);

    // Delivers one input report (identifier byte first) to every connection open on the device.
    void SendInput(const std::string& path, std::span<const uint8_t> report);

    // Connections open on the device now, and opens it has seen since it was plugged.
    int OpenConnections(const std::string& path) const;
    int OpensSincePlug(const std::string& path) const;
    // Input reports sent to the device's connections and not read yet.
    size_t QueuedInput(const std::string& path) const;
    // Some connection open on the device has a reader waiting for input with nothing queued:
    // every report sent to it has been read and handled, and its reader is back for the next.
    bool ReaderIdle(const std::string& path) const;

    // A device that cannot be opened stays enumerated but every Open of it fails.
    void SetOpenable(const std::string& path, bool openable);

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

  private:
    std::shared_ptr<EmulatedHidPort> Find(const std::string& path) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<EmulatedHidPort>> ports_;
    std::vector<std::string> order_;
    int nextPort_ = 0;
};

}  // namespace krm
