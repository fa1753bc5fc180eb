#pragma once

#include <string>

#include "platform/HidBus.h"

namespace krm {

// The Linux HID bus: /sys/class/hidraw for enumeration (each node's device/uevent and
// device/report_descriptor), /dev/hidrawN for reports.
class HidrawBus : public HidBus {
  public:
    // The roots are parameters so that tests can lay out a fake tree.
    explicit HidrawBus(std::string sysfsRoot = "/sys/class/hidraw", std::string devRoot = "/dev");

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

  private:
    bool ReadNode(unsigned number, HidInterfaceInfo* info) const;

    std::string sysfsRoot_;
    std::string devRoot_;
};

}  // namespace krm
