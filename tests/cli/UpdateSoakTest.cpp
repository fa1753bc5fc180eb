// A seeded soak: consecutive updates through krm2468-tool on one emulated device, each meeting a
// random fault (or none) at a random point. After each, what the tool said must match the state
// the device is in, and a clean update must then bring the device to the package's versions.
// KRM_SOAK_UPDATES sets the number of updates and KRM_SOAK_SEED the seed.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "emulator/CModelSettingsParser.h"
#include "firmware/ComponentKind.h"
#include "platform/Clock.h"
#include "resources/PackageBuilder.h"
#include "tests/cli/EmulatedToolRig.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/FaultCell.h"
#include "tests/support/MatrixPackage.h"
#include "tests/support/TemporaryPackage.h"

namespace krm::test {
namespace {

constexpr uint32_t kDefaultUpdates = 30;
constexpr uint32_t kDefaultSeed = 2468;
constexpr const char* kDevice = "finish-ms=200,restart-ms=300";
constexpr const char* kOldVersion = "3.12";
constexpr uint32_t kFaultSpeedup = 250;
// The clean update afterwards runs slower, so that a busy machine cannot make it miss a time-out.
constexpr uint32_t kCleanSpeedup = 50;

uint32_t FromEnvironment(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0))
                                            : fallback;
}

// One random fault of the emulator's plan, as its settings string, and the family it counts in.
struct SoakFault {
    std::string family;
    std::string settings;
};

class FaultDice {
  public:
    explicit FaultDice(uint32_t seed) : random_(seed) {}

    SoakFault Roll() {
        switch (Pick(10)) {
            case 0:
            case 1:
                return {"none", ""};
            case 2:
                return Unplug();
            case 3:
                return Flag();
            default:
                return AnswerFault();
        }
    }

  private:
    uint32_t Pick(uint32_t count) {
        return std::uniform_int_distribution<uint32_t>(0, count - 1)(random_);
    }

    // Requests of an update of the soak's package with the attempts they can reach, retries
    // included: version reads before and after, command 1 in and out, the start of each
    // component, every block and every finish.
    SoakFault AnswerFault() {
        struct Request {
            const char* opcode;
            uint32_t attempts;
        };
        static constexpr std::array<Request, 5> kRequests = {
            {{"0x0006", 15}, {"0x0001", 6}, {"0x0900", 6}, {"0x0901", 10}, {"0x0903", 5}}};
        static constexpr std::array<const char*, 5> kKinds = {"nak", "drop", "bad-length",
                                                              "bad-kind", "bad-opcode"};
        const char* kind = kKinds[Pick(kKinds.size())];
        const Request& request = kRequests[Pick(kRequests.size())];
        std::string rule =
            std::string(request.opcode) + "@" + std::to_string(1 + Pick(request.attempts));
        const uint32_t span = Pick(5);
        rule += span == 4 ? std::string("+") : "*" + std::to_string(span + 1);
        return {std::string(kind) + " " + request.opcode, std::string(kind) + "=" + rule};
    }

    SoakFault Unplug() {
        static constexpr std::array<const char*, 4> kPoints = {"before-restart", "restart", "ramp",
                                                               "finish"};
        const uint32_t point = Pick(kPoints.size() + 1);
        if (point == kPoints.size()) {
            return {"unplug block", "unplug=block:" + std::to_string(Pick(3))};
        }
        return {std::string("unplug ") + kPoints[point], std::string("unplug=") + kPoints[point]};
    }

    SoakFault Flag() {
        switch (Pick(3)) {
            case 0:
                return {"no-update-mode", "no-update-mode=1"};
            case 1:
                return {"versions-fail", "versions-fail=1"};
            default:
                return {"last-block-result", "last-block-result=" + std::to_string(1 + Pick(255))};
        }
    }

    std::mt19937 random_;
};

// What the device is, once any restart it was in has ended.
struct DeviceState {
    bool onBus = false;
    ModelMode mode = ModelMode::Normal;
    std::string uamc;
    std::string fwup;

    bool Updated() const {
        return onBus && mode == ModelMode::Normal && uamc == kMatrixVersion &&
               fwup == kMatrixVersion;
    }
    const std::string& VersionOf(const std::string& tag) const {
        return tag == "UAMC" ? uamc : fwup;
    }
    std::string Text() const {
        if (!onBus) {
            return "off the bus";
        }
        return std::string(mode == ModelMode::Normal ? "normal" : "update") + " mode, UAMC " +
               uamc + ", FWUP " + fwup;
    }
};

class UpdateSoakTest : public ::testing::Test {
  protected:
    ToolCall Update() {
        return rig_.Run({"--json", "update", "--package", package_.String(), "--yes"});
    }

    // Once the device has nothing left queued (a restart it is in, an unplug it has planned, an
    // answer nobody reads), its state is the one the tool's document must match.
    DeviceState Settle() {
        Clock::SetSpeedup(kFaultSpeedup);
        EXPECT_TRUE(AwaitTrue([this] {
            return rig_.Device().WithModel([](CDeviceModel& model) {
                return !model.NextOutputInMs(Clock::TickCount()).has_value();
            });
        })) << "the device never came to rest";
        return rig_.Device().WithModel([](CDeviceModel& model) {
            return DeviceState{model.IsOnBus(), model.Mode(), model.Version(kKindUamc),
                               model.Version(kKindFwup)};
        });
    }

