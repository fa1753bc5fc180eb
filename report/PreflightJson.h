#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "preflight/PreflightCheck.h"

namespace krm {

// The preflight checks as JSON: an array of {id, verdict, found, fix, facts}, for `doctor --json`
// and for any report that carries them.
class PreflightJson {
  public:
    static nlohmann::ordered_json Of(const PreflightCheck& check);
    static nlohmann::ordered_json Of(const std::vector<PreflightCheck>& checks);
};

}  // namespace krm
