#pragma once

#include <atomic>

namespace krm {

// Whether the device is on the bus, and in which mode, as its product identifier shows it.
using DeviceMode = int;

inline constexpr DeviceMode kModeUnknown = -1;  // nothing reported since the watcher (re)started
inline constexpr DeviceMode kModeNoDevice = 0;
inline constexpr DeviceMode kModeNormal = 1;  // product 0x4021 or 0x4026
inline constexpr DeviceMode kModeUpdate = 2;  // product 0x4022

// The mode last reported by the device watcher, for the whole process. Written by the watcher
// alone (its owner re-arms it through the watcher); the dialog and the update sequence poll it.
extern std::atomic<DeviceMode> lastMode;

}  // namespace krm
