#pragma once

#include "device/CommandRow.h"

namespace krm {

// The handler of every ordinary row: request from the row's block bytes, answer checked against
// the row, results stored only when the command succeeds.
int RunCommonCommand(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

// A code the device offers no command for: nothing is sent, -5.
int RejectUnsupported(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

}  // namespace krm
