#pragma once

#include <memory>

#include "device/CDeviceChannel.h"
#include "fuzz/device/ReplayDevice.h"

namespace krm::fuzz {

// One channel linked to a fresh ReplayDevice on a bus installed for the process.
class ReplayLink {
  public:
    ReplayLink();
    ~ReplayLink();

    ReplayLink(const ReplayLink&) = delete;
    ReplayLink& operator=(const ReplayLink&) = delete;

    ReplayDevice& Device() { return *device_; }
    // Opens the channel on the device; false when it could not be opened.
    bool Open();
    CDeviceChannel& Channel() { return *channel_; }

  private:
    std::shared_ptr<ReplayDevice> device_;
    std::unique_ptr<CDeviceChannel> channel_;
};

}  // namespace krm::fuzz
