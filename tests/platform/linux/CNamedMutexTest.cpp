/*
 * Tests a named lock that one object at a time can hold, within one process and between processes.
 * The fixture points XDG_RUNTIME_DIR at a fresh private directory, where Create puts a file with
 * the lock's name. The first tests follow ownership through Create, Release, destruction, a change
 * of name and the death of a holder. The others cover names that must fail and runtime directories
 * that must be passed over for a per-user directory under /tmp.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/CNamedMutex.h"

namespace krm {
namespace {

constexpr const char* kProgramMarker = "TOV820-FW-UPDATER-MUTEX";

using Result = CNamedMutex::Result;

// Each test gets its own private runtime directory; the old XDG_RUNTIME_DIR comes back after.
class CNamedMutexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied because a later setenv may invalidate getenv's pointer. nullopt
        // keeps "unset" apart from "set but empty", which TearDown has to restore differently.
        saved_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        // mkdtemp writes the final name over the X's, so this must be a writable array. It creates
        // the directory with mode 0700, which the private-directory check needs.
        char pattern[] = "/tmp/krm-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }

    void TearDown() override {
        if (saved_) {
            setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        // With an error_code a failed removal is not thrown out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }

    // The directory expected when XDG_RUNTIME_DIR is passed over; for user 1000 it is
    // /tmp/krm2468-1000.
    static std::string Fallback() { return "/tmp/krm2468-" + std::to_string(geteuid()); }

    std::string runtime_;

  private:
    std::optional<std::string> saved_;
};

TEST_F(CNamedMutexTest, SecondHolderInTheSameProcessFindsItTaken) {
    CNamedMutex first;
    CNamedMutex second;
    CNamedMutex other;
    EXPECT_EQ(first.Create(kProgramMarker), Result::kCreated);
    EXPECT_EQ(second.Create(kProgramMarker), Result::kAlreadyExists);
    EXPECT_EQ(other.Create("another-marker"), Result::kCreated);

    struct stat status {};
    // lstat does not follow a link, so S_ISREG means a plain file at the name itself.
    ASSERT_EQ(lstat((runtime_ + "/" + kProgramMarker).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(CNamedMutexTest, ReleaseAndDestructionLetTheNextHolderIn) {
    CNamedMutex first;
    CNamedMutex second;
    ASSERT_EQ(first.Create(kProgramMarker), Result::kCreated);
    first.Release();
    EXPECT_EQ(second.Create(kProgramMarker), Result::kCreated);
    // A released object can try again: it is refused while another holds the name and gets it once
    // that one has let go or been destroyed.
    EXPECT_EQ(first.Create(kProgramMarker), Result::kAlreadyExists);
    second.Release();
    {
        CNamedMutex scoped;
        ASSERT_EQ(scoped.Create(kProgramMarker), Result::kCreated);
        EXPECT_EQ(first.Create(kProgramMarker), Result::kAlreadyExists);
    }
    EXPECT_EQ(first.Create(kProgramMarker), Result::kCreated);
}

// One object holds one name at a time: the second Create gives up "first", which probe then gets,
// while "second" stays held and refuses the temporary.
TEST_F(CNamedMutexTest, CreatingAnotherNameLetsTheFirstGo) {
    CNamedMutex holder;
    CNamedMutex probe;
    ASSERT_EQ(holder.Create("first"), Result::kCreated);
    ASSERT_EQ(holder.Create("second"), Result::kCreated);
    EXPECT_EQ(probe.Create("first"), Result::kCreated);
    EXPECT_EQ(CNamedMutex().Create("second"), Result::kAlreadyExists);
}

// The child reports its result in one byte and then blocks in read, because nothing is ever
// written to parentAlive. That byte tells the parent that the child has made its attempt, so no
// sleep is needed.
TEST_F(CNamedMutexTest, ChildProcessHoldsItUntilKilled) {
    int ready[2];
    int parentAlive[2];  // the child leaves when this closes, so a failed test leaves no child
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(parentAlive), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this the child would hold a write end itself, and its read would not see end of
        // file when the parent goes.
        close(parentAlive[1]);
        CNamedMutex held;
        const auto result = static_cast<char>(held.Create(kProgramMarker));
        char ignored = 0;
        // _exit skips the exit work that fork copied from the test program. End of file makes read
        // return 0, hence the >= 0.
        _exit(write(ready[1], &result, 1) == 1 && read(parentAlive[0], &ignored, 1) >= 0 ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // instead of blocking for ever.
    close(ready[1]);
    close(parentAlive[0]);
    char childResult = -1;
    const ssize_t got = read(ready[0], &childResult, 1);
    close(ready[0]);
    CNamedMutex parent;
    const Result whileChildRuns = parent.Create(kProgramMarker);

    // A copy that dies without any clean-up must not keep the next one out.
    kill(child, SIGKILL);
    int status = 0;
    // Reaping the child first makes sure it has ended before the last Create.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(parentAlive[1]);
    // The results gathered above are checked only now, so that no failed check leaves before the
    // child is killed and reaped.
    ASSERT_EQ(got, 1);
    EXPECT_EQ(static_cast<Result>(childResult), Result::kCreated);
    EXPECT_EQ(whileChildRuns, Result::kAlreadyExists);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(parent.Create(kProgramMarker), Result::kCreated);
}

// The name becomes one file in the runtime directory. 300 characters are more than the 255 bytes
// Linux allows for a file name.
TEST_F(CNamedMutexTest, NamesThatAreNotOneFileNameFail) {
    const std::string_view names[] = {
        "", ".", "..", "a/b", "/TOV820", "../escape", "trailing/", std::string_view("a\0b", 3),
    };
    for (const std::string_view name : names) {
        CNamedMutex mutex;
        EXPECT_EQ(mutex.Create(name), Result::kFailed) << '"' << name << '"';
    }
    EXPECT_EQ(CNamedMutex().Create(std::string(300, 'x')), Result::kFailed);
    // A refused name leaves no file, not even under a shortened name such as "a" for "a\0b".
    EXPECT_TRUE(std::filesystem::is_empty(runtime_));
}

// The link's target does not exist, so an open that followed the link and created the file would
// show in the last check.
TEST_F(CNamedMutexTest, SymlinkAtTheNameIsNotFollowed) {
    const std::string target = runtime_ + "/target";
    ASSERT_EQ(symlink(target.c_str(), (runtime_ + "/planted").c_str()), 0);
    EXPECT_EQ(CNamedMutex().Create("planted"), Result::kFailed);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(CNamedMutexTest, PrivateRuntimeDirectoryIsUsed) {
    EXPECT_EQ(CNamedMutex::RuntimeDirectory(), runtime_);
}

// How XDG_RUNTIME_DIR is spoiled for one case; the fallback must be used instead.
enum class Spoil { kUnset, kEmpty, kRelative, kMissing, kSymlink, kRegularFile, kGroupOrOther };

struct SpoiledCase {
    Spoil spoil;
    mode_t mode;  // kGroupOrOther: the directory's mode
};

TEST_F(CNamedMutexTest, UnsafeRuntimeDirectoryFallsBackToPrivateTmpDirectory) {
    const SpoiledCase cases[] = {
        {Spoil::kUnset, 0},           {Spoil::kEmpty, 0},           {Spoil::kRelative, 0},
        {Spoil::kMissing, 0},         {Spoil::kSymlink, 0},         {Spoil::kRegularFile, 0},
        {Spoil::kGroupOrOther, 0755}, {Spoil::kGroupOrOther, 0710}, {Spoil::kGroupOrOther, 0701},
        {Spoil::kGroupOrOther, 0770},
    };
    const std::string spoiled = runtime_ + "/spoiled";
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    for (const SpoiledCase& test : cases) {
        // The cases share one path, and kMissing needs it absent. After kSymlink this removes the
        // link, not runtime_, to which it points.
        std::filesystem::remove_all(spoiled);
        switch (test.spoil) {
            case Spoil::kUnset:
                unsetenv("XDG_RUNTIME_DIR");
                break;
            case Spoil::kEmpty:
                setenv("XDG_RUNTIME_DIR", "", 1);
                break;
            case Spoil::kRelative:
                // The private directory itself, seen from the root.
                std::filesystem::current_path("/");
                // Skipping the slash turns /tmp/... into tmp/..., which names the same directory
                // from the root, so being relative is the only ground for refusing it.
                setenv("XDG_RUNTIME_DIR", runtime_.c_str() + 1, 1);
                break;
            case Spoil::kMissing:
                setenv("XDG_RUNTIME_DIR", spoiled.c_str(), 1);
                break;
            case Spoil::kSymlink:
                // Points at a directory that would pass on its own.
                ASSERT_EQ(symlink(runtime_.c_str(), spoiled.c_str()), 0);
                setenv("XDG_RUNTIME_DIR", spoiled.c_str(), 1);
                break;
            case Spoil::kRegularFile:
                // If open fails, close(-1) fails too, so one assertion covers both. Mode 0700
                // leaves the file type as the only fault.
                ASSERT_EQ(close(open(spoiled.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0700)), 0);
                setenv("XDG_RUNTIME_DIR", spoiled.c_str(), 1);
                break;
            case Spoil::kGroupOrOther:
                ASSERT_EQ(mkdir(spoiled.c_str(), 0700), 0);
                // The umask cuts mkdir's mode but not chmod's: under 022, 0770 would become 0750.
                ASSERT_EQ(chmod(spoiled.c_str(), test.mode), 0);
                setenv("XDG_RUNTIME_DIR", spoiled.c_str(), 1);
                break;
        }
        SCOPED_TRACE(static_cast<int>(test.spoil));
        // Printed in decimal: 0755 shows as 493.
        SCOPED_TRACE(test.mode);
        EXPECT_EQ(CNamedMutex::RuntimeDirectory(), Fallback());
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        std::filesystem::current_path(workingDirectory);
    }
    struct stat status {};
    ASSERT_EQ(lstat(Fallback().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 077, 0u);
}

TEST_F(CNamedMutexTest, LockFileGoesToTheFallbackWhenTheRuntimeDirectoryIsOpen) {
    const std::string shared = runtime_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    // The fallback directory outlives the test and TearDown clears only runtime_, so the process
    // id keeps runs apart and the file is removed by hand at the end.
    const std::string name = "krm-test-" + std::to_string(getpid());
    {
        CNamedMutex mutex;
        ASSERT_EQ(mutex.Create(name), Result::kCreated);
        EXPECT_TRUE(std::filesystem::is_empty(shared));
        EXPECT_TRUE(std::filesystem::exists(Fallback() + "/" + name));
    }
    std::filesystem::remove(Fallback() + "/" + name);
}

TEST_F(CNamedMutexTest, DirectoryOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a directory to another user";
    }
    const std::string foreign = runtime_ + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    // The mode is already private, so only the owner can be the reason for the fallback.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    setenv("XDG_RUNTIME_DIR", foreign.c_str(), 1);
    EXPECT_EQ(CNamedMutex::RuntimeDirectory(), Fallback());
}

}  // namespace
}  // namespace krm
