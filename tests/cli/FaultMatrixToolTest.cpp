// Every fault of the emulator's plan at every point of an update, through krm2468-tool update:
// the status the update posts, the exit code and last line, and a second update afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "emulator/CModelSettingsParser.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"
#include "platform/MessageQueue.h"
#include "platform/TracingHidBus.h"
#include "resources/PackageBuilder.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/FaultCell.h"

namespace krm::test {
namespace {

constexpr int kStayedInUpdateMode = -18;

// The emulated device of one cell on an in-process bus, installed as the system's bus, so that
// one device lives through both tool calls. The clock speeds up once the update's first request
// (a write: finding the device only reads) reaches the device.
class MatrixRig {
  public:
    explicit MatrixRig(const FaultCell& cell) : cell_(cell) {
        ModelSettings settings;
        if (CModelSettingsParser::Parse(cell.settings, &settings)) {
            device_ = CBusDeviceAdapter::Create(bus_, settings);
            device_->Start();
        }
    }
    ~MatrixRig() {
        HidBus::Install(nullptr);
        if (device_) {
            device_->Stop();
        }
    }
    MatrixRig(const MatrixRig&) = delete;
    MatrixRig& operator=(const MatrixRig&) = delete;

    bool Configured() const { return device_ != nullptr; }
    // Requests to leave update mode written since the last Arm.
    size_t LeaveRequests() const { return leaveRequests_; }
    CBusDeviceAdapter& Device() { return *device_; }

    // Slow until the update begins, then the cell's speed-up. A tool call hands the system's
    // bus back when it ends, so each call gets this one again.
    void Arm() {
        leaveRequests_ = 0;
        HidBus::Install(&tracing_);
        Clock::SetSpeedup(kMatrixFindSpeedup);
        armed_ = true;
    }

  private:
    static constexpr const char* kFirstSegmentOfAWrite = "> 80 00";
    static constexpr const char* kLeaveUpdateMode = "> 80 00 01 00 01";

    // Finding the device only reads; the update's first request writes.
    void OnLine(const std::string& line) {
        if (line.starts_with(kFirstSegmentOfAWrite) && armed_.exchange(false)) {
            Clock::SetSpeedup(cell_.speedup);
        }
        if (line.starts_with(kLeaveUpdateMode)) {
            ++leaveRequests_;
        }
    }

    const FaultCell& cell_;
    EmulatedHidBus bus_;
    std::shared_ptr<CBusDeviceAdapter> device_;
    TracingHidBus tracing_{bus_, [this](const std::string& line) { OnLine(line); }};
    std::atomic<bool> armed_{false};
    std::atomic<size_t> leaveRequests_{0};
};

class ToolFaultMatrixTest : public ::testing::TestWithParam<FaultCell> {
  protected:
    void SetUp() override {
        package_ = std::filesystem::temp_directory_path() /
                   ("krm-fault-matrix-" + std::to_string(::getpid()) + "-" + GetParam().name);
        const std::vector<uint8_t> bytes =
            PackageBuilder()
                .Add(ComponentBuilder(PackageKind::Uamc, kMatrixUamcBytes).Version(kMatrixVersion))
                .Add(ComponentBuilder(PackageKind::Fwup, kMatrixFwupBytes).Version(kMatrixVersion))
                .Build();
        std::ofstream(package_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override {
        std::filesystem::remove(package_);
        Clock::SetSpeedup(1);
        DrainMessages();
    }

    // A tool run leaves the mode reports it did not pump behind in this thread's queue.
    static void DrainMessages() {
        Message message;
        while (MessageQueue::ForCurrentThread().Take(&message)) {
        }
    }

    ToolCall Update(MatrixRig& rig) {
        DrainMessages();
        rig.Arm();
        return ToolCall::Run({"--json", "update", "--package", package_.string(), "--yes"});
    }

    // The status the run's one line reports, after checking that line and the exit code.
    static int StatusOf(const ToolCall& call) {
        const nlohmann::json last = call.LastJson();
        if (!last.is_object() || !last.contains("status") || !last["status"].is_number_integer()) {
            ADD_FAILURE() << "no status line in: " << call.out;
            return 1;
        }
        const int status = last["status"].get<int>();
        EXPECT_EQ(std::count(call.out.begin(), call.out.end(), '\n'), 1) << call.out;
        EXPECT_EQ(last.value("updated", status != 0), status == 0) << call.out;
        EXPECT_EQ(last.contains("phase"), status != 0) << call.out;
        EXPECT_EQ(last.value("stayed_in_update_mode", false), status == kStayedInUpdateMode);
        const int exitCode = status == 0 ? 0 : status == kStayedInUpdateMode ? 3 : 1;
        EXPECT_EQ(call.exitCode, exitCode) << call.err;
        return status;
    }

    // The one line without the words meant for people, in the tool's order.
    static std::string Brief(const ToolCall& call) {
        nlohmann::ordered_json last = nlohmann::ordered_json::parse(call.out, nullptr, false);
        if (last.is_object()) {
            last.erase("meaning");
            last.erase("versions");
        }
        return last.dump();
    }

    std::filesystem::path package_;
};

TEST_P(ToolFaultMatrixTest, PostsThePromisedResultAndTheDeviceTakesASecondUpdate) {
    const FaultCell& cell = GetParam();
    MatrixRig rig(cell);
    ASSERT_TRUE(rig.Configured()) << cell.settings;

    const ToolCall first = Update(rig);
    const int status = StatusOf(first);
    EXPECT_TRUE(cell.Expects(status))
        << "got " << status << ", expected " << cell.ExpectedText() << "\n"
        << first.err;
    if (status != 0) {
        EXPECT_NE(first.err.find("Failed to update firmware. (status " + std::to_string(status)),
                  std::string::npos)
            << first.err;
    }

    if (const std::optional<size_t> leaves = cell.LeaveRequests()) {
        EXPECT_EQ(rig.LeaveRequests(), *leaves) << "requests to leave update mode";
    }

    if (cell.afterwards == Afterwards::Replug) {
        rig.Device().Plug();
    } else if (cell.afterwards == Afterwards::Repair) {
        rig.Device().WithModel([](CDeviceModel& model) { model.SetFaults({}); });
    }
    const ToolCall second = Update(rig);
    const int secondStatus = StatusOf(second);
    EXPECT_EQ(secondStatus, 0) << second.err;

    std::cout << cell.Row("tool", status,
                          "exit " + std::to_string(first.exitCode) + ", " + Brief(first),
                          secondStatus)
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ToolFaultMatrixTest, ::testing::ValuesIn(FaultCells()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace krm::test
