/*
 * Decides which scripted fault hits a request, from per-opcode request counts, and lets the unplug
 * and the stall fire once each.
 */
#include "emulator/CFaultPlan.h"

#include <utility>

namespace krm {

CFaultPlan::CFaultPlan(ModelFaultSettings settings) : settings_(std::move(settings)) {}

ModelAnswerFault CFaultPlan::OnRequest(uint16_t opcode) {
    // A new opcode starts at zero, so its first request is attempt 1.
    const uint32_t attempt = ++attempts_[opcode];
    for (const ModelAnswerFaultRule& rule : settings_.answerFaults) {
        if (Covers(rule, opcode, attempt)) {
            return rule.fault;
        }
    }
    return ModelAnswerFault::None;
}

bool CFaultPlan::TakeUnplug(ModelUnplugPoint point, uint32_t blockIndex) {
    const bool blockMatches =
        point != ModelUnplugPoint::AtBlock || blockIndex == settings_.unplugBlock;
    if (unplugTaken_ || point != settings_.unplugAt || !blockMatches) {
        return false;
    }
    // Set on a full match only, so earlier blocks leave the unplug armed.
    unplugTaken_ = true;
    return true;
}

bool CFaultPlan::TakeStall(uint32_t blockIndex) {
    if (stallTaken_ || settings_.stallBlock != blockIndex) {
        return false;
    }
    stallTaken_ = true;
    return true;
}

uint8_t CFaultPlan::LastBlockResult(uint8_t natural) const {
    return settings_.lastBlockResult != 0 ? settings_.lastBlockResult : natural;
}

bool CFaultPlan::Covers(const ModelAnswerFaultRule& rule, uint16_t opcode, uint32_t attempt) {
    if (rule.opcode != opcode || attempt < rule.attempt) {
        return false;
    }
    // The check above keeps the subtraction from wrapping. A count of zero has no end; otherwise a
    // rule with attempt 2 and count 3 covers attempts 2, 3 and 4.
    return rule.count == 0 || attempt - rule.attempt < rule.count;
}

}  // namespace krm
