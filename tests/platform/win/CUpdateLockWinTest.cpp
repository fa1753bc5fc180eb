#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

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

// A program reading the device is turned away by another program's update, never by this
// process's own.
TEST(CUpdateLockWinTest, ExchangeIsTurnedAwayByAnUpdateElsewhere) {
    const std::string place = UniquePlace("exchange");
    const std::wstring name = L"Global\\" + WideText::FromUtf8(UpdateLockNames::Of(place));
    CUpdateLock exchange;
    HANDLE other = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(exchange.TakeForExchange(place), Result::kBusy);
    CloseHandle(other);
    EXPECT_EQ(exchange.TakeForExchange(place), Result::kTaken);
    exchange.Release();
    CUpdateLock ownUpdate;
    ASSERT_EQ(ownUpdate.Take(place), Result::kTaken);
    EXPECT_EQ(exchange.TakeForExchange(place), Result::kTaken);
}

// The exchange held on another thread stands for another program's: an update, or another
// exchange, waits for it.
class CUpdateLockWinTurnTest : public ::testing::TestWithParam<bool> {};

TEST_P(CUpdateLockWinTurnTest, WaitsForAnExchangeBegunElsewhere) {
    const bool update = GetParam();
    const std::string place =
        UniquePlace(update ? "exchange-then-update" : "exchange-then-exchange");
    std::promise<void> held;
    std::promise<void> letGo;
    std::thread reader([&] {
        CUpdateLock exchange;
        EXPECT_EQ(exchange.TakeForExchange(place), Result::kTaken);
        held.set_value();
        letGo.get_future().wait();
    });
    held.get_future().wait();
    // Taken and let go on one thread, as the mutex it owns wants.
    std::future<Result> taking = std::async(std::launch::async, [&] {
        CUpdateLock lock;
        return update ? lock.Take(place) : lock.TakeForExchange(place);
    });
    // Never ready while the reader holds it; a slow start only lets a fault pass unseen.
    EXPECT_EQ(taking.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    letGo.set_value();
    reader.join();
    EXPECT_EQ(taking.get(), Result::kTaken);
}

INSTANTIATE_TEST_SUITE_P(UpdateOrExchange, CUpdateLockWinTurnTest, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Update" : "Exchange"; });

}  // namespace
}  // namespace krm
