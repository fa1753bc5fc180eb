/*
 * Climbs sysfs from a hidraw node to the USB device that carries it, and keeps that directory's
 * name and speed. Hubs works from the stored name alone, without reading sysfs again.
 */
#include "preflight/UsbPath.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace krm {
namespace {

constexpr int kLevelsToClimb = 8;  // HID device, interface, USB device, with room to spare
constexpr size_t kLongestSpeed = 8;

// A USB device directory (not an interface, not the HID device): it has a speed and a number
// on its bus.
bool IsUsbDevice(const std::filesystem::path& directory) {
    std::error_code error;
    return std::filesystem::is_regular_file(directory / "speed", error) &&
           std::filesystem::is_regular_file(directory / "devnum", error);
}

std::string ReadSpeed(const std::filesystem::path& directory) {
    std::ifstream in(directory / "speed");
    std::string speed;
    std::getline(in, speed);
    // Text that is too long or not a number gives an empty speed, the same result as a file that
    // cannot be read.
    if (speed.size() > kLongestSpeed ||
        speed.find_first_not_of("0123456789.") != std::string::npos) {
        return {};
    }
    return speed;
}

}  // namespace

std::optional<UsbPath> UsbPath::Of(const std::filesystem::path& sysRoot,
                                   const std::string& nodeName) {
    std::error_code error;
    // The links must be resolved first: parent_path works on the text of a path, and would
    // otherwise climb through /class instead of the device tree.
    std::filesystem::path directory =
        std::filesystem::canonical(sysRoot / "class" / "hidraw" / nodeName / "device", error);
    if (error) {
        return std::nullopt;
    }
    for (int level = 0; level < kLevelsToClimb && directory.has_relative_path(); ++level) {
        if (IsUsbDevice(directory)) {
            UsbPath path;
            path.deviceName_ = directory.filename().string();
            path.speed_ = ReadSpeed(directory);
            return path;
        }
        directory = directory.parent_path();
    }
    return std::nullopt;
}

int UsbPath::Hubs() const {
    // "1-1.4.2" has two dots after the dash, so two hubs; a name without a dash, such as "usb1",
    // gives 0.
    const size_t dash = deviceName_.find('-');
    if (dash == std::string::npos) {
        return 0;
    }
    return static_cast<int>(
        std::count(deviceName_.begin() + static_cast<long>(dash), deviceName_.end(), '.'));
}

}  // namespace krm
