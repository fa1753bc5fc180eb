// The way from the device to the computer, read from a fake sysfs tree the test builds as the
// kernel lays it out: /sys/class/hidraw/<node>/device links into /sys/devices.
#include <gtest/gtest.h>

#include <string>

#include "platform/EmulatedHidBus.h"
#include "preflight/Preflight.h"
#include "tests/support/ScratchTree.h"

namespace krm::test {
namespace {

// The speed is in Mb/s, as the text of the sysfs file.
struct UsbCase {
    const char* name;
    const char* ports;  // the USB device's name below the root hub "usb1"
    const char* speed;
    Verdict verdict;
    const char* said;
};

// Each dot in the port path stands for one hub: 1-2 has none, 1-1.4 has one and 1-1.4.2 has two,
// which is where the warning starts. A speed other than 12 is mentioned but does not warn.
const UsbCase kUsbCases[] = {
    {"Direct", "1-2", "12", Verdict::kOk, "USB device 1-2, 0 hubs between it and the computer"},
    {"BehindOneHub", "1-1.4", "12", Verdict::kOk, "1 hub between"},
    {"BehindTwoHubs", "1-1.4.2", "12", Verdict::kWarning, "2 hubs between"},
    {"HighSpeed", "1-2", "480", Verdict::kOk,
     "it runs at 480 Mb/s, where KRM-2468 is a full-speed (12 Mb/s) device"},
};

class UsbPathCheckTest : public ::testing::TestWithParam<UsbCase> {
  protected:
    void Build() {
        const std::string ports = GetParam().ports;
        std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1";
        tree_.Write(usb + "/speed", "480\n");
        tree_.Write(usb + "/devnum", "1\n");
        // Each hub on the way is a USB device of its own, at the port path so far.
        for (size_t dot = ports.find('.'); dot != std::string::npos;
             dot = ports.find('.', dot + 1)) {
            const std::string hub = usb + "/" + ports.substr(0, dot);
            tree_.Write(hub + "/speed", "480\n");
            tree_.Write(hub + "/devnum", "2\n");
        }
        // A device's folder lies inside that of the hub it is plugged into, so the path grows by
        // one folder for each dot: 1-1.4.2 ends up at usb1/1-1/1-1.4/1-1.4.2.
        std::string device = usb;
        for (size_t dot = ports.find('.'); dot != std::string::npos;
             dot = ports.find('.', dot + 1)) {
            device += "/" + ports.substr(0, dot);
        }
        device += "/" + ports;
        tree_.Write(device + "/speed", std::string(GetParam().speed) + "\n");
        tree_.Write(device + "/devnum", "7\n");
        // Below the USB device come its interface (configuration 1, interface 0) and then the HID
        // device, named by bus, vendor, product and a running number. The speed file is in
        // neither, so the check has to climb from here to the USB device.
        const std::string hid = device + "/" + ports + ":1.0/0003:1D50:4021.0005";
        tree_.Write(hid + "/uevent", "HID_ID=0003:00001D50:00004021\n");
        tree_.Folder(hid + "/hidraw/hidraw3");
        // The target is the full path inside the scratch tree, so following the link never leads
        // into the real sysfs.
        tree_.Link("sys/class/hidraw/hidraw3/device", tree_.Root() / hid);
    }

    PreflightCheck Check() {
        PreflightSetup setup;
        setup.sysRoot = tree_.Root() / "sys";
        PreflightTarget target;
        // The node's last part must be the name linked in Build, hidraw3. Node and place are the
        // same for all cases, so the differing hub counts can only come from the tree.
        target.node = "/dev/hidraw3";
        target.place = "usb-0000:00:14.0-2";
        target.productId = 0x4021;
        return Preflight(setup, target, bus_).UsbPathCheck();
    }

    ScratchTree tree_;
    EmulatedHidBus bus_;
};

TEST_P(UsbPathCheckTest, CountsTheHubsAndSaysASpeedOtherThanFullSpeed) {
    Build();
    const PreflightCheck check = Check();
    EXPECT_EQ(check.id, "usb-path");
    EXPECT_EQ(check.verdict, GetParam().verdict) << check.found;
    EXPECT_NE(check.found.find(GetParam().said), std::string::npos) << check.found;
    // at() throws when the fact is missing, which GoogleTest reports as a failure of this case.
    EXPECT_EQ(check.facts.at("speed"), GetParam().speed);
    EXPECT_EQ(check.fix.empty(), GetParam().verdict == Verdict::kOk) << check.fix;
}

INSTANTIATE_TEST_SUITE_P(Sysfs, UsbPathCheckTest, ::testing::ValuesIn(kUsbCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(UsbPathCheck, ANodeMissingFromSysfsIsUnknown) {
    ScratchTree tree;
    EmulatedHidBus bus;
    PreflightSetup setup;
    // The folder exists but is empty, so the lookup of hidraw9 fails at its first step. The
    // verdict must be kUnknown, because nothing was learned about the path.
    setup.sysRoot = tree.Folder("sys");
    PreflightTarget target;
    target.node = "/dev/hidraw9";
    target.place = "usb-0000:00:14.0-2";
    const PreflightCheck check = Preflight(setup, target, bus).UsbPathCheck();
    EXPECT_EQ(check.verdict, Verdict::kUnknown);
    EXPECT_EQ(check.found, "the USB device of /dev/hidraw9 was not found in sysfs");
}

}  // namespace
}  // namespace krm::test
