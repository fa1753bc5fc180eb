#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace krm {

// How the answer to one request is spoiled.
enum class ModelAnswerFault {
    None,
    Nak,        // refused with a failure status; the request has no effect
    Drop,       // carried out, but no answer is sent
    BadLength,  // answered with one payload byte too many
    BadKind,    // answered with the other answer kind (write answer for a read, and back)
    BadOpcode,  // answered with the next opcode
};

// Spoils answers to requests of `opcode`: its attempts `attempt` (1 = first request of that
// opcode) to `attempt` + `count` - 1; `count` 0 means every attempt from `attempt` on.
struct ModelAnswerFaultRule {
    ModelAnswerFault fault = ModelAnswerFault::None;
    uint16_t opcode = 0;
    uint32_t attempt = 1;
    uint32_t count = 1;

    bool operator==(const ModelAnswerFaultRule&) const = default;
};

// Where the device leaves the bus on its own and stays away until plugged in again.
enum class ModelUnplugPoint {
    None,
    BeforeRestart,  // on the restart request, instead of answering it
    DuringRestart,  // after answering the restart request: it never comes back
    DuringRamp,     // a while after coming back in update mode, before any transfer
    AtBlock,        // on the component block of the chosen index, instead of answering it
    DuringFinish,   // while finishing a component, instead of answering
};

struct ModelFaultSettings {
    std::vector<ModelAnswerFaultRule> answerFaults;
    uint8_t lastBlockResult = 0;  // forced result byte of every last block answer when non-zero
    ModelUnplugPoint unplugAt = ModelUnplugPoint::None;
    uint32_t unplugBlock = 0;  // block index for ModelUnplugPoint::AtBlock
    // From this component block on, the output endpoint takes no report: the block is never
    // answered, and every later write of the host waits out its time-out (a stalled interrupt
    // OUT endpoint). Until the device leaves the bus or the plan is set again.
    std::optional<uint32_t> stallBlock;
    bool neverReturnInUpdateMode = false;  // a restart into update mode comes back in normal mode
    bool versionsFail = false;             // version reads fail in every mode
    bool keepOld = false;  // finished components are confirmed but not kept: old versions stay
};

}  // namespace krm
