#pragma once

namespace krm {

// While it lives, a first Ctrl+C (SIGINT; the console's Ctrl+C event on Windows) or SIGTERM does
// not end the program but writes a warning to `fd`: stopping during a firmware write could leave
// the device without working firmware. The next Ctrl+C or SIGTERM is handled as before. A hangup
// (SIGHUP: the terminal closed) only ever warns. Signals the program was started to ignore stay
// ignored. The previous handling comes back on destruction. One at a time per process.
class InterruptNotice {
  public:
    explicit InterruptNotice(int fd);
    ~InterruptNotice();

    InterruptNotice(const InterruptNotice&) = delete;
    InterruptNotice& operator=(const InterruptNotice&) = delete;

    static constexpr char kWarning[] =
        "\nkrm2468-tool: the firmware is being written. Stopping now could leave the device "
        "without working firmware, so the update goes on. Press Ctrl+C again to stop anyway.\n";
};

}  // namespace krm
