#pragma once

#include <optional>

#include "report/SupportReport.h"
#include "workers/CLinkOwner.h"

namespace krm {

// The KRM-2468 the active bus shows now, for a report, with the versions read from it; none
// when the bus shows none.
std::optional<SupportReport::Device> ReportDevice(const CLinkOwner::Versions& versions);

}  // namespace krm
