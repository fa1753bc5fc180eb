#pragma once

namespace krm {

// Whether a window can be shown at all, decided before the toolkit starts, so that a session
// without a desktop gets one clear line instead of the toolkit's diagnostics. On Linux that is a
// display server (DISPLAY, WAYLAND_DISPLAY, or a Qt platform chosen outright); on Windows the
// interactive window station every desktop program has (a service has none).
class DisplayCheck {
  public:
    static constexpr const char* kNoDisplayMessage =
        "krm2468-updater: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
        "is set); run it from a desktop session.";

    static bool Available();
};

}  // namespace krm
