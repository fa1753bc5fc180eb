#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "emulator/ModelFaultSettings.h"
#include "emulator/ModelProtocol.h"
#include "firmware/ComponentKind.h"

namespace krm {

enum class ModelMode { Normal, Update };

// Durations, in clock milliseconds, that the model announces rather than waits for.
struct ModelTiming {
    uint32_t reportMs = 0;      // per report: 1 models full-speed USB, 0 as fast as possible
    uint32_t restartMs = 1000;  // from leaving the bus to coming back
    std::array<uint32_t, kComponentKinds> finishMs = {500, 3000, 1000, 2000, 500};  // by kind
    uint32_t stepMs = 500;         // from a sub-file step's answer to its completion notice
    uint32_t rampUnplugMs = 2000;  // from coming back in update mode to the ramp unplug fault
};

// What this host's permissions let its user open: both of the device's identities, neither, or
// the normal one only (a udev rule that misses the update mode). Only the in-process bus models it.
enum class ModelHostAccess { Granted, Denied, NormalModeOnly };

struct ModelSettings {
    ModelMode mode = ModelMode::Normal;
    uint16_t normalProductId = kModelProductNormal;
    // Version texts by component kind, at most 16 characters each.
    std::array<std::string, kComponentKinds> versions = {"3.12", "3.12", "3.12", "3.12", "12"};
    bool versionsInUpdateMode = false;  // the loader knows no versions unless this is set
    ModelTiming timing;
    ModelFaultSettings faults;
    ModelHostAccess hostAccess = ModelHostAccess::Granted;
    // The port the device is plugged into on the in-process bus, by name, so that programs apart
    // agree on its update lock; empty: a port of this process's own. Only that bus models it.
    std::string busPort;
    // The serial number the device shows on the in-process bus; empty: none.
    std::string serialNumber;
    // A report file (docs/report.md) whose recorded device answers in the model's place.
    std::string replayFile;
};

}  // namespace krm
