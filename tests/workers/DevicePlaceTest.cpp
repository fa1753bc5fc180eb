/*
 * Checks which place DevicePlace::OfMode returns for a mode, in two ways. The table-driven suite
 * plugs scripted interfaces into an emulated bus and compares the answer with the row's expected
 * place. The other test drives an emulated device through a restart: it reads the place in normal
 * mode, sends a command over the link, closes the link, then polls until the place is found under
 * the update mode. Place must survive that restart, while path must not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/CDeviceCommApp.h"
#include "device/DeviceIdentity.h"
#include "platform/VendorDescriptor.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/EmulatedDeviceRig.h"
#include "tests/support/ScriptedHidDevice.h"
#include "tests/workers/SpedUpClockTest.h"
#include "workers/DevicePlace.h"

namespace krm::test {
namespace {

// Used with a product id the normal mode accepts, so only the vendor check can reject that
// interface.
constexpr uint16_t kOtherVendor = 0x046D;

struct Interface {
    uint16_t vendorId;
    uint16_t productId;
    const char* place;
};

struct PlaceCase {
    const char* name;
    std::vector<Interface> listed;  // in enumeration order
    DeviceMode mode;
    // Expected answer; empty when no listed interface belongs to the mode.
    const char* place;
};

class DevicePlaceTest : public EmulatedBusTest, public ::testing::WithParamInterface<PlaceCase> {};

// The interface the link would open in that mode, from the listing.
TEST_P(DevicePlaceTest, OfModeFollowsTheLinksOrderOfProducts) {
    // Plugging follows the row's order. NormalBeforeAlternate lists "alt" first and still expects
    // "n", so an answer that took the first match would fail.
    for (const Interface& listed : GetParam().listed) {
        HidInterfaceInfo info;
        info.vendorId = listed.vendorId;
        info.productId = listed.productId;
        info.place = listed.place;
        info.descriptor = MakeVendorDescriptor(kReportLength, kReportLength);
        bus.Plug(info, ScriptedHidDevice::Create(bus));
    }
    EXPECT_EQ(DevicePlace::OfMode(bus, GetParam().mode), GetParam().place);
}

// The last two rows share one listing and differ only in mode: the update product gives "" for
// kModeNormal but "u" for kModeUnknown.
INSTANTIATE_TEST_SUITE_P(
    Buses, DevicePlaceTest,
    ::testing::Values(
        PlaceCase{"Nothing", {}, kModeNormal, ""},
        PlaceCase{"ForeignVendor", {{kOtherVendor, kProductNormal, "a"}}, kModeNormal, ""},
        PlaceCase{"NormalBeforeAlternate",
                  {{kVendorId, kProductNormalAlternate, "alt"}, {kVendorId, kProductNormal, "n"}},
                  kModeNormal,
                  "n"},
        PlaceCase{"UpdateModeOnly",
                  {{kVendorId, kProductNormal, "n"}, {kVendorId, kProductUpdate, "u"}},
                  kModeUpdate,
                  "u"},
        PlaceCase{
            "NormalModeHasNoUpdateProduct", {{kVendorId, kProductUpdate, "u"}}, kModeNormal, ""},
        PlaceCase{"AnyModeTakesAllThree", {{kVendorId, kProductUpdate, "u"}}, kModeUnknown, "u"}),
    [](const auto& row) { return std::string(row.param.name); });

class EmulatedDevicePlaceTest : public SpedUpClockTest {};

// As a USB device keeps its port's path when it restarts under its other identity.
TEST_F(EmulatedDevicePlaceTest, StaysOnItsPortThroughTheRestartIntoUpdateMode) {
    EmulatedDeviceRig rig("restart-ms=100");
    const std::string before = DevicePlace::OfMode(rig.Bus(), kModeNormal);
    // Saved before the restart, because the device reports a different path afterwards.
    const std::string normalPath = rig.Device().Path();
    CDeviceCommApp comm;
    ASSERT_TRUE(comm.OpenLink(kModeNormal));
    ASSERT_EQ(comm.WithBlock([&](CommandBlock& block) {
        block.bytes[CommandBlock::kValue] = 0;
        return comm.Dispatch(1);
    }),
              0);
    comm.CloseLink();
    // The restart takes time, and OfMode is empty while no update interface is listed, so an empty
    // answer means ask again.
    std::string after;
    AwaitTrue([&] {
        after = DevicePlace::OfMode(rig.Bus(), kModeUpdate);
        return !after.empty();
    });
    EXPECT_EQ(after, before);
    EXPECT_EQ(before, rig.Device().Place());
    EXPECT_NE(rig.Device().Path(), normalPath);
    EXPECT_NE(EmulatedDeviceRig("").Device().Place(), before) << "another device, another port";
    EXPECT_EQ(EmulatedDeviceRig("port=bench").Device().Place(),
              EmulatedHidBus::NamedPlace("bench"));
}

}  // namespace
}  // namespace krm::test
