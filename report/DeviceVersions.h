#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "workers/CLinkOwner.h"

namespace krm {

// The device's version texts in slot order, "---" where the device did not tell.
std::vector<std::string> VersionTexts(const CLinkOwner::Versions& versions);

// A component's tag as the tool names it, without its padding ("FQI").
std::string ComponentName(size_t kind);

// One line per component: its tag and the device's version text.
void PrintVersions(std::ostream& out, const CLinkOwner::Versions& versions);

}  // namespace krm
