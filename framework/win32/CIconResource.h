#pragma once

#include "framework/win32/WindowsApi.h"

namespace krm {

// Icon groups of the program's resources at a given size, each loaded once and kept while the
// program runs (windows and controls show them without owning them).
class CIconResource {
  public:
    // Null when the group is missing.
    static HICON Load(int group, int size);

    // The group every window carries; 0 for the system's default.
    static void SetAppGroup(int group);
    static int AppGroup();
};

}  // namespace krm
