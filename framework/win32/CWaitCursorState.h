#pragma once

namespace krm {

// How many wait cursors are shown: a dialog keeps the wait cursor while one is, instead of the
// arrow the system would set again as the mouse moves.
class CWaitCursorState {
  public:
    static void Enter();
    static void Leave();
    static bool Active();
};

}  // namespace krm
