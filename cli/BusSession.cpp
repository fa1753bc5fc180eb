#include "cli/BusSession.h"

#include <sstream>

#include "emulator/CModelSettingsParser.h"
#include "emulator/CSettingsValue.h"
#include "platform/Clock.h"

namespace krm {
namespace {

constexpr std::string_view kSpeedupKey = "speedup=";
constexpr uint32_t kMostSpeedup = 1000;

// Takes the tool's own item `speedup=N` out of the emulation settings; the rest is the device's.
bool TakeSpeedup(std::string* settings, std::optional<uint32_t>* speedup, std::string* error) {
    std::istringstream items(*settings);
    std::string rest;
    for (std::string item; std::getline(items, item, ',');) {
        const size_t first = item.find_first_not_of(' ');
        const std::string_view trimmed =
            first == std::string::npos ? std::string_view() : std::string_view(item).substr(first);
        if (!trimmed.starts_with(kSpeedupKey)) {
            rest += (rest.empty() ? "" : ",") + item;
            continue;
        }
        std::string_view value = trimmed.substr(kSpeedupKey.size());
        value = value.substr(0, value.find_last_not_of(' ') + 1);
        *speedup = CSettingsValue::Number(value, kMostSpeedup);
        if (!*speedup || **speedup == 0) {
            *error = "speedup wants a number from 1 to 1000: '" + item + "'";
            return false;
        }
    }
    *settings = rest;
    return true;
}

}  // namespace

BusSession::~BusSession() {
    HidBus::Install(nullptr);
    if (device_) {
        device_->Stop();
    }
    if (previousSpeedup_) {
        Clock::SetSpeedup(*previousSpeedup_);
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
        std::string items = *options.emulate;
        std::optional<uint32_t> speedup;
        ModelSettings settings;
        if (!TakeSpeedup(&items, &speedup, error) ||
            !CModelSettingsParser::Parse(items, &settings, error)) {
            return false;
        }
        if (speedup) {
            previousSpeedup_ = Clock::Speedup();
            Clock::SetSpeedup(*speedup);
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
