#include "app/DisplayCheck.h"

#include <windows.h>

namespace krm {

// An interactive program on Windows always has its user's desktop; only a process in a window
// station without one (a service's) cannot show a window.
bool DisplayCheck::Available() {
    const HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    return station != nullptr &&
           GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr) &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace krm
