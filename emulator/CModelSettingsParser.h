#pragma once

#include <string>
#include <string_view>

#include "emulator/ModelSettings.h"

namespace krm {

// Reads a "key=value,key=value" settings string onto `settings`, leaving unnamed settings as
// they are. Keys, in docs/emulator.md: mode, product, version, tipa, uamc, fwup, fqi, agpf,
// access, port, serial, replay, versions-in-update, report-ms, restart-ms, finish-ms,
// finish-<tag>-ms, step-ms, ramp-unplug-ms, nak, drop, bad-length, bad-kind, bad-opcode,
// last-block-result, unplug, no-update-mode, versions-fail, keep-old.
class CModelSettingsParser {
  public:
    // False on the first malformed item, with the reason in `error` (when given); `settings` may
    // then hold the items before it.
    static bool Parse(std::string_view text, ModelSettings* settings, std::string* error = nullptr);

  private:
    static bool ApplyItem(std::string_view key, std::string_view value, ModelSettings* settings);
    static bool ApplyTiming(std::string_view key, std::string_view value, ModelTiming* timing);
    static bool ApplyFault(std::string_view key, std::string_view value,
                           ModelFaultSettings* faults);
    static bool ApplyHostAccess(std::string_view value, ModelHostAccess* access);
    static bool ApplyVersion(std::string_view key, std::string_view value, ModelSettings* settings);
};

}  // namespace krm
