/*
 * Checks that CHidDevice selects a device by report lengths supplied by the system just as it
 * would by a raw descriptor. SystemCapsBus wraps the emulated bus and rewrites each listed
 * interface, and the connections it opens rewrite GetInfo in the same way, so the descriptor is
 * hidden on both paths. Reads, writes and aborts pass through unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "platform/ReportDescriptorParser.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm::test {
namespace {

// What a bus without raw descriptors (Windows) hands over: the descriptor replaced by the lengths
// the system's parser found, or by nothing at all when `withCaps` is false.
void AsSystemCaps(HidInterfaceInfo* info, bool withCaps) {
    ReportCaps caps;
    // Has to run before the descriptor is cleared, since the lengths are taken from it.
    const bool parsed = ReportDescriptorParser::Parse(info->descriptor, &caps);
    info->descriptor.clear();
    info->systemCaps.reset();
    // A descriptor that cannot be parsed ends up like `withCaps` false: neither descriptor nor
    // lengths.
    if (withCaps && parsed) {
        info->systemCaps = caps;
    }
}

class SystemCapsConnection : public HidConnection {
  public:
    SystemCapsConnection(std::unique_ptr<HidConnection> inner, bool withCaps)
        : inner_(std::move(inner)), withCaps_(withCaps) {}
    bool GetInfo(HidInterfaceInfo* info) override {
        if (!inner_->GetInfo(info)) {
            return false;
        }
        AsSystemCaps(info, withCaps_);
        return true;
    }
    int ReadReport(uint8_t* report, size_t capacity) override {
        return inner_->ReadReport(report, capacity);
    }
    void AbortRead() override { inner_->AbortRead(); }
    bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) override {
        return inner_->WriteReport(report, length, timeoutMs);
    }

  private:
    std::unique_ptr<HidConnection> inner_;
    bool withCaps_;
};

class SystemCapsBus : public HidBus {
  public:
    SystemCapsBus(HidBus& inner, bool withCaps) : inner_(inner), withCaps_(withCaps) {}
    std::vector<HidInterfaceInfo> Enumerate() override {
        auto listed = inner_.Enumerate();
        for (HidInterfaceInfo& info : listed) {
            AsSystemCaps(&info, withCaps_);
        }
        return listed;
    }
    std::unique_ptr<HidConnection> Open(const std::string& path) override {
        auto connection = inner_.Open(path);
        // A failed open must stay null; wrapped, it would look like a connection and the first
        // call would go through a null `inner_`.
        if (!connection) {
            return nullptr;
        }
        return std::make_unique<SystemCapsConnection>(std::move(connection), withCaps_);
    }

  private:
    // Not owned: the wrapped bus must outlive this one.
    HidBus& inner_;
    bool withCaps_;
};

// `matches` is the expected outcome when 64 data bytes are asked for in each direction.
struct SystemCapsCase {
    int declaredBytes;  // data bytes per report
    uint8_t reportId;
    bool withCaps;
    bool matches;
};

class SystemCapsMatch : public EmulatedBusTest,
                        public ::testing::WithParamInterface<SystemCapsCase> {};

// The lengths from the system decide as the descriptor would; without either nothing matches.
TEST_P(SystemCapsMatch, SameRuleAsTheDescriptor) {
    const SystemCapsCase& test = GetParam();
    auto device = ScriptedHidDevice::Create(bus);
    device->Plug(kProductNormal, test.declaredBytes, test.declaredBytes, 0, test.reportId);
    // Declared before `hid`, which keeps a pointer to it and is therefore destroyed first.
    SystemCapsBus system(bus, test.withCaps);
    CHidDevice hid(&system);

    const HidDeviceRecord* record = hid.Open(kVendorId, kProductNormal, 64, 64, 0);
    ASSERT_EQ(record != nullptr, test.matches);
    if (record != nullptr) {
        EXPECT_TRUE(record->attributes.descriptor.empty());
        // 64 data bytes plus one leading byte for the report ID, which is there even when the ID
        // is 0.
        EXPECT_EQ(record->outputReport.size(), 65u);
        EXPECT_EQ(record->capabilities.firstOutputReportId, test.reportId);
    }
    // One device is plugged in, so a match can only be index 0; -1 means none.
    EXPECT_EQ(hid.FindMatch(kVendorId, kProductNormal, 64, 64, 0), test.matches ? 0 : -1);
}

// The length must fit exactly: 63 and 65 both fail. Report ID 4 does not change the count of 64,
// and the last row fails only because the lengths are withheld.
INSTANTIATE_TEST_SUITE_P(Lengths, SystemCapsMatch,
                         ::testing::Values(SystemCapsCase{64, 0, true, true},
                                           SystemCapsCase{64, 4, true, true},
                                           SystemCapsCase{63, 0, true, false},
                                           SystemCapsCase{65, 0, true, false},
                                           SystemCapsCase{64, 0, false, false}));

}  // namespace
}  // namespace krm::test
