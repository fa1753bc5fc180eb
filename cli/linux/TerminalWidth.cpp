/*
 * Reads a terminal's column count, with a default when the query fails or gives zero.
 */
#include "cli/TerminalWidth.h"

#include <sys/ioctl.h>

namespace krm {

size_t TerminalWidth(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return kDefaultTerminalWidth;
    }
    return size.ws_col;
}

}  // namespace krm
