#pragma once

#include <functional>

class QWidget;

namespace krm {

// Asks the window system to draw the user's attention to a window (the urgency hint: a blinking
// task bar entry) until it is activated. Qt's offscreen platform keeps no such state, so tests put
// a sink in its place.
class CWindowAlert {
  public:
    using Sink = std::function<void(QWidget* window)>;

    static void Alert(QWidget* window);
    // Replaces the window system for tests; an empty sink restores it.
    static void InstallSink(Sink sink);
};

}  // namespace krm
