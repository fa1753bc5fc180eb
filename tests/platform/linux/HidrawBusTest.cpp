/*
 * Checks what HidrawBus lists from a class folder laid out as in sysfs. Tests write node folders
 * with a uevent and a report_descriptor file into the fake tree, enumerate, and compare order,
 * identifiers, descriptor and place. No node exists under the tree's dev folder, so the listed
 * paths are only compared as text, and Open is tested for its refusals alone. The parameterised
 * suites build on the same fixture, so each case starts with its own tree and bus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/VendorDescriptor.h"
#include "platform/hid/linux/HidrawBus.h"
#include "tests/support/FakeHidrawTree.h"

namespace krm {
namespace {

using Bytes = std::vector<uint8_t>;

class HidrawBusTest : public testing::Test {
  protected:
    // Keeps the order Enumerate gives, so comparing the result with a vector checks the order as
    // well as the members.
    std::vector<std::string> ListedPaths() {
        std::vector<std::string> paths;
        for (const HidInterfaceInfo& info : bus_.Enumerate()) {
            paths.push_back(info.path);
        }
        return paths;
    }

    // Must stay declared before bus_: members are initialised in declaration order, and bus_ asks
    // the tree for its root.
    FakeHidrawTree tree_;
    // The device root does not exist: enumeration must not need the nodes themselves.
    HidrawBus bus_{tree_.Root(), tree_.Root() + "/dev"};
};

TEST_F(HidrawBusTest, ListsNodesInNumericOrderWithIdentifiersAndDescriptor) {
    const Bytes vendor = MakeVendorDescriptor(64, 64);
    const Bytes other = MakeVendorDescriptor(8, 0);
    // Added out of order on purpose. Sorted as text, hidraw10 would come before hidraw2; the
    // expected 0, 2, 10 needs the number compared.
    tree_.AddNode("hidraw10", 0x1D50, 0x4022, vendor);
    tree_.AddNode("hidraw2", 0x046D, 0xC52B, other);
    tree_.AddNode("hidraw0", 0xFFFF, 0x0001, vendor);

    const std::vector<HidInterfaceInfo> listed = bus_.Enumerate();

    ASSERT_EQ(listed.size(), 3u);
    const std::string dev = tree_.Root() + "/dev/";
    EXPECT_EQ(listed[0].path, dev + "hidraw0");
    EXPECT_EQ(listed[1].path, dev + "hidraw2");
    EXPECT_EQ(listed[2].path, dev + "hidraw10");
    EXPECT_EQ(listed[0].vendorId, 0xFFFF);
    EXPECT_EQ(listed[0].productId, 0x0001);
    EXPECT_EQ(listed[1].vendorId, 0x046D);
    EXPECT_EQ(listed[1].productId, 0xC52B);
    EXPECT_EQ(listed[1].descriptor, other);
    EXPECT_EQ(listed[2].vendorId, 0x1D50);
    EXPECT_EQ(listed[2].productId, 0x4022);
    EXPECT_EQ(listed[2].descriptor, vendor);
    // AddNode is given no version, and the field is expected to be 0.
    EXPECT_EQ(listed[2].version, 0);
}

TEST_F(HidrawBusTest, LeavesOutEntriesThatAreNoUsableNode) {
    const Bytes descriptor = MakeVendorDescriptor(64, 64);
    // The ordinary node, which shows that the bad entries beside it do not end the walk.
    tree_.AddNode("hidraw1", 0x1D50, 0x4021, descriptor);
    // Only digits may follow the prefix: these names have none, a letter, digits and then a
    // letter, a number too large for 32 bits, and another prefix. Their contents match hidraw1, so
    // the name alone decides.
    tree_.AddNode("hidraw", 0x1D50, 0x4021, descriptor);
    tree_.AddNode("hidrawX", 0x1D50, 0x4021, descriptor);
    tree_.AddNode("hidraw3a", 0x1D50, 0x4021, descriptor);
    tree_.AddNode("hidraw99999999999", 0x1D50, 0x4021, descriptor);
    tree_.AddNode("input5", 0x1D50, 0x4021, descriptor);
    // Nodes 4 to 6 each lack one needed part: the uevent file, the HID_ID line in it, or the
    // descriptor file.
    tree_.WriteFile("hidraw4/device/report_descriptor", "\xC0");
    tree_.WriteFile("hidraw5/device/uevent", "DRIVER=hid-generic\nHID_NAME=No Id\n");
    tree_.WriteFile("hidraw5/device/report_descriptor", "\xC0");
    tree_.WriteFile("hidraw6/device/uevent", "HID_ID=0003:00001D50:00004021\n");
    // The two sides of the size limit: 4097 descriptor bytes leave the node out, while 4096 still
    // list it as hidraw8.
    tree_.AddNode("hidraw7", 0x1D50, 0x4021, Bytes(4097, 0xC0));
    tree_.AddNode("hidraw8", 0x1D50, 0x4021, Bytes(4096, 0xC0));

    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{tree_.Root() + "/dev/hidraw1",
                                                       tree_.Root() + "/dev/hidraw8"}));
}

TEST_F(HidrawBusTest, FindsNothingWithoutTheSysfsFolder) {
    // A missing class folder counts as an empty list.
    HidrawBus missing(tree_.Root() + "/no-such-class", "/dev");
    EXPECT_TRUE(missing.Enumerate().empty());
}

struct HidIdCase {
    const char* name;
    const char* line;
    bool listed;
    // The identifiers are compared only when listed is true; the zeros in the refused cases are
    // fillers.
    uint16_t vendorId;
    uint16_t productId;
};

class HidIdLineTest : public HidrawBusTest, public testing::WithParamInterface<HidIdCase> {};

TEST_P(HidIdLineTest, TakesIdentifiersOnlyFromAWellFormedLine) {
    const HidIdCase& hidId = GetParam();
    // The tested line stands between two others, so it has to be found by its key and end at its
    // line break.
    tree_.WriteFile("hidraw0/device/uevent",
                    std::string("DRIVER=hid-generic\n") + hidId.line + "\nHID_NAME=x\n");
    tree_.WriteFile("hidraw0/device/report_descriptor", "\xC0");

    const std::vector<HidInterfaceInfo> listed = bus_.Enumerate();

    // Stops the test on a wrong count, before listed[0] could index an empty vector.
    ASSERT_EQ(listed.size(), hidId.listed ? 1u : 0u);
    if (hidId.listed) {
        EXPECT_EQ(listed[0].vendorId, hidId.vendorId);
        EXPECT_EQ(listed[0].productId, hidId.productId);
    }
}

// A good line has exactly three hexadecimal fields, in either letter case, and vendor and product
// must fit 16 bits: 00001D50 gives 0x1D50, but 00011D50 is refused, not cut to the same value.
// 100001D50 needs 33 bits; its low 32 bits would read as 0x1D50, so a parser that wraps would
// wrongly list it.
INSTANTIATE_TEST_SUITE_P(
    Lines, HidIdLineTest,
    testing::Values(HidIdCase{"Usb", "HID_ID=0003:00001D50:00004021", true, 0x1D50, 0x4021},
                    HidIdCase{"Bluetooth", "HID_ID=0005:0000054C:00000CE6", true, 0x054C, 0x0CE6},
                    HidIdCase{"LowerCase", "HID_ID=0003:00001d50:0000402a", true, 0x1D50, 0x402A},
                    HidIdCase{"MissingProduct", "HID_ID=0003:00001D50", false, 0, 0},
                    HidIdCase{"ExtraField", "HID_ID=0003:00001D50:00004021:1", false, 0, 0},
                    HidIdCase{"EmptyVendor", "HID_ID=0003::00004021", false, 0, 0},
                    HidIdCase{"NotHex", "HID_ID=0003:00001D50:0000402G", false, 0, 0},
                    HidIdCase{"Signed", "HID_ID=0003:-0001D50:00004021", false, 0, 0},
                    HidIdCase{"VendorBeyond16Bits", "HID_ID=0003:00011D50:00004021", false, 0, 0},
                    HidIdCase{"FieldBeyond32Bits", "HID_ID=0003:100001D50:00004021", false, 0, 0},
                    HidIdCase{"OtherKey", "HID_IDX=0003:00001D50:00004021", false, 0, 0}),
    [](const testing::TestParamInfo<HidIdCase>& tested) { return std::string(tested.param.name); });

struct PlaceCase {
    const char* name;
    const char* phys;   // the HID_PHYS line's value; null: no such line
    const char* place;  // null: the node's path
};

class PlaceTest : public HidrawBusTest, public testing::WithParamInterface<PlaceCase> {};

// The place keys the update lock: the same port in both of the device's modes, whatever
// interface number each mode has.
TEST_P(PlaceTest, PlaceIsThePortPathWithoutTheInterface) {
    const PlaceCase& tested = GetParam();
    std::string uevent = "DRIVER=hid-generic\nHID_ID=0003:00001D50:00004021\n";
    // A null phys writes no line, while an empty one writes "HID_PHYS=" with nothing after it;
    // both must fall back to the node's path.
    if (tested.phys != nullptr) {
        uevent += std::string("HID_PHYS=") + tested.phys + "\n";
    }
    tree_.WriteFile("hidraw3/device/uevent", uevent + "HID_UNIQ=\n");
    tree_.WriteFile("hidraw3/device/report_descriptor", "\xC0");

    const std::vector<HidInterfaceInfo> listed = bus_.Enumerate();

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].place,
              tested.place != nullptr ? std::string(tested.place) : tree_.Root() + "/dev/hidraw3");
}

// Only a final "/input" followed by digits alone is cut: "/input12" goes whole, while "/input" and
// "/input1a" stay part of the place.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlaceTest,
    testing::Values(PlaceCase{"UsbInterface0", "usb-0000:00:14.0-2/input0", "usb-0000:00:14.0-2"},
                    PlaceCase{"UsbBehindHub", "usb-0000:00:14.0-1.4/input12",
                              "usb-0000:00:14.0-1.4"},
                    PlaceCase{"NoInterface", "krm2468/uhid", "krm2468/uhid"},
                    PlaceCase{"InputWithoutNumber", "usb-x-1/input", "usb-x-1/input"},
                    PlaceCase{"InputNotANumber", "usb-x-1/input1a", "usb-x-1/input1a"},
                    PlaceCase{"Empty", "", nullptr}, PlaceCase{"Missing", nullptr, nullptr}),
    [](const testing::TestParamInfo<PlaceCase>& tested) { return std::string(tested.param.name); });

TEST_F(HidrawBusTest, OpenRefusesWhatIsNoHidrawNode) {
    tree_.WriteFile("plain-file", "not a device");

    // The first path exists but is a regular file; the second does not exist. Both give null.
    EXPECT_EQ(bus_.Open(tree_.Root() + "/plain-file"), nullptr);
    EXPECT_EQ(bus_.Open(tree_.Root() + "/dev/hidraw0"), nullptr);
}

}  // namespace
}  // namespace krm