    void Arrange(const SoakFault& fault) {
        ModelSettings settings;
        ASSERT_TRUE(CModelSettingsParser::Parse(fault.settings, &settings)) << fault.settings;
        rig_.Device().WithModel([&settings](CDeviceModel& model) {
            model.SetVersion(kKindUamc, kOldVersion);
            model.SetVersion(kKindFwup, kOldVersion);
            model.SetFaults(settings.faults);
        });
    }

    // Back on the bus with no fault, whatever the fault left behind.
    void Repair(const DeviceState& state) {
        rig_.Device().WithModel([](CDeviceModel& model) { model.SetFaults({}); });
        if (!state.onBus) {
            rig_.Device().Plug();
        }
    }

    const TemporaryPackage package_{"soak", MatrixPackage()};
    EmulatedToolRig rig_{kDevice, kFaultSpeedup};
};

// What the tool's document says of the device. Success is exit 0 with "updated"; "written" lists
// the components the device confirmed; a failure before the first block says nothing was written.
struct Claim {
    bool updated = false;
    bool inUpdateMode = false;
    bool nothingWritten = false;
    std::vector<std::string> written;

    static Claim Of(const ToolCall& call) {
        static const std::set<std::string> kBeforeAnyBlock = {
            "package", "search", "start", "entering-update-mode", "waiting-for-device"};
        const nlohmann::json last = call.LastJson();
        Claim claim;
        if (!last.is_object()) {
            return claim;
        }
        claim.updated = call.exitCode == 0 && last.value("updated", false);
        claim.inUpdateMode = last.value("stayed_in_update_mode", false);
        claim.nothingWritten = kBeforeAnyBlock.contains(last.value("phase", std::string()));
        if (last.contains("written") && last["written"].is_array()) {
            for (const nlohmann::json& tag : last["written"]) {
                claim.written.push_back(tag.get<std::string>());
            }
        }
        return claim;
    }

    // Empty when the device is as the tool said; otherwise what it said that is not so.
    std::string FalseAbout(const DeviceState& device) const {
        if (updated && !device.Updated()) {
            return "said updated";
        }
        if (inUpdateMode && device.mode != ModelMode::Update) {
            return "said left in update mode";
        }
        if (!device.onBus || device.mode != ModelMode::Normal) {
            return "";
        }
        for (const std::string& tag : written) {
            if (device.VersionOf(tag) != kMatrixVersion) {
                return "said " + tag + " was written";
            }
        }
        if (nothingWritten && (device.uamc == kMatrixVersion || device.fwup == kMatrixVersion)) {
            return "said nothing was written";
        }
        return "";
    }
};

std::string OutcomeOf(const Claim& claim, const ToolCall& call) {
    if (claim.updated) {
        return "updated";
    }
    if (claim.inUpdateMode) {
        return "left in update mode";
    }
    if (claim.nothingWritten) {
        return "nothing written";
    }
    return "failed, " + std::to_string(claim.written.size()) + " written (status " +
           std::to_string(call.LastJson().value("status", 0)) + ")";
}

TEST_F(UpdateSoakTest, EveryReportMatchesTheDeviceAndACleanUpdateAlwaysFollows) {
    ASSERT_TRUE(rig_.Configured());
    const uint32_t updates = FromEnvironment("KRM_SOAK_UPDATES", kDefaultUpdates);
    const uint32_t seed = FromEnvironment("KRM_SOAK_SEED", kDefaultSeed);
    FaultDice dice(seed);
    std::map<std::string, uint32_t> families;
    std::map<std::string, uint32_t> outcomes;
    uint32_t falseResults = 0;
    uint32_t stranded = 0;
    for (uint32_t round = 1; round <= updates; ++round) {
        const SoakFault fault = dice.Roll();
        ++families[fault.family];
        Arrange(fault);
        rig_.SetUpdateSpeedup(kFaultSpeedup);
        const ToolCall faulted = Update();
        const DeviceState after = Settle();
        const Claim claim = Claim::Of(faulted);
        ++outcomes[OutcomeOf(claim, faulted)];
        if (const std::string falsehood = claim.FalseAbout(after); !falsehood.empty()) {
            ++falseResults;
            ADD_FAILURE() << "round " << round << " [" << fault.settings << "]: the tool "
                          << falsehood << ", the device is " << after.Text() << "\n"
                          << faulted.out << faulted.err;
        }

        Repair(after);
        rig_.SetUpdateSpeedup(kCleanSpeedup);
        const ToolCall clean = Update();
        const DeviceState recovered = Settle();
        if (!Claim::Of(clean).updated || !recovered.Updated()) {
            ++stranded;
            ADD_FAILURE() << "round " << round << " [" << fault.settings
                          << "]: a clean update afterwards left the device " << recovered.Text()
                          << "\n"
                          << clean.out << clean.err;
        }
    }
    std::cout << "soak: seed " << seed << ", " << updates << " faulted updates, " << falseResults
              << " false results, " << stranded << " stranded devices\n";
    for (const auto& [outcome, count] : outcomes) {
        std::cout << "soak:   reported " << outcome << ": " << count << "\n";
    }
    for (const auto& [family, count] : families) {
        std::cout << "soak:   fault " << family << ": " << count << "\n";
    }
}

}  // namespace
}  // namespace krm::test
