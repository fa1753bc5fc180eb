// krm2468-emulator: the emulated KRM-2468 behind /dev/uhid, until SIGINT or SIGTERM.

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "emulator/CModelSettingsParser.h"
#include "uhid/CUhidEmulator.h"

namespace {

constexpr char kUsage[] =
    "usage: krm2468-emulator [SETTINGS] [--node=PATH]\n"
    "Shows an emulated KRM-2468 to the kernel through /dev/uhid (needs the uhid module and\n"
    "root), so that every HID program sees it as a USB device. Ctrl+C unplugs it.\n"
    "SETTINGS is the key=value,key=value string of krm2468-tool --emulate=, for example\n"
    "  uamc=3.10,restart-ms=2000,unplug=block:5\n"
    "Reports go one per 1 ms frame each way, as on a full-speed USB interrupt endpoint,\n"
    "unless report-ms says otherwise (report-ms=0: as fast as the host allows).\n";

// Also serves as the emulator's Reporter, so it runs on the model thread as well as on the main
// one. The flush gets each line out at once even when stdout is a pipe or a file, which the C
// library buffers in blocks.
void Say(const std::string& text) {
    std::printf("krm2468-emulator: %s\n", text.c_str());
    std::fflush(stdout);
}

// `error` is the positive errno from OpenNode. Three codes share the module hint, since a node can
// exist with no driver behind it; codes without a hint fall back to strerror.
std::string OpenFailure(int error, const std::string& node) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return node + " does not exist: load the uhid module (sudo modprobe uhid)";
        case EACCES:
        case EPERM:
            return "no permission to open " + node + ": run it as root (sudo krm2468-emulator)";
        default:
            return "cannot open " + node + ": " + std::strerror(error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string node = "/dev/uhid";
    krm::ModelSettings settings;
    // Set before the arguments are parsed into the same object, so that a report-ms among them
    // replaces it.
    settings.timing.reportMs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string error;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.starts_with("--node=")) {
            // 7 is the length of `--node=`: `--node=/tmp/uhid` gives `/tmp/uhid`. A repeated
            // option replaces the earlier path.
            node = arg.substr(7);
        } else if (arg.starts_with("-") ||
                   !krm::CModelSettingsParser::Parse(arg, &settings, &error)) {
            // An unknown option never reaches the parser, so `error` stays empty and the colon is
            // left out.
            std::fprintf(stderr, "krm2468-emulator: bad argument '%s'%s%s\n%s", argv[i],
                         error.empty() ? "" : ": ", error.c_str(), kUsage);
            return 2;
        }
    }
    // The kernel's node permissions decide access here, not the model.
    if (settings.hostAccess != krm::ModelHostAccess::Granted) {
        std::fputs(
            "krm2468-emulator: 'access' applies to the in-process bus only; set the "
            "node's permissions with udev instead\n",
            stderr);
        return 2;
    }
    if (!settings.replayFile.empty() || !settings.serialNumber.empty()) {
        std::fputs("krm2468-emulator: 'replay' and 'serial' apply to the in-process bus only\n",
                   stderr);
        return 2;
    }
    if (!settings.busPort.empty()) {
        std::fputs(
            "krm2468-emulator: 'port' applies to the in-process bus only; the kernel names the "
            "device's place\n",
            stderr);
        return 2;
    }

    // Blocked before any thread starts, so that only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Threads started later inherit this mask. A signal that comes before sigwait, even while
    // Start is plugging the device in, stays pending and is taken there.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    krm::CUhidEmulator emulator(settings, Say);
    if (const int error = emulator.OpenNode(node); error != 0) {
        Say(OpenFailure(error, node));
        return 1;
    }
    // Start has already told Say why the device could not be created, so nothing more is printed
    // here.
    if (!emulator.Start()) {
        return 1;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Joins both threads before the device is destroyed; the destructor's own Stop then finds no
    // thread left to join.
    emulator.Stop();
    return 0;
}
