#include "cli/BusSession.h"

#include "emulator/CModelSettingsParser.h"

namespace krm {

BusSession::~BusSession() {
    HidBus::Install(nullptr);
    if (device_) {
        device_->Stop();
    }
}

int BusSession::OpenFor(ToolContext& context) {
    std::string error;
    if (!Open(context.options, context.err, &error)) {
        return UsageError(context, "--emulate: " + error);
    }
    return kExitOk;
}

bool BusSession::Open(const ToolOptions& options, std::ostream& traceOut, std::string* error) {
    HidBus* bus = &HidBus::Active();
    if (options.emulate) {
        ModelSettings settings;
        if (!CModelSettingsParser::Parse(*options.emulate, &settings, error)) {
            return false;
        }
        emulatedBus_ = std::make_unique<EmulatedHidBus>();
        device_ = CBusDeviceAdapter::Create(*emulatedBus_, settings);
        device_->Start();
        bus = emulatedBus_.get();
    }
    if (options.trace) {
        // Reports cross on the receive thread and the sender's thread at once.
        tracingBus_ =
            std::make_unique<TracingHidBus>(*bus, [this, &traceOut](const std::string& line) {
                std::lock_guard<std::mutex> guard(traceMutex_);
                traceOut << line << '\n';
            });
        bus = tracingBus_.get();
    }
    HidBus::Install(bus);
    return true;
}

}  // namespace krm
