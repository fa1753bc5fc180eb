/*
 * Checks which locale variable UserLocale::DefaultLcid follows and what it returns when none
 * helps. The table test sets all three variables for each row, so nothing carries over from the
 * row before or from the machine. The fixture saves the environment first and restores it
 * afterwards, as it is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/UserLocale.h"

namespace krm {
namespace {

// Sets the three locale variables for one test and puts back what was there before.
class DefaultLcidTest : public ::testing::Test {
  protected:
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (size_t k = 0; k < std::size(kVariables); ++k) {
            const char* value = std::getenv(kVariables[k]);
            // Copies the text, since later setenv calls may invalidate getenv's pointer, and keeps
            // unset apart from empty.
            saved_[k] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }

    void TearDown() override {
        for (size_t k = 0; k < std::size(kVariables); ++k) {
            Set(kVariables[k], saved_[k] ? saved_[k]->c_str() : nullptr);
        }
    }

    // nullptr: unset.
    static void Set(const char* variable, const char* value) {
        if (value != nullptr) {
            // The 1 replaces an existing value; with 0 the old one would stay.
            setenv(variable, value, 1);
        } else {
            unsetenv(variable);
        }
    }

  private:
    std::optional<std::string> saved_[std::size(kVariables)];
};

struct EnvironmentCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint32_t lcid;
};

TEST_F(DefaultLcidTest, FirstSetNonEmptyVariableWinsInPosixOrder) {
    // Empty counts as unset, but "C" is a value: it ends the search with 0x0409 although
    // LC_MESSAGES names Japanese. The unknown "xx_YY" gives 0, not the 0x0409 of an empty
    // environment.
    const EnvironmentCase cases[] = {
        {"ja_JP.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8", 0x0411},
        {nullptr, "zh_CN.UTF-8", "de_DE.UTF-8", 0x0804},
        {nullptr, nullptr, "de_DE.UTF-8", 0x0407},
        {"", "", "zh_TW.UTF-8", 0x0404},
        {"", "ja_JP.UTF-8", "de_DE.UTF-8", 0x0411},
        {"C", "ja_JP.UTF-8", "de_DE.UTF-8", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
        {"", "", "", 0x0409},
        {nullptr, nullptr, "xx_YY", 0x0000},
    };
    for (const EnvironmentCase& test : cases) {
        Set("LC_ALL", test.lcAll);
        Set("LC_MESSAGES", test.lcMessages);
        Set("LANG", test.lang);
        EXPECT_EQ(UserLocale::DefaultLcid(), test.lcid)
            << (test.lcAll ? test.lcAll : "(unset)") << " / "
            << (test.lcMessages ? test.lcMessages : "(unset)") << " / "
            << (test.lang ? test.lang : "(unset)");
    }
}

}  // namespace
}  // namespace krm
