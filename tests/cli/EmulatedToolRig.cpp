#include "tests/cli/EmulatedToolRig.h"

#include <algorithm>
#include <fstream>

#include "emulator/CModelSettingsParser.h"
#include "firmware/ComponentKind.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "resources/PackageBuilder.h"
#include "tests/support/FaultCell.h"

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

struct MatrixComponent {
    const char* name;
    PackageKind kind;
    size_t slot;
    uint32_t bytes;
};
constexpr MatrixComponent kMatrixComponents[] = {
    {"UAMC", PackageKind::Uamc, kKindUamc, kMatrixUamcBytes},
    {"FWUP", PackageKind::Fwup, kKindFwup, kMatrixFwupBytes}};

std::vector<uint8_t> MatrixImage(const MatrixComponent& component) {
    return ComponentBuilder(component.kind, component.bytes).Version(kMatrixVersion).Build();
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
    const std::vector<uint8_t> bytes =
        PackageBuilder()
            .Add(ComponentBuilder(PackageKind::Uamc, kMatrixUamcBytes).Version(kMatrixVersion))
            .Add(ComponentBuilder(PackageKind::Fwup, kMatrixFwupBytes).Version(kMatrixVersion))
            .Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string EmulatedToolRig::DifferenceFromMatrixPackage() {
    return device_->WithModel([](CDeviceModel& model) {
        std::string difference;
        if (!model.IsOnBus() || model.Mode() != ModelMode::Normal) {
            difference += "not on the bus in normal mode; ";
        }
        for (const MatrixComponent& component : kMatrixComponents) {
            const std::string name = component.name;
            if (!std::ranges::equal(model.StoredImage(component.slot), MatrixImage(component))) {
                difference += name + " stores another image; ";
            }
            if (model.Version(component.slot) != kMatrixVersion) {
                difference += name + " runs " + model.Version(component.slot) + "; ";
            }
        }
        return difference;
    });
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
