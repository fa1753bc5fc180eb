// The program's check for a display on Linux: any one of the display servers' variables, or a
// Qt platform chosen outright, and nothing when all are unset or empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app/DisplayCheck.h"

namespace krm::test {
namespace {

// SetUp and TearDown clear and restore just these names. A case that sets another variable needs
// it added here, or its value stays set for the tests that follow.
constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

struct DisplayCase {
    const char* name;
    // An empty map leaves all three variables unset, whereas EmptyDisplay sets one to an empty
    // value; the check has to treat both as no display.
    std::map<std::string, std::string> set;
    bool available;
};

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {
  protected:
    // Copies each value before unsetenv, because the pointer from getenv need not stay valid after
    // the environment changes. A variable that was unset gets no entry in saved_.
    void SetUp() override {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name)) {
                saved_[name] = value;
            }
            unsetenv(name);
        }
    }
    // Clears before restoring, so a variable that the case set but that was unset at first ends up
    // unset again. After X11 on a machine without DISPLAY, DISPLAY is gone and the QT_QPA_PLATFORM
    // the test main set is back.
    void TearDown() override {
        for (const char* name : kNames) {
            unsetenv(name);
        }
        for (const auto& [name, value] : saved_) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

  private:
    std::map<std::string, std::string> saved_;
};

TEST_P(DisplayCheckTest, NeedsADisplayServerOrAChosenPlatform) {
    for (const auto& [name, value] : GetParam().set) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    EXPECT_EQ(DisplayCheck::Available(), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, DisplayCheckTest,
    ::testing::Values(DisplayCase{"Nothing", {}, false},
                      DisplayCase{"EmptyDisplay", {{"DISPLAY", ""}}, false},
                      DisplayCase{"X11", {{"DISPLAY", ":0"}}, true},
                      DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
                      DisplayCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace krm::test
