#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace krm {

// The way from a hidraw node to the computer, from sysfs: the USB device the node belongs to,
// its speed, and the hubs between it and the host controller.
class UsbPath {
  public:
    // Follows /<sysRoot>/class/hidraw/<nodeName>/device up to the USB device; nothing when the
    // node or its USB device is not there.
    static std::optional<UsbPath> Of(const std::filesystem::path& sysRoot,
                                     const std::string& nodeName);

    const std::string& DeviceName() const { return deviceName_; }  // "1-1.4.2"
    const std::string& Speed() const { return speed_; }            // Mb/s as sysfs writes it: "12"
    // Hubs between the device and the root hub: the dots in the port part of its name.
    int Hubs() const;

  private:
    std::string deviceName_;
    std::string speed_;
};

}  // namespace krm
