#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/HidBus.h"

namespace krm {

// One enumeration of a bus, taken at construction and answered for as long as the snapshot
// lives; opens go to the bus itself. Lets the watcher's three probes of one cycle share a
// single enumeration, which on hidraw reads two sysfs files per present HID interface.
class CBusSnapshot : public HidBus {
  public:
    explicit CBusSnapshot(HidBus& bus);

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

  private:
    HidBus& source;
    std::vector<HidInterfaceInfo> present;
};

}  // namespace krm
