#pragma once

#include "framework/CSleepInhibitor.h"

namespace krm {

// Keeps Windows from sleeping while held, through the calling thread's execution state. Windows
// has no lock for shutdown or the lid here; the state covers system sleep and the idle timer.
class CExecutionStateSource : public CSleepInhibitor::Source {
  public:
    void Inhibit(const std::string& what, const std::string& who, const std::string& why,
                 Granted granted) override;
    void Release(int lock) override;
};

}  // namespace krm
