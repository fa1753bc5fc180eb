/*
 * Checks that a CNamedMutex name has one holder at a time, even between two objects of one
 * process, and that it is free again after Release or the holder's destruction. Names with path
 * parts or an embedded null must fail, while UTF-8 names beyond ASCII must work.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/CNamedMutex.h"

namespace krm {
namespace {

// The process id keeps test programs running at the same time from taking each other's names.
std::string UniqueName(const char* stem) {
    return std::string(stem) + "-" + std::to_string(GetCurrentProcessId());
}

TEST(CNamedMutexWinTest, OneHolderAtATimeAndFreeAgainAfterRelease) {
    const std::string name = UniqueName("krm-mutex-test");
    CNamedMutex first;
    CNamedMutex second;
    ASSERT_EQ(first.Create(name), CNamedMutex::Result::kCreated);
    EXPECT_EQ(second.Create(name), CNamedMutex::Result::kAlreadyExists);
    first.Release();
    // The same object failed above, so a refused Create must leave it usable.
    EXPECT_EQ(second.Create(name), CNamedMutex::Result::kCreated);
    EXPECT_EQ(first.Create(name), CNamedMutex::Result::kAlreadyExists);
}

TEST(CNamedMutexWinTest, EndsWithItsHolder) {
    const std::string name = UniqueName("krm-mutex-scope");
    {
        CNamedMutex held;
        ASSERT_EQ(held.Create(name), CNamedMutex::Result::kCreated);
    }
    CNamedMutex next;
    EXPECT_EQ(next.Create(name), CNamedMutex::Result::kCreated);
}

TEST(CNamedMutexWinTest, NamesThatAreNoSingleNameFail) {
    // The last view is given its length of 3; built from the pointer alone it would end at the
    // null and be just "a".
    for (const std::string_view name :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("a/b"), std::string_view("a\\b"), std::string_view("a\0b", 3)}) {
        CNamedMutex mutex;
        EXPECT_EQ(mutex.Create(name), CNamedMutex::Result::kFailed) << name;
    }
}

TEST(CNamedMutexWinTest, JapaneseAndChineseNamesWork) {
    const std::string name = UniqueName("krm-\xE6\x9B\xB4\xE6\x96\xB0-\xE6\x9B\xB4\xE6\x96\xB0");
    CNamedMutex first;
    CNamedMutex second;
    ASSERT_EQ(first.Create(name), CNamedMutex::Result::kCreated);
    EXPECT_EQ(second.Create(name), CNamedMutex::Result::kAlreadyExists);
}

}  // namespace
}  // namespace krm
