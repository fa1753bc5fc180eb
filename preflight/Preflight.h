#pragma once

#include <vector>

#include "platform/HidBus.h"
#include "preflight/PreflightCheck.h"
#include "preflight/PreflightSetup.h"
#include "preflight/PreflightTarget.h"

namespace krm {

// The checks made before a device is switched into update mode: what commonly stops a firmware
// update on this system, found while the device still runs its old firmware.
class Preflight {
  public:
    static constexpr char kAccessNormal[] = "access-normal";
    static constexpr char kAccessUpdate[] = "access-update";
    static constexpr char kHolders[] = "holders";
    static constexpr char kUsbPath[] = "usb-path";
    static constexpr char kUpdateLock[] = "update-lock";
    static constexpr char kPower[] = "power";

    // Below this charge, on battery, an update is not started without a word.
    static constexpr int kLowCapacity = 20;
    // From this many hubs between the device and the computer on, a restart may lose it.
    static constexpr int kManyHubs = 2;

    Preflight(PreflightSetup setup, PreflightTarget target, HidBus& bus);

    // Every check, in the order above.
    std::vector<PreflightCheck> Run() const;

    PreflightCheck AccessNormal() const;
    PreflightCheck AccessUpdate() const;
    PreflightCheck Holders() const;
    PreflightCheck UsbPathCheck() const;
    PreflightCheck UpdateLock() const;
    PreflightCheck Power() const;

    // Whether any check blocks the update.
    static bool AnyBlocking(const std::vector<PreflightCheck>& checks);

  private:
    // The check as unknown when it needs a real, connected node and there is none.
    bool NeedsNode(PreflightCheck* check) const;
    bool MayOpenNode() const;

    PreflightSetup setup_;
    PreflightTarget target_;
    HidBus& bus_;
};

}  // namespace krm
