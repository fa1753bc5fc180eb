#pragma once

#include <cstddef>

namespace krm {

inline constexpr size_t kDefaultTerminalWidth = 80;

// Columns of the terminal behind `fd`, or kDefaultTerminalWidth when it does not say.
size_t TerminalWidth(int fd);

}  // namespace krm
