// updater_probe startup|update|idle-present|idle-absent: krm2468-updater's own start (the same
// steps as its main), watched from inside by the benchmark's probes, which report on descriptor 3.
//   startup       on the system's HID bus, until the licence window is shown;
//   update        on the in-process bus with an out-of-date emulated KRM-2468, the licence
//                 accepted and Start clicked, until the update's result is shown;
//   idle-present  the main window ready with the emulated device on the bus, then 10 s idle;
//   idle-absent   the same with no device.
#include <QApplication>
#include <QDialog>
#include <chrono>
#include <memory>
#include <string>

#include "app/CUpdaterApp.h"
#include "bench/app/ProbeChannel.h"
#include "bench/app/ReadySignal.h"
#include "bench/app/WindowDriver.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"
#include "ui/CMainDlg.h"
#include "ui/TextIds.h"

namespace {

using krm::CMainDlg;
using krm::bench::ProbeChannel;
using krm::bench::WindowDriver;

constexpr std::chrono::milliseconds kIdleSpan{10000};
// The update's pauses are run fast: its memory does not depend on them.
constexpr uint32_t kUpdateSpeedup = 10;

enum class Mode { kStartup, kUpdate, kIdlePresent, kIdleAbsent, kUnknown };

Mode ModeOf(const std::string& name) {
    if (name == "startup") {
        return Mode::kStartup;
    }
    if (name == "update") {
        return Mode::kUpdate;
    }
    if (name == "idle-present") {
        return Mode::kIdlePresent;
    }
    return name == "idle-absent" ? Mode::kIdleAbsent : Mode::kUnknown;
}

std::shared_ptr<krm::CBusDeviceAdapter> PlugOutOfDateDevice(krm::EmulatedHidBus& bus) {
    krm::ModelSettings settings;
    settings.versions[krm::kKindUamc] = "3.12";
    settings.versions[krm::kKindFwup] = "3.12";
    auto device = krm::CBusDeviceAdapter::Create(bus, settings);
    device->Start();
    return device;
}

// What the probe does each time the main window has settled.
WindowDriver::Settled DriverFor(Mode mode) {
    if (mode == Mode::kUpdate) {
        return [started = false](CMainDlg& window) mutable {
            if (!started && window.State() == CMainDlg::Ready &&
                window.StatusId() == krm::TextIds::kDeviceFound) {
                started = true;
                WindowDriver::ClickStart(window);
            } else if (window.State() == CMainDlg::Finished) {
                ProbeChannel::Send("updated " + std::to_string(window.StatusId()));
                std::_Exit(window.StatusId() == krm::TextIds::kUpdated ? 0 : 1);
            }
        };
    }
    const int awaited =
        mode == Mode::kIdlePresent ? krm::TextIds::kDeviceFound : krm::TextIds::kNoDevice;
    return [awaited, measuring = false](CMainDlg& window) mutable {
        if (!measuring && window.State() == CMainDlg::Ready && window.StatusId() == awaited) {
            measuring = true;
            ProbeChannel::Send("ready");
            ProbeChannel::MeasureIdleThenExit(kIdleSpan);
        }
    };
}

int RunOnEmulatedBus(Mode mode) {
    krm::EmulatedHidBus bus;
    const auto device = mode == Mode::kIdleAbsent ? nullptr : PlugOutOfDateDevice(bus);
    krm::HidBus::Install(&bus);
    if (mode == Mode::kUpdate) {
        krm::Clock::SetSpeedup(kUpdateSpeedup);
    }
    krm::bench::ReadySignal licence([](QDialog* dialog) { WindowDriver::AcceptLicence(dialog); });
    WindowDriver driver(DriverFor(mode));
    krm::CUpdaterApp updater;
    const int exitCode = updater.Run();
    krm::HidBus::Install(nullptr);
    if (device) {
        device->Stop();
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const Mode mode = argc == 2 ? ModeOf(argv[1]) : Mode::kUnknown;
    if (mode == Mode::kUnknown) {
        return 1;
    }
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.krm2468.FwUpdater"));
    if (mode != Mode::kStartup) {
        return RunOnEmulatedBus(mode);
    }
    krm::bench::ReadySignal ready([](QDialog*) { ProbeChannel::ReadyThenExit(); });
    krm::CUpdaterApp updater;
    return updater.Run();
}
