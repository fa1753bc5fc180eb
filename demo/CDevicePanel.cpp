/*
 * Gives the emulated device a control panel: it plugs and unplugs the device, sets its versions,
 * arms faults and changes the clock's speed. The model is reached only inside WithModel calls on
 * the adapter. A timer calls Refresh, which copies the model's state into the controls, and
 * plugging or unplugging refreshes at once without waiting for it. A version field that is focused
 * or edited is left out of that copying until its edit is applied.
 */
#include "demo/CDevicePanel.h"

#include <cstdio>

#include "emulator/CModelSettingsParser.h"
#include "framework/WindowsConstants.h"
#include "platform/Clock.h"

namespace krm {
namespace {

constexpr uint32_t kRefreshMs = 200;

std::string ModeText(const CDeviceModel& model) {
    if (!model.IsOnBus()) {
        return "Off the bus";
    }
    const bool update = model.Mode() == ModelMode::Update;
    char product[8];
    // Padded to four hex digits, so 0x2a shows as 002a; snprintf cuts the text at seven characters
    // to fit the buffer.
    std::snprintf(product, sizeof(product), "%04x", static_cast<unsigned>(model.ProductId()));
    return std::string(update ? "Update" : "Normal") + " mode, product 0x" + product;
}

}  // namespace

CDevicePanel::CDevicePanel(CBusDeviceAdapter& device) : CDialog(kTemplateId), device_(device) {
    // A tool beside the updater: Alt+S and Esc stay with the updater.
    ShowWithoutActivating(true);
}

bool CDevicePanel::OnInitDialog() {
    LimitDlgItemText(kUamcEdit, kVersionLength);
    LimitDlgItemText(kFwupEdit, kVersionLength);
    TieDlgItemToLabel(kUamcEdit, kUamcLabel);
    TieDlgItemToLabel(kFwupEdit, kFwupLabel);
    for (const FaultChoice& choice : kFaults) {
        AddComboItem(kFaultList, choice.label);
    }
    SetComboSelection(kFaultList, 0);
    // The list takes the caption of its group as its accessible name, so a screen reader has
    // something to announce.
    SetDlgItemAccessibleName(kFaultList, GetDlgItemText(kFaultGroup));
    // The buttons start from the speed the clock already has, which may have been set before the
    // panel was made.
    CheckRadioButton(Clock::Speedup() > 1 ? kFastButton : kRealTimeButton, true);
    OnCommand(kPlugButton, [this] { Plug(); });
    OnCommand(kUnplugButton, [this] { Unplug(); });
    OnCommand(kSetVersionsButton, [this] { ApplyVersions(); });
    OnCommand(kFaultList, [this] { ArmFault(GetComboSelection(kFaultList)); });
    OnCommand(kRealTimeButton, [this] { SetFast(false); });
    OnCommand(kFastButton, [this] { SetFast(true); });
    // The model also changes without the panel, as when an update writes new versions, so its
    // state is polled.
    SetTimer(kRefreshTimer, kRefreshMs);
    Refresh();
    // No control takes the keyboard focus as the panel is made: it stands beside the updater.
    return false;
}

// The close box puts the panel away; the updater goes on.
void CDevicePanel::OnSysCommand(uint32_t command) {
    if (command == SC_CLOSE) {
        ShowWindow(false);
    }
}

void CDevicePanel::OnTimer(uint32_t id) {
    if (id == kRefreshTimer) {
        Refresh();
    }
}

void CDevicePanel::Plug() {
    const ModelMode mode =
        IsDlgButtonChecked(kUpdateModeBox) ? ModelMode::Update : ModelMode::Normal;
    device_.WithModel([mode](CDeviceModel& model) {
        // The mode is set only while the device is off the bus, and before Plug, so the device
        // appears in the chosen mode and one already connected is not switched.
        if (!model.IsOnBus()) {
            model.SetMode(mode);
        }
        return 0;
    });
    device_.Plug();
    Refresh();
}

void CDevicePanel::Unplug() {
    device_.Unplug();
    Refresh();
}

void CDevicePanel::ApplyVersions() {
    const std::string uamc = GetDlgItemText(kUamcEdit);
    const std::string fwup = GetDlgItemText(kFwupEdit);
    device_.WithModel([&](CDeviceModel& model) {
        model.SetVersion(kKindUamc, uamc);
        model.SetVersion(kKindFwup, fwup);
        return 0;
    });
    // With the edit marks cleared, ShowVersion lets the fields follow the device again.
    SetDlgItemModified(kUamcEdit, false);
    SetDlgItemModified(kFwupEdit, false);
}

void CDevicePanel::ArmFault(int index) {
    // A negative index, as from a list with no selection, is ignored, as is one past the table.
    if (index < 0 || static_cast<size_t>(index) >= kFaults.size()) {
        return;
    }
    ModelSettings parsed;
    if (!CModelSettingsParser::Parse(kFaults[static_cast<size_t>(index)].settings, &parsed)) {
        return;
    }
    device_.WithModel([&parsed](CDeviceModel& model) {
        // Only the faults are taken from the parsed settings; mode and versions stay as they are.
        // Settings that do not parse leave the model's earlier faults in place.
        model.SetFaults(parsed.faults);
        return 0;
    });
    SetComboSelection(kFaultList, index);
}

void CDevicePanel::SetFast(bool fast) {
    // A speedup of 1 is real time.
    Clock::SetSpeedup(fast ? kFastSpeedup : 1);
    CheckRadioButton(fast ? kFastButton : kRealTimeButton, true);
}

std::string CDevicePanel::StateText() const {
    // The mode and both versions are read in a single WithModel call and returned as one text.
    return device_.WithModel([](CDeviceModel& model) {
        return ModeText(model) + "\nUAMC " + model.Version(kKindUamc) + ", FWUP " +
               model.Version(kKindFwup);
    });
}

// The version fields follow the device (an update changes them) until someone edits one: an
// edit stays, focused or not, until "Set versions" takes it.
void CDevicePanel::ShowVersion(int id, size_t kind) {
    if (GetFocusedDlgItem() == id || IsDlgItemModified(id)) {
        return;
    }
    const std::string version =
        device_.WithModel([kind](CDeviceModel& model) { return model.Version(kind); });
    // Written only on a difference, so the timer does not reset an unchanged field every 200 ms.
    if (GetDlgItemText(id) != version) {
        SetDlgItemText(id, version);
    }
}

void CDevicePanel::Refresh() {
    const std::string state = StateText();
    if (GetDlgItemText(kStateText) != state) {
        SetDlgItemText(kStateText, state);
    }
    ShowVersion(kUamcEdit, kKindUamc);
    ShowVersion(kFwupEdit, kKindFwup);
    const bool onBus = device_.WithModel([](CDeviceModel& model) { return model.IsOnBus(); });
    // Plugging and the choice of mode are offered only off the bus, unplugging only on it, which
    // matches the condition in Plug.
    EnableDlgItem(kPlugButton, !onBus);
    EnableDlgItem(kUnplugButton, onBus);
    EnableDlgItem(kUpdateModeBox, !onBus);
}

}  // namespace krm
