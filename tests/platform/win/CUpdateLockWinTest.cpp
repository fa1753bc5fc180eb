#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/CUpdateLock.h"
#include "platform/UpdateLockNames.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

using Result = CUpdateLock::Result;

std::string UniquePlace(const char* stem) {
    return std::string("test/") + std::to_string(GetCurrentProcessId()) + "/" + stem;
}

TEST(CUpdateLockWinTest, SecondHolderInTheSameProcessFindsItTakenButNeverElsewhere) {
    const std::string place = UniquePlace("one-process");
    CUpdateLock first;
    CUpdateLock second;
    ASSERT_EQ(first.Take(place), Result::kTaken);
    EXPECT_EQ(second.Take(place), Result::kBusy);
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    first.Release();
    EXPECT_EQ(second.Take(place), Result::kTaken);
}

// This test plays the other program: it holds the named object itself.
TEST(CUpdateLockWinTest, ObjectHeldOutsideTheTrackingIsAnotherProgramsLock) {
    const std::string place = UniquePlace("elsewhere");
    const std::wstring name = L"Global\\" + WideText::FromUtf8(UpdateLockNames::Of(place));
    HANDLE other = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(other, nullptr);
    CUpdateLock lock;
    EXPECT_TRUE(CUpdateLock::HeldElsewhere(place));
    EXPECT_EQ(lock.Take(place), Result::kBusy);
    CloseHandle(other);
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    EXPECT_EQ(lock.Take(place), Result::kTaken);
}

}  // namespace
}  // namespace krm
