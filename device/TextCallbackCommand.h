#pragma once

#include "device/CommandRow.h"

namespace krm {

// Installs the block's text function as the channel's text callback when B[0] is not 0, clears
// the slot when it is 0, then sends the row's write. The slot keeps its new content whatever the
// device answers.
int SetTextCallback(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block);

}  // namespace krm
