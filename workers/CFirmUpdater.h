#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "device/CDeviceCommApp.h"
#include "workers/DeviceMode.h"
#include "workers/Thread.h"
#include "workers/UpdateJob.h"
#include "workers/UpdateOutcome.h"
#include "workers/UpdateState.h"

namespace krm {

class CUpdateLock;

// Carries out one firmware update on its own thread: update mode (command 1), a wait for the
// device to come back with an open link, every component of the job (command 138), update mode
// left again, a wait for the device back in normal mode and a check of its versions, and the
// result posted as (status, 0) to the job's window. The device's update lock is held for the
// whole run; when another program holds it, nothing is sent and the result is kStatusDeviceBusy.
//
// The sequence does not look at stop requests; the owner keeps the job's data, the command
// interface and itself alive until the thread has ended (the destructor joins it).
class CFirmUpdater : public Thread {
  public:
    static constexpr uint32_t kStopTimeoutMs = 20000;

    // Told every change of the update thread's state, on that thread: it may only post.
    using StateObserver = void (*)(const UpdateState& state, uintptr_t context);

    CFirmUpdater() = default;
    ~CFirmUpdater() override;

    // Before Start: the shared command interface (not owned) and a copy of the job.
    void SetCommandInterface(CDeviceCommApp* comm) { commandInterface = comm; }
    void SetJob(const UpdateJob& newJob) { job = newJob; }
    // Before Start: the place on the bus of the device the owner's link was opened on, the key
    // of the lock the run holds. Without one, the device the bus lists when the run begins.
    void SetDevicePlace(std::string place) { devicePlace = std::move(place); }
    // Before Start, optional.
    void SetStateObserver(StateObserver observer, uintptr_t context);
    void Clear();

    // Waits without limit until the update thread has ended: its own time-outs bound it, and
    // the link must stay open under it until then.
    void WaitUntilEnded();

    // How the last update ended, in more detail than its status; read it once the thread has
    // ended (WaitUntilEnded), not before.
    const UpdateOutcome& Outcome() const { return outcome; }

  protected:
    int Run() override;

  private:
    bool TakeDeviceLock(CUpdateLock& deviceLock);
    int RunSteps();
    int Decided(int status);
    int EnterUpdateMode();
    bool WaitForLink(DeviceMode mode, int pauses);
    void Ramp();
    int WriteComponents();
    int ConfirmVersions();
    CLinkOwner::Versions ReadWrittenVersions();
    bool EveryWrittenTold(const CLinkOwner::Versions& versions) const;
    int DispatchModeCommand(uint8_t value);
    void Enter(const UpdateState& next);
    static void OnTransferProgress(int value, uint32_t acceptedBytes, uintptr_t self);

    CDeviceCommApp* commandInterface = nullptr;
    UpdateJob job;
    std::string devicePlace;
    std::atomic<uint32_t> currentIndex{0};
    std::atomic<uint32_t> entryCount{0};
    UpdateState state;      // the update thread's own; others learn it through the observer
    UpdateOutcome outcome;  // written by the update thread only
    StateObserver stateObserver = nullptr;
    uintptr_t observerContext = 0;
};

}  // namespace krm
