#pragma once

#include <span>

#include "device/CommandRow.h"

namespace krm {

// The constant table of the numbered commands: one row per code, 0 to 166, each naming the
// handler that runs it. Most rows are pure data for the common handler.
class CommandTable {
  public:
    static constexpr int kCodeCount = 167;

    static std::span<const CommandRow> Rows();

    // The row of `code`, or null when the table has none.
    static const CommandRow* Find(int code);

    // Runs the handler of `code`: its status, or -5 when the table has no row for it.
    static int Run(int code, CDeviceChannel* channel, CommandBlock* block);
};

}  // namespace krm
