#include "workers/CFirmUpdater.h"

#include <algorithm>

#include "device/CommandStatus.h"
#include "device/TransferProgress.h"
#include "platform/CTimerResolution.h"
#include "platform/CUpdateLock.h"
#include "platform/Clock.h"
#include "workers/DeviceMode.h"
#include "workers/DevicePlace.h"

namespace krm {
namespace {

constexpr int kModeCommand = 1;
constexpr int kWriteComponentCommand = 138;
constexpr uint8_t kEnterUpdateMode = 0;
constexpr uint8_t kLeaveUpdateMode = 1;
constexpr int kModeAttempts = 4;
constexpr uint32_t kPollMs = 200;
constexpr int kReturnPauses = 601;   // about 120 s for the device to come back
constexpr int kLinkPauses = 26;      // about 5 s after the ramp
constexpr int kConfirmPauses = 151;  // about 30 s to come back in normal mode after the writes
constexpr int kVersionReadAttempts = 3;
constexpr int kRampSteps = 20;
constexpr uint32_t kRampPauseMs = 500;

// Positions of command 138's fields in the block; the pointers travel in block.pointers.
constexpr size_t kComponentLengthAt = 4;

// A link its owner opened in `mode`: until the owner has closed the one from before a restart,
// that one may still look ready.
bool LinkReadyIn(const CDeviceCommApp& comm, DeviceMode mode) {
    return lastMode.load() == mode && comm.linkReady.load() != 0 && comm.OpenMode() == mode;
}

}  // namespace

CFirmUpdater::~CFirmUpdater() {
    Stop(kStopTimeoutMs);
    Join();
    if (commandInterface != nullptr) {
        commandInterface->CloseLink();
    }
    Clear();
}

void CFirmUpdater::WaitUntilEnded() {
    Stop(kStopTimeoutMs);
    Join();
}

void CFirmUpdater::SetStateObserver(StateObserver observer, uintptr_t context) {
    stateObserver = observer;
    observerContext = context;
}

void CFirmUpdater::Clear() {
    commandInterface = nullptr;
    job = UpdateJob{};
    devicePlace.clear();
    state = UpdateState{};
    SetStateObserver(nullptr, 0);
}

int CFirmUpdater::Run() {
    const CTimerResolution fineTimer;  // the transfer paces its frames in 1 ms steps
    // Held for the whole run, until the result is posted: no other program may restart the
    // device, or talk to it, until this one has done with it.
    CUpdateLock deviceLock;
    outcome = UpdateOutcome{};
    outcome.status = TakeDeviceLock(deviceLock) ? RunSteps() : kStatusDeviceBusy;
    // The status as its 32-bit pattern, as every worker message carries a signed value.
    const auto status = static_cast<uint32_t>(outcome.status);
    WindowRegistry::Post(job.targetWindow, Message{job.resultMessage, status, 0});
    return 0;
}

// False only when another holder has the lock: then nothing at all is sent. The owner's place
// counts even when the device has just left the bus: another program may be restarting it. A
// device whose place nobody knows, or a lock that cannot be had at all, does not stop the update.
bool CFirmUpdater::TakeDeviceLock(CUpdateLock& deviceLock) {
    const std::string place =
        devicePlace.empty() ? DevicePlace::OfMode(HidBus::Active(), lastMode.load()) : devicePlace;
    return place.empty() || deviceLock.Take(place) != CUpdateLock::Result::kBusy;
}

int CFirmUpdater::RunSteps() {
    if (commandInterface == nullptr) {
        return kStatusNoLink;
    }
    if (lastMode.load() == kModeNormal) {
        Enter({UpdatePhase::kEnteringUpdateMode});
        const int entered = EnterUpdateMode();
        if (entered != kStatusOk) {
            return Decided(entered);
        }
        if (!WaitForLink(kModeUpdate, kReturnPauses)) {
            return Decided(kStatusNoUpdateMode);
        }
    }
    entryCount.store(job.count);
    currentIndex.store(0);
    Enter({UpdatePhase::kWaitingForDevice});
    Ramp();
    if (!WaitForLink(kModeUpdate, kLinkPauses)) {
        return Decided(kStatusNoUpdateMode);
    }
    const int written = Decided(WriteComponents());
    // Leave update mode whether the writes succeeded or not; this result is not reported.
    Enter({UpdatePhase::kLeavingUpdateMode});
    DispatchModeCommand(kLeaveUpdateMode);
    if (written != kStatusOk) {
        return written;  // the write's own failure, which nothing after it may mask
    }
    Enter({UpdatePhase::kConfirming});
    return Decided(ConfirmVersions());
}

int CFirmUpdater::Decided(int status) {
    outcome.endedIn = state;
    return status;
}

int CFirmUpdater::EnterUpdateMode() {
    int result = kStatusNoLink;
    for (int attempt = 0; attempt < kModeAttempts; ++attempt) {
        result = DispatchModeCommand(kEnterUpdateMode);
        if (result == kStatusOk) {
            break;
        }
    }
    return result;
}

bool CFirmUpdater::WaitForLink(DeviceMode mode, int pauses) {
    for (int pause = 0; pause < pauses; ++pause) {
        if (LinkReadyIn(*commandInterface, mode)) {
            return true;
        }
        Clock::SleepMs(kPollMs);
    }
    return false;
}

void CFirmUpdater::Ramp() {
    const UpdateEntry& first = job.entries[0];
    for (int step = 1; step <= kRampSteps; ++step) {
        if (first.progress != nullptr) {
            first.progress(step, 0, first.context);
        }
        Clock::SleepMs(kRampPauseMs);
    }
}

int CFirmUpdater::WriteComponents() {
    int result = kStatusOk;
    const uint32_t count = std::min<uint32_t>(entryCount.load(), kComponentKinds);
    for (uint32_t index = 0; index < count; ++index) {
        currentIndex.store(index);
        Enter({UpdatePhase::kWriting, index});
        const UpdateEntry& entry = job.entries[index];
        result = commandInterface->WithBlock([&](CommandBlock& block) {
            block.pointers.data = entry.data;
            block.SetU32(kComponentLengthAt, entry.length);
            // Through this object, which learns the bytes written and passes every value on.
            block.pointers.progress = &CFirmUpdater::OnTransferProgress;
            block.pointers.context = reinterpret_cast<uintptr_t>(this);
            const int status = commandInterface->Dispatch(kWriteComponentCommand);
            block.pointers = {};
            return status;
        });
        if (result != kStatusOk) {
            break;
        }
        outcome.written = index + 1;
    }
    return result;
}

// Back in normal mode, every written component must report the version it was given.
int CFirmUpdater::ConfirmVersions() {
    if (!WaitForLink(kModeNormal, kConfirmPauses)) {
        return kStatusStayedInUpdateMode;
    }
    const CLinkOwner::Versions versions = ReadWrittenVersions();
    outcome.versionsAfter = versions;
    for (uint32_t index = 0; index < outcome.written; ++index) {
        const UpdateEntry& entry = job.entries[index];
        const std::optional<std::wstring> reads =
            entry.kind < versions.size() ? versions[entry.kind] : std::nullopt;
        if (reads != entry.versionText) {
            outcome.mismatch = UpdateOutcome::Mismatch{entry.kind, reads, entry.versionText};
            return kStatusVersionMismatch;
        }
    }
    return kStatusOk;
}

// A device that has just restarted may miss an answer, so a version that did not come is asked
// for again; a version that came is final.
CLinkOwner::Versions CFirmUpdater::ReadWrittenVersions() {
    CLinkOwner::Versions versions = CLinkOwner::ReadVersionsOf(*commandInterface);
    for (int attempt = 1; attempt < kVersionReadAttempts && !EveryWrittenTold(versions);
         ++attempt) {
        Clock::SleepMs(kPollMs);
        versions = CLinkOwner::ReadVersionsOf(*commandInterface);
    }
    return versions;
}

bool CFirmUpdater::EveryWrittenTold(const CLinkOwner::Versions& versions) const {
    for (uint32_t index = 0; index < outcome.written; ++index) {
        const size_t kind = job.entries[index].kind;
        if (kind >= versions.size() || !versions[kind]) {
            return false;
        }
    }
    return true;
}

int CFirmUpdater::DispatchModeCommand(uint8_t value) {
    return commandInterface->WithBlock([&](CommandBlock& block) {
        block.bytes[CommandBlock::kValue] = value;
        return commandInterface->Dispatch(kModeCommand);
    });
}

void CFirmUpdater::Enter(const UpdateState& next) {
    if (next == state) {
        return;
    }
    state = next;
    if (stateObserver != nullptr) {
        stateObserver(state, observerContext);
    }
}

// Runs on this thread inside command 138.
void CFirmUpdater::OnTransferProgress(int value, uint32_t acceptedBytes, uintptr_t self) {
    auto* updater = reinterpret_cast<CFirmUpdater*>(self);
    const uint32_t index = updater->currentIndex.load();
    const UpdateEntry& entry = updater->job.entries[index];
    const UpdatePhase phase =
        value >= kLastBlockAccepted ? UpdatePhase::kFinishing : UpdatePhase::kWriting;
    updater->Enter({phase, index, acceptedBytes});
    if (entry.progress != nullptr) {
        entry.progress(value, acceptedBytes, entry.context);
    }
}

}  // namespace krm
