#pragma once

#include <string>

#include "workers/UpdateState.h"

namespace krm {

// The step of an update as people read it ("writing UAMC"); `tag` names the entry being written
// or finished.
std::string PhaseText(UpdatePhase phase, const std::string& tag);

// The same step as a fixed key for programs ("writing"); tool-side steps before the update thread
// have their own.
const char* PhaseKey(UpdatePhase phase);

}  // namespace krm
