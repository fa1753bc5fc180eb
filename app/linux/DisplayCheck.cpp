#include "app/DisplayCheck.h"

#include <cstdlib>

namespace krm {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// An explicitly chosen Qt platform (offscreen for tests, for example) needs no display server.
bool DisplayCheck::Available() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace krm
