#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/CComponentLoader.h"
#include "emulator/CDeviceCommandTable.h"
#include "emulator/CFaultPlan.h"
#include "emulator/CFrameSchedule.h"
#include "emulator/COutputQueue.h"
#include "emulator/CRegisterStore.h"
#include "emulator/CRequestAssembler.h"
#include "emulator/CSubFileLoader.h"
#include "emulator/CTickExtender.h"
#include "emulator/ModelMessageHeader.h"
#include "emulator/ModelOutput.h"
#include "emulator/ModelSettings.h"

namespace krm {

// The emulated KRM-2468: a state machine fed with the host's output reports and a clock value,
// producing input reports and bus actions that its adapter delivers when they are due. It never
// waits and is not thread-safe: the adapter serialises every call. Times are the platform's
// wrapping millisecond ticks.
class CDeviceModel {
  public:
    explicit CDeviceModel(ModelSettings settings = {});

    // What the bus shows.
    bool IsOnBus() const { return onBus_; }
    ModelMode Mode() const { return mode_; }
    uint16_t ProductId() const { return ProductOf(mode_); }
    // On the bus, but its output endpoint takes no report (the plan's stall).
    bool IsStalled() const { return onBus_ && stalled_; }

    // One output report without the identifier byte: 64 bytes, a shorter one is zero-padded.
    // False when the device is off the bus or stalled, or the report is empty or too long. With a
    // report time the report takes the next free output frame and the device sees it when that
    // frame has gone.
    bool ReceiveOutputReport(uint32_t nowTick, std::span<const uint8_t> report);

    // Milliseconds until the frame of the last output report taken has gone: how long the
    // host's write of it blocks. 0 without a report time.
    uint32_t WriteReturnsInMs(uint32_t nowTick);

    // The next output that is due at `nowTick`, at most one input report per frame. Taking a bus
    // action applies it to the model.
    std::optional<ModelOutput> TakeOutput(uint32_t nowTick);

    // Milliseconds until the next output is due (0 = now); empty when nothing is queued.
    std::optional<uint32_t> NextOutputInMs(uint32_t nowTick);

    // Unsolicited traffic; false when the device is off the bus or the text does not fit.
    bool SendNotification(uint32_t nowTick, uint8_t kind, uint16_t value);
    bool SendCompletionNotice(uint32_t nowTick, uint8_t result);
    bool SendText(uint32_t nowTick, uint8_t tag, std::string_view text);

    // Operator actions; the adapter does the bus side itself. Unplug loses queued output, a
    // restart in progress and a transfer in progress; Plug comes back in the current mode.
    void Unplug();
    void Plug();
    void SetMode(ModelMode mode) { mode_ = mode; }  // while off the bus
    void SetVersion(size_t kind, std::string text);
    void SetVersionsInUpdateMode(bool answer) { settings_.versionsInUpdateMode = answer; }
    void SetTiming(const ModelTiming& timing) { settings_.timing = timing; }
    void SetFaults(ModelFaultSettings faults);

    const ModelSettings& Settings() const { return settings_; }
    const std::string& Version(size_t kind) const { return settings_.versions.at(kind); }
    std::span<const uint8_t> StoredImage(size_t kind) const { return loader_.StoredImage(kind); }
    const std::vector<uint8_t>& SubFileSteps() const { return subFile_.StepsRun(); }

  private:
    // What the device does about one request.
    struct Reaction {
        ModelMessageHeader header;
        std::vector<uint8_t> payload;
        uint32_t processingMs = 0;
        bool leaveBus = false;  // leaves the bus after processingMs instead of answering
        std::optional<ModelMode> restartInto;
        bool noticeAfter = false;  // a completion notice follows after the step time
        bool stall = false;        // not answered, and the endpoint takes no more reports
    };

    uint16_t ProductOf(ModelMode mode) const;

    void HandleRequest(uint64_t now, std::span<const uint8_t> message);
    Reaction React(const ModelMessageHeader& request, std::span<const uint8_t> payload);
    Reaction Perform(const ModelCommandRow& row, const ModelMessageHeader& request,
                     std::span<const uint8_t> payload);
    Reaction PerformGeneric(const ModelCommandRow& row, const ModelMessageHeader& request,
                            std::span<const uint8_t> payload);
    Reaction PerformTransfer(const ModelCommandRow& row, const ModelMessageHeader& request,
                             std::span<const uint8_t> payload);

    Reaction Restart(const ModelMessageHeader& request);
    Reaction ReadVersion(const ModelMessageHeader& request);
    Reaction AddressedWrite(const ModelMessageHeader& request, std::span<const uint8_t> payload);
    Reaction AddressedRead(const ModelMessageHeader& request, std::span<const uint8_t> payload);
    Reaction ComponentBlock(const ModelMessageHeader& request, std::span<const uint8_t> payload);
    Reaction ComponentFinish(const ModelMessageHeader& request);
    Reaction SubFileBlock(const ModelMessageHeader& request, std::span<const uint8_t> payload);
    Reaction SubFileStep(const ModelMessageHeader& request);

    static Reaction Accept(const ModelMessageHeader& request, std::vector<uint8_t> payload = {});
    static Reaction Refuse(const ModelMessageHeader& request, ModelRefusal reason);
    static Reaction Verdict(const ModelMessageHeader& request, ModelRefusal refusal);
    static Reaction LeaveBus(uint32_t afterMs);
    static Reaction Stall();
    static void Spoil(ModelAnswerFault fault, ModelMessageHeader* header,
                      std::vector<uint8_t>* payload);

    void Queue(uint64_t now, Reaction reaction, ModelAnswerFault fault);
    uint64_t QueueReports(uint64_t start, const std::vector<ModelInputReport>& reports);
    void ScheduleRestart(uint64_t at, ModelMode target);
    bool QueueUnsolicited(uint32_t nowTick, const std::vector<ModelInputReport>& reports);

    void Apply(const PendingBusAction& action);
    void Leave();
    void Boot();

    ModelSettings settings_;
    ModelMode mode_;
    ModelMode restartMode_ = ModelMode::Normal;
    bool onBus_ = true;
    bool goingAway_ = false;  // answered a restart, or about to leave: takes no more requests
    bool restarting_ = false;
    bool stalled_ = false;

    CTickExtender clock_;
    CFrameSchedule outputFrames_;
    CFrameSchedule inputFrames_;
    COutputQueue queue_;
    CRequestAssembler assembler_;
    CFaultPlan faults_;
    CRegisterStore registers_;
    CComponentLoader loader_;
    CSubFileLoader subFile_;
    std::array<std::optional<std::string>, kComponentKinds> flashedVersions_;
};

}  // namespace krm
