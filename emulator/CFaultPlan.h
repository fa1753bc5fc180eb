#pragma once

#include <cstdint>
#include <map>

#include "emulator/ModelFaultSettings.h"

namespace krm {

// The scripted faults of one device, with the request counts their rules refer to.
class CFaultPlan {
  public:
    explicit CFaultPlan(ModelFaultSettings settings = {});

    const ModelFaultSettings& Settings() const { return settings_; }

    // Counts one request of `opcode`; the first rule that covers this attempt decides.
    ModelAnswerFault OnRequest(uint16_t opcode);

    // True once, when the plan unplugs at `point` (and, for a block, at `blockIndex`).
    bool TakeUnplug(ModelUnplugPoint point, uint32_t blockIndex = 0);

    // True once, when the plan stalls the output endpoint at component block `blockIndex`.
    bool TakeStall(uint32_t blockIndex);

    // The result byte a last block answer carries instead of `natural`.
    uint8_t LastBlockResult(uint8_t natural) const;

  private:
    static bool Covers(const ModelAnswerFaultRule& rule, uint16_t opcode, uint32_t attempt);

    ModelFaultSettings settings_;
    std::map<uint16_t, uint32_t> attempts_;
    bool unplugTaken_ = false;
    bool stallTaken_ = false;
};

}  // namespace krm
