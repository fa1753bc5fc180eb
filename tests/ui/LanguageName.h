#pragma once

#include <gtest/gtest.h>

#include <string>

namespace krm::test {

// Names a test run in one of the window's languages by its index: ctest reads …/Japanese.
inline std::string LanguageName(const ::testing::TestParamInfo<int>& tested) {
    static const char* const kNames[] = {"English", "Japanese", "Chinese"};
    return tested.param >= 0 && tested.param < 3 ? kNames[tested.param]
                                                 : "Language" + std::to_string(tested.param);
}

}  // namespace krm::test
