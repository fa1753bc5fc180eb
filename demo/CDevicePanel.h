#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "emulator/bus/CBusDeviceAdapter.h"
#include "framework/CDialog.h"

namespace krm {

// The "Emulated device" panel of the demo: plug and unplug the emulated KRM-2468, choose the mode
// it comes in with, set its versions, arm a fault for the next update, and run the clock in real
// time or ten times faster. A modeless window beside the updater's; Enter and Esc do nothing in
// it, and its close box hides it.
class CDevicePanel : public CDialog {
  public:
    static constexpr int kTemplateId = 300;
    static constexpr int kStateText = 3000;
    static constexpr int kPlugButton = 3001;
    static constexpr int kUnplugButton = 3002;
    static constexpr int kUpdateModeBox = 3003;
    static constexpr int kUamcEdit = 3004;
    static constexpr int kFwupEdit = 3005;
    static constexpr int kSetVersionsButton = 3006;
    static constexpr int kFaultList = 3007;
    static constexpr int kRealTimeButton = 3008;
    static constexpr int kFastButton = 3009;
    static constexpr int kUamcLabel = 3010;
    static constexpr int kFwupLabel = 3011;
    static constexpr int kFaultGroup = 3022;

    // The faults the panel offers, as emulator settings.
    struct FaultChoice {
        const char* label;
        const char* settings;
    };
    static constexpr std::array<FaultChoice, 7> kFaults = {{
        {"No fault", ""},
        {"Unplugged at block 5", "unplug=block:5"},
        {"Last block refused", "last-block-result=3"},
        {"Unplugged while finishing", "unplug=finish"},
        {"Never returns after the restart", "unplug=restart"},
        {"Comes back in normal mode", "no-update-mode=1"},
        {"Restart request not answered", "drop=0x0001"},
    }};
    static constexpr uint32_t kFastSpeedup = 10;

    explicit CDevicePanel(CBusDeviceAdapter& device);

    void Plug();
    void Unplug();
    void ApplyVersions();
    // Arms fault `index` of kFaults and shows it chosen.
    void ArmFault(int index);
    // Runs the clock ten times faster or in real time, and shows which.
    void SetFast(bool fast);
    // What the panel shows of the device now.
    std::string StateText() const;

  protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSysCommand(uint32_t command) override;
    void OnTimer(uint32_t id) override;

  private:
    static constexpr uint32_t kRefreshTimer = 1;
    static constexpr int kVersionLength = 4;

    void Refresh();
    void ShowVersion(int id, size_t kind);

    CBusDeviceAdapter& device_;
};

}  // namespace krm
