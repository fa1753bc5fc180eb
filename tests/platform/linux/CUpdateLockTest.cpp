/*
 * Tests a lock on a device's place that programs of different users share. Take claims the place
 * for an update and TakeForExchange for a program that only talks to the device; LockHolderProcess
 * plays the other program. An update elsewhere turns both kinds away, whereas an exchange
 * elsewhere makes them wait. HeldElsewhere reports updates of other processes and takes nothing.
 * The later tests look at the lock file, its directory and the way a place becomes a file name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "platform/CUpdateLock.h"
#include "platform/UpdateLockNames.h"
#include "tests/support/LockHolderProcess.h"

namespace krm {
namespace {

using LockResult = CUpdateLock::Result;
using test::LockHolderProcess;

// Places of this run alone, so that runs side by side never meet; their files go afterwards.
class CUpdateLockTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // What a killed holder or a planted link left behind.
        for (const std::string& place : used_) {
            std::error_code ignored;
            std::filesystem::remove(FileOf(place), ignored);
        }
    }

    // The process id keeps runs apart: "mode" in process 4711 gives test/4711/mode. TearDown
    // removes files only for places made here.
    std::string Place(const std::string& name) {
        const std::string place = "test/" + std::to_string(getpid()) + "/" + name;
        used_.insert(place);
        return place;
    }

    // A place contains slashes and cannot be a file name itself, so the name comes from
    // UpdateLockNames::Of.
    static std::string FileOf(const std::string& place) {
        return CUpdateLock::Directory() + "/" + UpdateLockNames::Of(place);
    }

  private:
    std::set<std::string> used_;
};

// Take tells two objects of one process apart, but HeldElsewhere looks past both: it answers false
// although first holds the place.
TEST_F(CUpdateLockTest, SecondHolderInTheSameProcessFindsItTakenButNeverElsewhere) {
    const std::string place = Place("one-process");
    CUpdateLock first;
    CUpdateLock second;
    ASSERT_EQ(first.Take(place), LockResult::kTaken);
    EXPECT_EQ(second.Take(place), LockResult::kBusy);
    // This process's own update must still reach the device.
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    EXPECT_EQ(CUpdateLock().Take(Place("another-device")), LockResult::kTaken);

    first.Release();
    EXPECT_EQ(second.Take(place), LockResult::kTaken);
    EXPECT_EQ(first.Take(place), LockResult::kBusy);
    second.Release();
    {
        // There is no Release here: leaving the scope has to free the place for the Take that
        // follows.
        CUpdateLock scoped;
        ASSERT_EQ(scoped.Take(place), LockResult::kTaken);
    }
    EXPECT_EQ(first.Take(place), LockResult::kTaken);
}

TEST_F(CUpdateLockTest, AnotherProcessFindsItHeld) {
    const std::string place = Place("held-here");
    CUpdateLock held;
    ASSERT_EQ(held.Take(place), LockResult::kTaken);
    LockHolderProcess other(place);
    EXPECT_EQ(other.Answer(), "busy");
    // The same helper gets a place nobody holds, so "busy" above came from this process's lock.
    LockHolderProcess elsewhere(Place("free-device"));
    EXPECT_EQ(elsewhere.Answer(), "held");
}

// Both ways a holder goes: it lets go, or it dies without any clean-up.
class CUpdateLockHolderTest : public CUpdateLockTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CUpdateLockHolderTest, HeldByAnotherProcessUntilItLetsGoOrDies) {
    const bool killed = GetParam();
    const std::string place = Place(killed ? "killed" : "released");
    LockHolderProcess other(place);
    // Without a holder the checks below would prove nothing, so the test stops here and prints the
    // helper's answer.
    ASSERT_TRUE(other.Holds()) << other.Answer();
    CUpdateLock here;
    EXPECT_TRUE(CUpdateLock::HeldElsewhere(place));
    EXPECT_EQ(here.Take(place), LockResult::kBusy);
    // Testing took nothing: the holder still has it.
    EXPECT_TRUE(CUpdateLock::HeldElsewhere(place));
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(Place("unheld")));

    // The checks after this follow at once, so they count on Kill and Release returning only when
    // the lock is gone.
    if (killed) {
        other.Kill();
    } else {
        other.Release();
    }
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    EXPECT_EQ(here.Take(place), LockResult::kTaken);
}

// Bool() supplies false and true: one run with a release and one with a kill.
INSTANTIATE_TEST_SUITE_P(ReleasedOrKilled, CUpdateLockHolderTest, ::testing::Bool());

// Programs that only talk to the device keep nobody off it; an update elsewhere turns them away,
// and this process's own update never does.
TEST_F(CUpdateLockTest, ExchangeIsTurnedAwayByAnUpdateElsewhere) {
    const std::string place = Place("exchanges");
    CUpdateLock here;
    {
        // The braces matter: the next step counts on the helper's lock being gone once its object
        // is destroyed.
        const LockHolderProcess reader(place, LockHolderProcess::Holding::kExchange);
        ASSERT_TRUE(reader.Holds()) << reader.Answer();
        EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    }
    {
        const LockHolderProcess updater(place);
        ASSERT_TRUE(updater.Holds()) << updater.Answer();
        EXPECT_EQ(here.TakeForExchange(place), LockResult::kBusy);
        const LockHolderProcess reader(place, LockHolderProcess::Holding::kExchange);
        EXPECT_EQ(reader.Answer(), "busy");
    }
    EXPECT_EQ(here.TakeForExchange(place), LockResult::kTaken);
    here.Release();
    CUpdateLock ownUpdate;
    ASSERT_EQ(ownUpdate.Take(place), LockResult::kTaken);
    // The exception for an own update covers the process, not the object: here may exchange beside
    // ownUpdate, while a reader in another process is busy.
    EXPECT_EQ(here.TakeForExchange(place), LockResult::kTaken);
    const LockHolderProcess reader(place, LockHolderProcess::Holding::kExchange);
    EXPECT_EQ(reader.Answer(), "busy");
}

// Another program checked for an update and sent its command just before this program took the
// lock, to update or to send a command of its own: it waits until that exchange is over, so that
// its own request meets no foreign answer.
class CUpdateLockTurnTest : public CUpdateLockTest,
                            public ::testing::WithParamInterface<LockHolderProcess::Holding> {};

TEST_P(CUpdateLockTurnTest, WaitsForAnExchangeBegunElsewhere) {
    const bool update = GetParam() == LockHolderProcess::Holding::kUpdate;
    const std::string place = Place(update ? "exchange-then-update" : "exchange-then-exchange");
    LockHolderProcess reader(place, LockHolderProcess::Holding::kExchange);
    ASSERT_TRUE(reader.Holds()) << reader.Answer();
    CUpdateLock lock;
    // The call has to block while this thread watches it and then releases the reader.
    // launch::async forces a thread of its own; a deferred call would make wait_for return
    // deferred, not timeout.
    std::future<LockResult> taking = std::async(std::launch::async, [&] {
        return update ? lock.Take(place) : lock.TakeForExchange(place);
    });
    // Never ready while the reader holds it; a slow start only lets a fault pass unseen.
    EXPECT_EQ(taking.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    reader.Release();
    // get() waits for the call to return, so a lock that never came would hang the test here.
    EXPECT_EQ(taking.get(), LockResult::kTaken);
}

INSTANTIATE_TEST_SUITE_P(UpdateOrExchange, CUpdateLockTurnTest,
                         ::testing::Values(LockHolderProcess::Holding::kUpdate,
                                           LockHolderProcess::Holding::kExchange),
                         [](const auto& row) {
                             // These names take the place of gtest's running index, so a failed
                             // run says which kind of lock it was.
                             return row.param == LockHolderProcess::Holding::kUpdate ? "Update"
                                                                                     : "Exchange";
                         });

TEST_F(CUpdateLockTest, LockFileIsAPlainFileEveryUserMayOpenUntilItsHolderLetsGo) {
    const std::string place = Place("mode");
    // This umask would cut a plain 0666 to 0644, so finding 0666 below shows that the lock file's
    // mode does not depend on it. The umask belongs to the whole process and is put back before an
    // assertion can leave the test.
    const mode_t umaskBefore = umask(022);
    CUpdateLock lock;
    const LockResult taken = lock.Take(place);
    umask(umaskBefore);
    ASSERT_EQ(taken, LockResult::kTaken);
    struct stat status {};
    ASSERT_EQ(lstat(FileOf(place).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The mask 07777 takes in the setuid, setgid and sticky bits, which must be clear as well.
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    lock.Release();
    EXPECT_FALSE(std::filesystem::exists(FileOf(place)));
}

// A killed holder leaves its file; the next holder uses it and takes it away in the end.
TEST_F(CUpdateLockTest, FileLeftByAKilledHolderServesTheNext) {
    const std::string place = Place("left-behind");
    LockHolderProcess killed(place);
    ASSERT_TRUE(killed.Holds()) << killed.Answer();
    killed.Kill();
    // If the file were gone, Take would simply make a new one and the test would say nothing about
    // reuse.
    ASSERT_TRUE(std::filesystem::exists(FileOf(place)));
    CUpdateLock lock;
    ASSERT_EQ(lock.Take(place), LockResult::kTaken);
    // The old file must still lock: another process is refused while this one holds it.
    LockHolderProcess other(place);
    EXPECT_EQ(other.Answer(), "busy");
    lock.Release();
    EXPECT_FALSE(std::filesystem::exists(FileOf(place)));
}

// A holder removes its file when it lets go; a mere question has no holder, so a file made by it
// would stay.
TEST_F(CUpdateLockTest, TestingCreatesNoFile) {
    const std::string place = Place("tested-only");
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    EXPECT_FALSE(std::filesystem::exists(FileOf(place)));
}

TEST_F(CUpdateLockTest, SymlinkAtTheNameIsNotFollowed) {
    const std::string place = Place("planted");
    // Place records the target too, so TearDown removes it should the link be followed after all.
    const std::string target = FileOf(Place("target"));
    ASSERT_EQ(symlink(target.c_str(), FileOf(place).c_str()), 0);
    CUpdateLock lock;
    EXPECT_EQ(lock.Take(place), LockResult::kFailed);
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(place));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// UpdateLockNames::Of does give a name for an empty place, as the last test shows, so the refusal
// has to come from the lock itself.
TEST_F(CUpdateLockTest, EmptyPlaceIsNoLock) {
    CUpdateLock lock;
    EXPECT_EQ(lock.Take(""), LockResult::kFailed);
    EXPECT_FALSE(CUpdateLock::HeldElsewhere(""));
}

TEST_F(CUpdateLockTest, DirectoryIsOneEveryUserShares) {
    const std::string directory = CUpdateLock::Directory();
    ASSERT_TRUE(directory == "/run/lock" || directory == "/tmp") << directory;
    struct stat status {};
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    // Others may write, so every user can create a lock file; the sticky bit keeps users from
    // deleting each other's files. Other mode bits are left open.
    EXPECT_EQ(status.st_mode & (S_IWOTH | S_ISVTX), static_cast<mode_t>(S_IWOTH | S_ISVTX));
}

TEST(UpdateLockNamesTest, AnyPlaceBecomesOnePlainNameOfFixedLength) {
    const std::vector<std::string> places = {
        "usb-0000:00:14.0-2",   "usb-0000:00:14.0-3",  "../../etc/passwd", "/", ".", "",
        std::string("a\0b", 3), std::string(300, 'x'), "emulated/4711/0",
    };
    std::set<std::string> names;
    for (const std::string& place : places) {
        const std::string name = UpdateLockNames::Of(place);
        names.insert(name);
        ASSERT_TRUE(name.starts_with("krm2468-update-")) << name;
        // The prefix is 15 characters long and 16 hexadecimal digits follow, 31 in all; the digit
        // check therefore starts at index 15.
        EXPECT_EQ(name.size(), 31u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 15), std::string::npos) << name;
        // Programs meet at the same file only if a place gives the same name each time.
        EXPECT_EQ(UpdateLockNames::Of(place), name) << "the same place, another name";
    }
    // A set drops duplicates, so equal sizes mean that no two places share a name, not even the
    // first two, which differ in one character.
    EXPECT_EQ(names.size(), places.size());
}

}  // namespace
}  // namespace krm
