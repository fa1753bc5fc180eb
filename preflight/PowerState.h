#pragma once

#include <filesystem>

namespace krm {

// Whether the computer runs on its battery, and how much charge is left, from sysfs's
// power_supply class.
class PowerState {
  public:
    static PowerState Read(const std::filesystem::path& powerSupplyRoot);

    bool HasBattery() const { return capacity_ >= 0; }
    // A battery discharges, or the mains adapters are all off line.
    bool OnBattery() const { return discharging_ || (mainsSeen_ && !mainsOnline_); }
    // Percent left in the emptiest battery; -1 without a battery.
    int Capacity() const { return capacity_; }

  private:
    void ReadSupply(const std::filesystem::path& supply);

    int capacity_ = -1;
    bool discharging_ = false;
    bool mainsSeen_ = false;
    bool mainsOnline_ = false;
};

}  // namespace krm
