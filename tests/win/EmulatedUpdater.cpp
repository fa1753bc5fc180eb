// krm2468-updater-emulated: the updater window on the in-process bus with one emulated KRM-2468
// (UAMC and FWUP at 3.12, normal mode), for the window's end-to-end test under wine. It is
// krm2468-updater-demo without the demo's device panel, on a clock sped up ten times: the
// update's fixed pauses (the restarts, the device's ramp) take a tenth of their real time. On exit
// it writes the device's versions to standard output, so that the test sees what the update did to
// the device.
#include <cstdio>

#include "app/CUpdaterApp.h"
#include "emulator/CModelSettingsParser.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "firmware/ComponentKind.h"
#include "framework/CToolkit.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"

namespace {

constexpr uint32_t kSpeedup = 10;

}  // namespace

int main(int argc, char** argv) {
    krm::Clock::SetSpeedup(kSpeedup);
    krm::CToolkit toolkit(argc, argv);
    krm::ModelSettings settings;
    krm::CModelSettingsParser::Parse("uamc=3.12,fwup=3.12,report-ms=1", &settings);
    krm::EmulatedHidBus bus;
    const auto device = krm::CBusDeviceAdapter::Create(bus, settings);
    krm::HidBus::Install(&bus);
    device->Start();
    int exitCode = 0;
    {
        krm::CUpdaterApp updater("TOV820-FW-UPDATER-EMULATED-MUTEX");
        exitCode = updater.Run();
    }
    krm::HidBus::Install(nullptr);
    device->Stop();
    const auto versions = device->WithModel([](krm::CDeviceModel& model) {
        return model.Version(krm::kKindUamc) + " " + model.Version(krm::kKindFwup);
    });
    std::printf("device versions: %s\n", versions.c_str());
    return exitCode;
}
