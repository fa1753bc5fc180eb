#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krm {

// One udev rule line, reduced to what decides whether it hands a hidraw node to a user: its
// match keys and its MODE, GROUP and TAG assignments.
class UdevRule {
  public:
    struct Key {
        std::string name;  // "ATTRS{idVendor}", "SUBSYSTEM", "TAG"
        std::string op;    // "==", "!=", "=", "+=", "-=", ":="
        std::string value;
    };

    // The hidraw node of a USB device, as the rule's match keys see it.
    struct Device {
        std::string vendorHex;   // four lower-case hex digits, as sysfs writes idVendor
        std::string productHex;  // the same for idProduct
        std::string nodeName;    // "hidraw3"
    };

    // A rule from one logical line (continuations joined, comment lines left out); nothing when
    // the line is not a well-formed rule.
    static std::optional<UdevRule> Parse(std::string_view line);

    // Whether every match key it has holds for `device` and at least one ties it to hidraw or to
    // the device's identifiers. Match keys it cannot judge (a serial number, a parent's driver)
    // are taken to hold: a rule that names the vendor and product was written for this device.
    bool Matches(const Device& device) const;

    // How it grants the node to a user in `groups`: "TAG+=\"uaccess\"", "MODE=\"0666\"" or
    // "GROUP=\"plugdev\""; empty when it does not.
    std::string Grant(const std::vector<std::string>& groups) const;

  private:
    bool NamesDeviceOrHidraw() const;
    const Key* Assignment(std::string_view name) const;

    std::vector<Key> matches_;
    std::vector<Key> assignments_;
};

}  // namespace krm
