#include <gtest/gtest.h>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "platform/hid/win/WinHidBus.h"

namespace krm {
namespace {

// No KRM-2468 is attached where the tests run (wine has no HID devices at all): the walk over
// SetupAPI ends cleanly, and whatever it lists carries lengths instead of a descriptor.
TEST(WinHidBusTest, EnumerationListsOnlyDescribedInterfacesAndFindsNoDevice) {
    WinHidBus bus;
    for (const HidInterfaceInfo& info : bus.Enumerate()) {
        EXPECT_FALSE(info.path.empty());
        EXPECT_TRUE(info.descriptor.empty()) << info.path;
        EXPECT_TRUE(info.systemCaps.has_value()) << info.path;
    }
    CHidDevice hid(&bus);
    EXPECT_EQ(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    EXPECT_EQ(hid.Open(kVendorId, kProductUpdate, 64, 64, 0), nullptr);
    EXPECT_FALSE(hid.IsOpen());
}

TEST(WinHidBusTest, OpeningAPathThatIsNoDeviceFails) {
    WinHidBus bus;
    for (const char* path :
         {"", "\\\\?\\hid#vid_1d50&pid_0000#0#{missing}", "C:\\", "\\\\.\\NUL"}) {
        EXPECT_EQ(bus.Open(path), nullptr) << path;
    }
}

}  // namespace
}  // namespace krm
