#pragma once

#include <array>
#include <optional>
#include <string>

#include "device/CDeviceCommApp.h"
#include "firmware/ComponentKind.h"
#include "workers/DeviceMode.h"

namespace krm {

class CUpdateLock;

// The owner's side of the command link: follows the watcher's mode reports by opening the link
// (and setting linkReady) in modes 1 and 2 and closing it on 0, and reads the device's component
// versions. The window and krm2468-tool play this role through it.
class CLinkOwner {
  public:
    using Versions = std::array<std::optional<std::wstring>, kComponentKinds>;

    // Command 11 selector of each component kind, in slot order.
    static constexpr std::array<uint8_t, kComponentKinds> kVersionSelectors = {0, 33, 32, 34, 1};

    explicit CLinkOwner(CDeviceCommApp& comm) : comm_(comm) {}

    // True when a link is open afterwards in the reported mode. A device that another program
    // is updating (it holds the device's update lock) is not opened: the link is closed instead.
    bool OnModeReported(DeviceMode mode);

    // Clears linkReady, then closes the link.
    void Close();

    // After a link-lost notice: closes the link if it is still the dead one. True when it was
    // closed; its owner then has the watcher report the device afresh (a device back at the same
    // path between two probes shows no change).
    bool OnLinkLost();

    // The display text of each component's version as the device reports it; empty where
    // command 11 failed. Each read is one exclusive step on the shared command block, under the
    // device's lock for exchange. Once another program holds the device's update lock, no
    // further command is sent.
    Versions ReadVersions();
    // Takes the lock for one exchange with the device last reported (CUpdateLock). False, and
    // Busy(), when another program is updating it; a lock that cannot be had stops nothing.
    bool TakeForExchange(CUpdateLock& exchange);
    // Every version over any command interface, for the update thread, which shares the link
    // without owning it and holds the lock itself.
    static Versions ReadVersionsOf(CDeviceCommApp& comm);

    // The last mode report or version read kept off the device: another program is updating it.
    bool Busy() const { return busy_; }
    // The place on the bus of the device last reported present, also once it has left.
    const std::string& Place() const { return place_; }

  private:
    static std::optional<std::wstring> ReadVersion(CDeviceCommApp& comm, size_t kind);
    bool LockedElsewhere();

    CDeviceCommApp& comm_;
    std::string place_;  // of the device the link was last opened on, from the bus's listing
    bool busy_ = false;
};

}  // namespace krm
