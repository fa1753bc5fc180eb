#include "tests/cli/EmulatedToolRig.h"

#include <fstream>

#include "emulator/CModelSettingsParser.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "tests/support/FaultCell.h"
#include "tests/support/MatrixPackage.h"

namespace krm::test {
namespace {

constexpr const char* kFirstSegmentOfAWrite = "> 80 00";
constexpr const char* kLeaveUpdateMode = "> 80 00 01 00 01";

// A tool run leaves the mode reports it did not pump behind in this thread's queue.
void DrainMessages() {
    Message message;
    while (MessageQueue::ForCurrentThread().Take(&message)) {
    }
}

}  // namespace

EmulatedToolRig::EmulatedToolRig(const std::string& settings, uint32_t updateSpeedup)
    : updateSpeedup_(updateSpeedup) {
    ModelSettings parsed;
    if (CModelSettingsParser::Parse(settings, &parsed)) {
        device_ = CBusDeviceAdapter::Create(bus_, parsed);
        device_->Start();
    }
}

EmulatedToolRig::~EmulatedToolRig() {
    HidBus::Install(nullptr);
    if (device_) {
        device_->Stop();
    }
    Clock::SetSpeedup(1);
    DrainMessages();
}

void EmulatedToolRig::WriteMatrixPackage(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = MatrixPackage();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string EmulatedToolRig::DifferenceFromMatrixPackage() {
    return device_->WithModel(
        [](const CDeviceModel& model) { return test::DifferenceFromMatrixPackage(model); });
}

ToolCall EmulatedToolRig::Run(const std::vector<std::string>& args) {
    DrainMessages();
    Arm();
    return ToolCall::Run(args);
}

// A tool call hands the system's bus back when it ends, so each call gets this one again.
void EmulatedToolRig::Arm() {
    leaveRequests_ = 0;
    HidBus::Install(&tracing_);
    Clock::SetSpeedup(kMatrixFindSpeedup);
    armed_ = true;
}

void EmulatedToolRig::OnLine(const std::string& line) {
    if (line.starts_with(kFirstSegmentOfAWrite) && armed_.exchange(false)) {
        Clock::SetSpeedup(updateSpeedup_);
    }
    if (line.starts_with(kLeaveUpdateMode)) {
        ++leaveRequests_;
    }
}

}  // namespace krm::test
