#pragma once

namespace krm {

// While it lives, the system's timers run at 1 ms resolution, so the transfer's 1 ms pauses last
// about 1 ms. Windows' default of 15.6 ms would stretch an update many times over; raising it
// costs power, so only the update holds one.
class CTimerResolution {
  public:
    CTimerResolution();
    ~CTimerResolution();

    CTimerResolution(const CTimerResolution&) = delete;
    CTimerResolution& operator=(const CTimerResolution&) = delete;

    // Whether the 1 ms resolution was granted.
    bool IsFine() const { return fine_; }

  private:
    bool fine_ = false;
};

}  // namespace krm
