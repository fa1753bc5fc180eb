/*
 * Stands between the product and an in-process bus that carries one emulated device. Once
 * installed, the rig receives the product's Enumerate and Open calls, passes them to the inner bus
 * and wraps each connection in a RecordingConnection. That connection calls back into Crossed and
 * Writing, which fill the two logs under one mutex, since reports cross on more than one thread.
 * The same path lets a test refuse opens in update mode or speed up the clock at a write.
 */
#include "tests/support/EmulatedDeviceRig.h"

#include <gtest/gtest.h>

#include "device/DeviceIdentity.h"
#include "emulator/CModelSettingsParser.h"
#include "platform/Clock.h"
#include "tests/support/RecordingConnection.h"

namespace krm::test {
namespace {

// The first report of a request (type 0x80) of the kind that writes (0): identifier, type, kind.
bool StartsAWriteRequest(const uint8_t* report, size_t length) {
    // The length is tested first, as shorter reports have no third byte to read.
    return length > 2 && report[1] == 0x80 && report[2] == 0x00;
}

}  // namespace

// With settings that cannot be read the rig stays uninstalled and has no device, so Device() must
// not be called; Configured() tells.
EmulatedDeviceRig::EmulatedDeviceRig(const std::string& settings) {
    if (Plug(settings)) {
        Install();
    }
}

EmulatedDeviceRig::~EmulatedDeviceRig() {
    // The rig leaves the system first, so that nobody can open a connection through it while the
    // device stops. Bus and clock are reset only if this rig changed them.
    if (installed_) {
        HidBus::Install(nullptr);
    }
    if (device_) {
        device_->Stop();
    }
    if (spedUp_) {
        Clock::SetSpeedup(1);
    }
}

void EmulatedDeviceRig::Install() {
    HidBus::Install(this);
    installed_ = true;
}

bool EmulatedDeviceRig::Plug(const std::string& settings) {
    // With a device already there the settings are ignored: the same device comes back with the
    // configuration it was made with.
    if (device_) {
        device_->Plug();
        return true;
    }
    ModelSettings model;
    std::string error;
    if (!CModelSettingsParser::Parse(settings, &model, &error)) {
        ADD_FAILURE() << "settings \"" << settings << "\": " << error;
        return false;
    }
    device_ = CBusDeviceAdapter::Create(bus_, model);
    device_->Start();
    return true;
}

void EmulatedDeviceRig::SpeedUp(uint32_t speedup) {
    Clock::SetSpeedup(speedup);
    spedUp_ = true;
}

void EmulatedDeviceRig::SpeedUpAtNextWrite(uint32_t speedup) {
    // Noted now and not at the write, so the destructor resets the clock whichever thread makes
    // the change.
    spedUp_ = true;
    speedupAtWrite_ = speedup;
}

TraceLog EmulatedDeviceRig::Trace() const {
    // The copy is made under the lock, so a test can read it while reports go on crossing.
    std::lock_guard<std::mutex> guard(mutex_);
    return trace_;
}

TraceLog EmulatedDeviceRig::Written() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return written_;
}

std::vector<TracedMessage> EmulatedDeviceRig::RequestsOf(uint16_t opcode) const {
    std::vector<TracedMessage> matching;
    for (TracedMessage& request : Written().Requests()) {
        if (request.Opcode() == opcode) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

void EmulatedDeviceRig::ClearTrace() {
    std::lock_guard<std::mutex> guard(mutex_);
    trace_ = TraceLog();
    written_ = TraceLog();
}

void EmulatedDeviceRig::RefuseUpdateModeOpens(int count) {
    // Each refused open takes one off: after 2, two opens fail and the third goes through. kAlways
    // is negative and is never counted down.
    updateModeOpensToRefuse_ = count;
}

int EmulatedDeviceRig::OpenLinks() const {
    return device_ ? bus_.OpenConnections(device_->Path()) : 0;
}

std::vector<HidInterfaceInfo> EmulatedDeviceRig::Enumerate() {
    // Counts only calls through the rig; RefusesOpen asks the inner bus directly and leaves the
    // number alone.
    ++enumerations_;
    return bus_.Enumerate();
}

std::unique_ptr<HidConnection> EmulatedDeviceRig::Open(const std::string& path) {
    if (RefusesOpen(path)) {
        return nullptr;
    }
    std::unique_ptr<HidConnection> connection = bus_.Open(path);
    if (!connection) {
        return nullptr;
    }
    // Reports cross on the receive thread and on the sender's thread.
    return std::make_unique<RecordingConnection>(
        std::move(connection),
        [this](char direction, const uint8_t* report, size_t length) {
            Crossed(direction, report, length);
        },
        [this](const uint8_t* report, size_t length) { Writing(report, length); });
}

bool EmulatedDeviceRig::RefusesOpen(const std::string& path) {
    if (updateModeOpensToRefuse_.load() == 0) {
        return false;
    }
    for (const HidInterfaceInfo& info : bus_.Enumerate()) {
        // Only an open of the device in update mode uses up the count; opens in normal mode pass
        // and leave it as it is.
        if (info.path == path && info.productId == kProductUpdate) {
            if (updateModeOpensToRefuse_.load() > 0) {
                --updateModeOpensToRefuse_;
            }
            return true;
        }
    }
    return false;
}

void EmulatedDeviceRig::Crossed(char direction, const uint8_t* report, size_t length) {
    // Read before the lock is taken, so waiting for the other thread does not shift the time kept.
    const uint32_t tick = Clock::TickCount();
    std::lock_guard<std::mutex> guard(mutex_);
    trace_.Add(direction, report, length, tick);
}

void EmulatedDeviceRig::Writing(const uint8_t* report, size_t length) {
    if (StartsAWriteRequest(report, length)) {
        // The exchange clears the request as it reads it, so one call of SpeedUpAtNextWrite
        // changes the clock once, even if two threads write together. A value of 0 means that
        // nothing is waiting.
        if (const uint32_t speedup = speedupAtWrite_.exchange(0); speedup != 0) {
            Clock::SetSpeedup(speedup);
        }
    }
    const uint32_t tick = Clock::TickCount();
    std::lock_guard<std::mutex> guard(mutex_);
    written_.Add('>', report, length, tick);
}

}  // namespace krm::test
