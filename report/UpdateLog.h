#pragma once

#include <cstdint>
#include <string>

#include "report/SupportReport.h"
#include "workers/UpdateState.h"

namespace krm {

// The steps of one update with the time each began (clock milliseconds since the update began)
// and how the update ended, for the report.
class UpdateLog {
  public:
    UpdateLog();

    // Enters a step unless it is the one the update is in; true when it is a new one.
    bool Enter(const std::string& phase, const std::string& component = std::string());
    bool Enter(const UpdateState& state, const std::string& component);
    // The same for a state that began at clock tick `tick`, told later by a posted message.
    bool Enter(const UpdateState& state, const std::string& component, uint32_t tick);
    // The update's result, decided in the last step of `phase` (with `component`), or in the
    // step the update is in when `phase` is empty or was never entered.
    void End(int status, const std::string& phase = std::string(),
             const std::string& component = std::string());

    const SupportReport::Update& Update() const { return update_; }

  private:
    bool EnterAt(const std::string& phase, const std::string& component, uint32_t tick);

    uint32_t startTick_;
    SupportReport::Update update_;
};

}  // namespace krm
