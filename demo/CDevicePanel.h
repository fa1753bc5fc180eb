#pragma once

#include <QWidget>
#include <array>

#include "emulator/bus/CBusDeviceAdapter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace krm {

// The "Emulated device" panel of the demo: plug and unplug the emulated KRM-2468, choose the mode
// it comes in with, set its versions, arm a fault for the next update, and run the clock in real
// time or ten times faster.
class CDevicePanel : public QWidget {
  public:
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

    explicit CDevicePanel(CBusDeviceAdapter& device, QWidget* parent = nullptr);

    void Plug();
    void Unplug();
    void ApplyVersions();
    void ArmFault(int index);
    void SetFast(bool fast);
    // What the panel shows of the device now.
    QString StateText() const;

  private:
    void Build();
    void Refresh();
    void ShowVersion(QLineEdit* field, size_t kind);

    CBusDeviceAdapter& device_;
    QLabel* state_ = nullptr;
    QLineEdit* uamc_ = nullptr;
    QLineEdit* fwup_ = nullptr;
    QCheckBox* updateMode_ = nullptr;
    QComboBox* fault_ = nullptr;
    QPushButton* plug_ = nullptr;
    QPushButton* unplug_ = nullptr;
    QTimer* refresh_ = nullptr;
};

}  // namespace krm
