#pragma once

namespace krm {

// Whether a window can be shown at all, decided before Qt is started, so that a session without
// a display gets one clear line instead of the platform plugin's diagnostics.
class DisplayCheck {
  public:
    static constexpr const char* kNoDisplayMessage =
        "krm2468-updater: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
        "is set); run it from a desktop session.";

    static bool Available();
};

}  // namespace krm
