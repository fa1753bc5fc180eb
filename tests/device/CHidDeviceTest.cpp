/*
 * Checks a HID device object against an emulated bus that carries scripted devices: which
 * interface an open picks, what goes over the wire, and how it ends on abort, close and
 * unplugging. A test plugs devices first, opens one by identifiers, lengths and index, then
 * compares the result with what bus and device recorded. Plugging order matters, since expected
 * indexes follow the listing. Where a test must count or alter listings, it builds its own device
 * object on a bus wrapper that sits in front of the emulated one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "platform/Clock.h"
#include "platform/VendorDescriptor.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm::test {
namespace {

using ::testing::ElementsAre;

// Passes everything to another bus, counting enumerations and letting a test alter them.
struct InterposedBus : HidBus {
    // Only a reference is kept, so the wrapped bus must outlive this one.
    explicit InterposedBus(HidBus& wrapped) : inner(wrapped) {}
    std::vector<HidInterfaceInfo> Enumerate() override {
        auto listed = inner.Enumerate();
        // Raised before the callback runs, so the first listing is call 1.
        ++enumerations;
        if (onEnumerate) {
            onEnumerate(listed, enumerations);
        }
        return listed;
    }
    std::unique_ptr<HidConnection> Open(const std::string& path) override {
        // The path goes through unchanged, so a listing whose path was altered opens whatever the
        // inner bus has there.
        return inner.Open(path);
    }
    HidBus& inner;
    int enumerations = 0;
    // Works on the returned list alone; the inner bus keeps its own state. Left empty, listings
    // pass unaltered.
    std::function<void(std::vector<HidInterfaceInfo>&, int)> onEnumerate;
};

class CHidDeviceTest : public EmulatedBusTest {
  protected:
    // Tests that leave the vendor at 0 then open with kVendorId, so they count on Plug taking 0 as
    // that vendor.
    std::shared_ptr<ScriptedHidDevice> PlugDevice(uint16_t product, int inputBytes = 64,
                                                  int outputBytes = 64, uint16_t vendor = 0,
                                                  uint8_t reportId = 0) {
        auto device = ScriptedHidDevice::Create(bus);
        device->Plug(product, inputBytes, outputBytes, vendor, reportId);
        return device;
    }

    // Given no bus, yet expected to find what is plugged into the fixture's emulated one.
    CHidDevice hid;
};

struct LengthCase {
    int declaredBytes;  // data bytes the descriptor declares per report
    bool matches;
};

class ReportLengthMatch : public CHidDeviceTest,
                          public ::testing::WithParamInterface<LengthCase> {};

// The request stays at 64 both ways while the device declares 63, 64 or 65. The 65 case would
// catch a comparison that counts the identifier byte on one side only.
TEST_P(ReportLengthMatch, RequestedLengthPlusIdentifierByteMustEqualDeclared) {
    const auto device =
        PlugDevice(kProductNormal, GetParam().declaredBytes, GetParam().declaredBytes);
    EXPECT_EQ(hid.Open(kVendorId, kProductNormal, 64, 64, 0) != nullptr, GetParam().matches);
    EXPECT_EQ(hid.IsOpen(), GetParam().matches);
    hid.Close();
    // A device that does not match is never opened, not even briefly.
    EXPECT_EQ(bus.OpensSincePlug(device->Path()) > 0, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReportLengthMatch,
                         ::testing::Values(LengthCase{63, false}, LengthCase{64, true},
                                           LengthCase{65, false}));

// Devices pad their descriptor with zero bytes (reserved main items) that the HID core skips.
TEST_F(CHidDeviceTest, DescriptorWithTrailingZeroPaddingIsMatchedAndOpened) {
    // Built by hand because PlugDevice offers no way to change the descriptor.
    HidInterfaceInfo info;
    info.vendorId = kVendorId;
    info.productId = kProductNormal;
    info.descriptor = MakeVendorDescriptor(64, 64);
    // Pads only while the descriptor is shorter than 64 bytes; a longer one would be cut.
    info.descriptor.resize(64, 0x00);
    bus.Plug(info, ScriptedHidDevice::Create(bus));
    EXPECT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    EXPECT_TRUE(hid.IsOpen());
}

TEST_F(CHidDeviceTest, LengthsAbove256FailWithoutEnumeratingAnd256IsAccepted) {
    InterposedBus counting(bus);
    const auto device = PlugDevice(kProductNormal, 256, 256);
    CHidDevice counted(&counting);

    // One length at a time is over the limit, so each needs its own check to fail here.
    EXPECT_EQ(counted.Open(kVendorId, kProductNormal, 257, 64, 0), nullptr);
    EXPECT_EQ(counted.Open(kVendorId, kProductNormal, 64, 257, 0), nullptr);
    // Has to come before the valid open below, which needs a listing.
    EXPECT_EQ(counting.enumerations, 0);
    EXPECT_NE(counted.Open(kVendorId, kProductNormal, 256, 256, 0), nullptr);
    counted.Close();
}

TEST_F(CHidDeviceTest, IndexCountsMatchingDevicesInEnumerationOrder) {
    const auto first = PlugDevice(kProductNormal);
    const auto other = PlugDevice(kProductNormal, 32, 32);  // same identifiers, other lengths
    const auto second = PlugDevice(kProductNormal);

    // The listing holds lengths 64, 32, 64. Index 1 must therefore reach the third device, as the
    // second does not count.
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    EXPECT_EQ(hid.Record()->attributes.path, first->Path());
    // No Close comes in between, so an Open on an open object has to move to the new device.
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 1), nullptr);
    EXPECT_EQ(hid.Record()->attributes.path, second->Path());
    EXPECT_EQ(hid.Open(kVendorId, kProductNormal, 64, 64, 2), nullptr);
    // A failed Open also ends the connection that the previous Open had made.
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_EQ(bus.OpensSincePlug(other->Path()), 0);
}

// Where the interface sits is the bus's word alone (hidraw's open node does not tell).
TEST_F(CHidDeviceTest, OpenedInterfaceHasItsPlaceFromTheListing) {
    // The handle is dropped, but the device must stay listed for index 1 to mean the second one.
    PlugDevice(kProductNormal);
    const auto second = PlugDevice(kProductNormal);
    InterposedBus listing(bus);
    listing.onEnumerate = [](std::vector<HidInterfaceInfo>& listed, int) {
        for (HidInterfaceInfo& info : listed) {
            // Built from the entry's own path, so a place taken from the wrong entry would show.
            info.place = "listed:" + info.path;
        }
    };
    CHidDevice device(&listing);
    ASSERT_NE(device.Open(kVendorId, kProductNormal, 64, 64, 1), nullptr);
    EXPECT_EQ(device.Record()->attributes.place, "listed:" + second->Path());
}

// Zeros for identifiers and lengths match anything. Here the index counts only devices that can be
// opened: the mouse is 0, the locked one is skipped, the update device is 1, and 2 finds nothing.
TEST_F(CHidDeviceTest, WildcardOpensTheNthOpenableDeviceWhateverItIs) {
    const auto mouse = PlugDevice(0x1234, 4, 0, 0x046D);
    const auto locked = PlugDevice(0x5678, 8, 8, 0x1111);
    const auto device = PlugDevice(kProductUpdate);
    bus.SetOpenable(locked->Path(), false);

    ASSERT_NE(hid.Open(0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(hid.Record()->attributes.path, mouse->Path());
    ASSERT_NE(hid.Open(0, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(hid.Record()->attributes.path, device->Path());
    EXPECT_EQ(hid.Open(0, 0, 0, 0, 2), nullptr);
}

// Each device differs in one identifier only, the first in vendor and the second in product, and
// lengths agree, so neither check can stand in for the other.
TEST_F(CHidDeviceTest, OtherVendorOrProductIsNotMatched) {
    const auto foreign = PlugDevice(kProductNormal, 64, 64, 0x0BDA);
    const auto update = PlugDevice(kProductUpdate);
    EXPECT_EQ(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    EXPECT_EQ(bus.OpensSincePlug(foreign->Path()), 0);
    EXPECT_EQ(bus.OpensSincePlug(update->Path()), 0);
}

struct BusChangeCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    // Alters enumeration `call` (from 1); the keyboard is listed before the device.
    std::function<void(std::vector<HidInterfaceInfo>& listed, int call,
                       ScriptedHidDevice& keyboard)>
        change;
    bool opensDevice;
};

class BusChangeDuringOpen : public CHidDeviceTest,
                            public ::testing::WithParamInterface<BusChangeCase> {};

// The open keeps the interface its match opened and tested; what the bus shows afterwards does
// not matter, and another device behind a listed path is never taken for it.
TEST_P(BusChangeDuringOpen, OpensTheMatchedInterfaceOrNothing) {
    InterposedBus changing(bus);
    // Plugged first, so the keyboard is listed[0] and the device listed[1] in the cases below.
    const auto keyboard = PlugDevice(0x0101, 8, 1, 0x04D9);
    const auto device = PlugDevice(kProductNormal);
    changing.onEnumerate = [&keyboard](std::vector<HidInterfaceInfo>& listed, int call) {
        GetParam().change(listed, call, *keyboard);
    };
    CHidDevice hidOnChangingBus(&changing);

    const bool opened = hidOnChangingBus.Open(kVendorId, kProductNormal, 64, 64, 0) != nullptr;
    EXPECT_EQ(opened, GetParam().opensDevice);
    if (opened) {
        EXPECT_EQ(hidOnChangingBus.Record()->attributes.path, device->Path());
    }
    // The device object is not closed yet, so a connection left on the keyboard would still be
    // counted.
    EXPECT_EQ(bus.OpenConnections(keyboard->Path()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BusChangeDuringOpen,
    ::testing::Values(
        BusChangeCase{"InterfaceBeforeLeavesAfterListing",
                      [](std::vector<HidInterfaceInfo>&, int call, ScriptedHidDevice& keyboard) {
                          // Runs after the listing was taken: the caller still sees the keyboard
                          // at 0, while a fresh listing would have the device there.
                          if (call == 1) {
                              keyboard.Unplug();
                          }
                      },
                      true},
        BusChangeCase{"LaterListingRenumbered",
                      [](std::vector<HidInterfaceInfo>& listed, int call, ScriptedHidDevice&) {
                          // Has an effect only if the open lists twice; a position remembered from
                          // the first listing would then point at the keyboard.
                          if (call == 2) {
                              std::swap(listed[0], listed[1]);
                          }
                      },
                      true},
        BusChangeCase{"ListedPathNowAnotherDevice",
                      [](std::vector<HidInterfaceInfo>& listed, int, ScriptedHidDevice&) {
                          // The entry keeps the device's identifiers and lengths, but opening its
                          // path yields the keyboard, so the listing alone must not be believed.
                          listed[1].path = listed[0].path;
                      },
                      false}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(CHidDeviceTest, WriteSendsOutputReportIdentifierThenPayloadZeroPadded) {
    // Report identifier 7 rather than 0, so a hard-coded zero byte would fail.
    const auto numbered = PlugDevice(kProductNormal, 64, 64, 0, 7);
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    const std::vector<uint8_t> payload = {0x80, 1, 2, 3};

    ASSERT_EQ(hid.WriteReport(payload, 500), 1);

    const auto written = numbered->Written();
    ASSERT_EQ(written.size(), 1u);
    // One identifier byte plus 64 data bytes; the 4-byte payload leaves 60 zeros after the first 5
    // bytes.
    ASSERT_EQ(written[0].size(), 65u);
    EXPECT_THAT(std::vector<uint8_t>(written[0].begin(), written[0].begin() + 5),
                ElementsAre(7, 0x80, 1, 2, 3));
    EXPECT_TRUE(
        std::all_of(written[0].begin() + 5, written[0].end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(CHidDeviceTest, ReadStripsTheIdentifierByte) {
    const auto device = PlugDevice(kProductNormal);
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    const std::vector<uint8_t> segment = {9, 8, 7};
    device->SendReport(0x83, segment);

    // Filled with 0xEE so that the zeros checked below must come from the read. Had the identifier
    // stayed, 0x83 would sit at index 1.
    std::vector<uint8_t> buffer(64, 0xEE);
    ASSERT_EQ(hid.ReadReport(buffer, Clock::kInfinite), 1);
    EXPECT_THAT(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5),
                ElementsAre(0x83, 9, 8, 7, 0));
    EXPECT_EQ(buffer[63], 0);
}

TEST_F(CHidDeviceTest, ReadAfterAbortFailsEvenWithAReportWaiting) {
    const auto device = PlugDevice(kProductNormal);
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    // Queued before the abort, so a read that looked at waiting reports first would return 1.
    device->SendReport(0x83, {});
    hid.AbortRead();
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(hid.ReadReport(buffer, Clock::kInfinite), 0);
    // The abort also stops writes, and it lasts beyond the read that met it.
    EXPECT_EQ(hid.WriteReport(buffer, 500), 0);
}

TEST_F(CHidDeviceTest, AbortWakesABlockedRead) {
    const auto device = PlugDevice(kProductNormal);
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    // Starts at -1 so that a 0 can only come from the read.
    int result = -1;
    std::thread reader([&] {
        std::vector<uint8_t> buffer(64);
        result = hid.ReadReport(buffer, Clock::kInfinite);
    });
    // May run before the reader has entered its read; either order must end in 0.
    hid.AbortRead();
    // Joining orders the reader's store to result before the check.
    reader.join();
    EXPECT_EQ(result, 0);
}

TEST_F(CHidDeviceTest, ClosedObjectRefusesAndCloseTwiceIsHarmless) {
    const auto device = PlugDevice(kProductNormal);
    std::vector<uint8_t> buffer(64);
    // Nothing has been opened yet, so even an infinite read must return at once.
    EXPECT_EQ(hid.WriteReport(buffer, 500), 0);
    EXPECT_EQ(hid.ReadReport(buffer, Clock::kInfinite), 0);
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    hid.Close();
    hid.Close();
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_EQ(bus.OpenConnections(device->Path()), 0);
    EXPECT_TRUE(device->Written().empty());
}

TEST_F(CHidDeviceTest, UnpluggedDeviceFailsReadsAndWrites) {
    const auto device = PlugDevice(kProductNormal);
    ASSERT_NE(hid.Open(kVendorId, kProductNormal, 64, 64, 0), nullptr);
    device->Unplug();
    std::vector<uint8_t> buffer(64);
    // An infinite wait must end with 0 here, since no report can arrive any more.
    EXPECT_EQ(hid.ReadReport(buffer, Clock::kInfinite), 0);
    EXPECT_EQ(hid.WriteReport(buffer, 500), 0);
}

}  // namespace
}  // namespace krm::test
