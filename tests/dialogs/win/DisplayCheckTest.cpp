// The program's check for a display on Windows: a program started on the user's desktop always
// has one, whatever variables a Linux display server would need (wine passes DISPLAY on; Windows
// has none).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/DisplayCheck.h"

namespace krm::test {
namespace {

TEST(DisplayCheckTest, TheInteractiveDesktopIsThereWithoutAnyDisplayVariable) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    _putenv_s("DISPLAY", "");
    _putenv_s("WAYLAND_DISPLAY", "");
    EXPECT_TRUE(DisplayCheck::Available());
    _putenv_s("DISPLAY", saved.c_str());
}

}  // namespace
}  // namespace krm::test
