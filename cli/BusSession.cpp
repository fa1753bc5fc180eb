/*
 * Puts a tracing wrapper around either the bus already active or a freshly made emulated one, and
 * installs it as the active bus. For emulation, Open first strips the speedup, parses the
 * remaining settings, creates the device or the replay, sets the clock and starts what it created.
 * Reports then pass through the wrapper into the recorder and, with tracing on, also to the given
 * stream, which must outlive the session. The destructor uninstalls the bus, stops the devices and
 * restores the clock.
 */
#include "cli/BusSession.h"

#include <sstream>

#include "cli/ReportTraceReader.h"
#include "emulator/CModelSettingsParser.h"
#include "emulator/CSettingsValue.h"
#include "platform/Clock.h"
#include "preflight/Preflight.h"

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
            // Other items go back unchanged, spaces included: `a=1, speedup=20,b=2` leaves
            // `a=1,b=2` and a speedup of 20.
            rest += (rest.empty() ? "" : ",") + item;
            continue;
        }
        std::string_view value = trimmed.substr(kSpeedupKey.size());
        // For an all-blank value find_last_not_of returns npos, and npos + 1 wraps to 0, which
        // leaves an empty view.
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
    // The bus is uninstalled first so that HidBus::Active() no longer hands out the wrapper while
    // the members behind it are stopped and destroyed.
    HidBus::Install(nullptr);
    if (device_) {
        device_->Stop();
    }
    if (replay_) {
        replay_->Stop();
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
        if (!OpenEmulated(*options.emulate, traceOut, error)) {
            return false;
        }
        bus = emulatedBus_.get();
    }
    // Reports cross on the receive thread and the sender's thread at once.
    tracingBus_ = std::make_unique<TracingHidBus>(
        *bus, [this, &traceOut, trace = options.trace](const std::string& line) {
            recorder_.Record(line);
            if (trace) {
                Say(traceOut, line);
            }
        });
    HidBus::Install(tracingBus_.get());
    return true;
}

bool BusSession::OpenEmulated(const std::string& emulate, std::ostream& err, std::string* error) {
    std::string items = emulate;
    std::optional<uint32_t> speedup;
    ModelSettings settings;
    if (!TakeSpeedup(&items, &speedup, error) ||
        !CModelSettingsParser::Parse(items, &settings, error)) {
        return false;
    }
    emulatedBus_ = std::make_unique<EmulatedHidBus>();
    if (!settings.replayFile.empty()) {
        if (!StartReplay(settings.replayFile, err, error)) {
            return false;
        }
    } else {
        device_ = CBusDeviceAdapter::Create(*emulatedBus_, settings);
    }
    // The clock changes before either Start, so the device's first delay already runs at the new
    // speed; the old speed is kept for the destructor.
    if (speedup) {
        previousSpeedup_ = Clock::Speedup();
        Clock::SetSpeedup(*speedup);
    }
    if (device_) {
        device_->Start();
    }
    if (replay_) {
        replay_->Start();
    }
    return true;
}

// Loads the trace and builds the replay but leaves starting it to OpenEmulated; `reason` carries
// the message of whichever step failed, reading or loading.
bool BusSession::StartReplay(const std::string& file, std::ostream& err, std::string* error) {
    std::string reason;
    const auto lines = ReportTraceReader::Read(file, &reason);
    std::optional<CReplayScript> script;
    if (lines) {
        script = CReplayScript::Load(*lines, &reason);
    }
    if (!script) {
        *error = "replay: " + reason;
        return false;
    }
    replay_ = std::make_shared<CReplayDevice>(
        *emulatedBus_, std::move(*script), [this, &err](const std::string& difference) {
            Say(err, "krm2468-tool: replay stopped: " + difference);
        });
    return true;
}

void BusSession::Say(std::ostream& out, const std::string& line) {
    // Trace lines and the replay's stop message share this lock, so lines from two threads cannot
    // mix.
    std::lock_guard<std::mutex> guard(traceMutex_);
    out << line << '\n';
}

std::vector<PreflightCheck> BusSession::RunPreflight() const {
    HidBus& bus = HidBus::Active();
    // A replay leaves EmulatedDevice() null, so the target search is told false for it, as on the
    // system's bus.
    const PreflightTarget target = PreflightTarget::Find(bus, EmulatedDevice() != nullptr);
    return Preflight(PreflightSetup::System(), target, bus).Run();
}

}  // namespace krm
