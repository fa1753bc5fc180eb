#pragma once

#include <cstddef>

namespace krm {

// The numbered commands the updater itself issues.
inline constexpr int kCommandRestart = 1;  // value 0: into update mode, 1: into normal mode
inline constexpr int kCommandReadVersion = 11;
inline constexpr int kCommandWriteComponent = 138;

// Command 11: B[0] selects the component; its 16-byte version text comes back at B[4..19],
// zero-terminated by B[20].
inline constexpr size_t kVersionTextAt = 4;
inline constexpr size_t kVersionTextLength = 16;

}  // namespace krm
