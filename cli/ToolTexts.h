#pragma once

namespace krm {

// The same words for the same fact, whichever subcommand meets it.
inline constexpr char kNoDeviceFound[] =
    "No KRM-2468 found. Connect it to this computer with its USB cable and try again.";

}  // namespace krm
