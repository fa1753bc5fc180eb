/*
 * Puts an emulated device on an in-process bus and stands in front of that bus, so connections
 * opened through HidBus come back wrapped in a recorder. Settings that don't parse leave device_
 * null and nothing installed, which Configured() reports. The recorder's callback captures the
 * rig, so connections must not outlive it.
 */
#include "tests/integration/EmulatedDeviceRig.h"

#include "emulator/CModelSettingsParser.h"
#include "platform/TracingHidBus.h"
#include "tests/integration/RecordingConnection.h"

namespace krm::test {

EmulatedDeviceRig::EmulatedDeviceRig(const std::string& settings) {
    ModelSettings model;
    if (!CModelSettingsParser::Parse(settings, &model)) {
        return;
    }
    device_ = CBusDeviceAdapter::Create(bus_, model);
    HidBus::Install(this);
    device_->Start();
}

EmulatedDeviceRig::~EmulatedDeviceRig() {
    // Uninstalled before the device stops, so no new lookup reaches a rig being torn down.
    HidBus::Install(nullptr);
    if (device_) {
        device_->Stop();
    }
}

TraceLog EmulatedDeviceRig::Trace() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return trace_;
}

std::vector<HidInterfaceInfo> EmulatedDeviceRig::Enumerate() {
    return bus_.Enumerate();
}

std::unique_ptr<HidConnection> EmulatedDeviceRig::Open(const std::string& path) {
    std::unique_ptr<HidConnection> connection = bus_.Open(path);
    if (!connection) {
        return nullptr;
    }
    // Reports cross on the receive thread and on the sender's thread.
    return std::make_unique<RecordingConnection>(
        std::move(connection), [this](char direction, const uint8_t* report, size_t length) {
            // Formatted before locking, so the two threads contend only for the append.
            const std::string line = TracingHidBus::FormatLine(direction, report, length);
            std::lock_guard<std::mutex> guard(mutex_);
            trace_.Add(line);
        });
}

}  // namespace krm::test
