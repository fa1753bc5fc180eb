// krm2468-updater-demo: the updater on an in-process bus with one emulated KRM-2468 (UAMC and
// FWUP at 3.12, normal mode, full-speed USB timing), and the "Emulated device" panel beside it.
#include <cstdio>

#include "app/DisplayCheck.h"
#include "demo/CDemoApp.h"
#include "emulator/CModelSettingsParser.h"
#include "framework/CToolkit.h"
#include "platform/EmulatedHidBus.h"

int main(int argc, char** argv) {
    if (!krm::DisplayCheck::Available()) {
        std::fprintf(stderr, "%s\n", krm::DisplayCheck::kNoDisplayMessage);
        return 1;
    }
    krm::CToolkit toolkit(argc, argv);
    krm::ModelSettings settings;
    krm::CModelSettingsParser::Parse("uamc=3.12,fwup=3.12,report-ms=1", &settings);
    krm::EmulatedHidBus bus;
    const auto device = krm::CBusDeviceAdapter::Create(bus, settings);
    krm::HidBus::Install(&bus);
    device->Start();
    int exitCode = 0;
    {
        krm::CDemoApp demo(*device);
        exitCode = demo.Run();
    }
    krm::HidBus::Install(nullptr);
    device->Stop();
    return exitCode;
}
