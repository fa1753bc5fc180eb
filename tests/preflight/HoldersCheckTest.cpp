// Other programs that have the device's node open, found in a fake /proc the test builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EmulatedHidBus.h"
#include "preflight/Preflight.h"
#include "tests/support/ScratchTree.h"

namespace krm::test {
namespace {

// The bash process of the first case holds /dev/hidraw2, a near miss that must not be taken for
// this node.
constexpr char kNode[] = "/dev/hidraw3";
// A fixed number instead of the real process id, so that the table can list this process among the
// others.
constexpr int kOwnPid = 4000;

struct FakeProcess {
    int pid;
    const char* comm;
    std::vector<std::string> fds;  // what each descriptor links to
    bool listable = true;          // false: its fd folder cannot be listed
};

struct HoldersCase {
    const char* name;
    std::vector<FakeProcess> processes;
    Verdict verdict;
    std::vector<std::string> said;  // pieces of the found words
};

// In NoneHoldsIt process 4000 does have the node open, but it is the checking process itself, so
// the verdict stays kOk. In TwoHoldIt one process holds the node through two descriptors. A
// process whose descriptors cannot be listed does not raise the verdict, but the found words must
// count it.
const HoldersCase kHoldersCases[] = {
    {"NoneHoldsIt",
     {{100, "bash", {"/dev/pts/0", "/dev/hidraw2"}}, {kOwnPid, "krm2468-tool", {kNode}}},
     Verdict::kOk,
     {"no other program has /dev/hidraw3 open"}},
    {"OneHoldsIt",
     {{100, "bash", {"/dev/pts/0"}},
      {4711, "hidviewer", {"socket:[99]", kNode}},
      {kOwnPid, "krm2468-tool", {kNode}}},
     Verdict::kWarning,
     {"hidviewer (pid 4711)"}},
    {"TwoHoldIt",
     {{4711, "hidviewer", {kNode}}, {815, "vendor-daemon", {kNode, kNode}}},
     Verdict::kWarning,
     {"hidviewer (pid 4711)", "vendor-daemon (pid 815)"}},
    {"AnotherUsersProcessIsUnseen",
     {{100, "bash", {"/dev/pts/0"}}, {200, "secret", {kNode}, false}},
     Verdict::kOk,
     {"the open files of 1 processes of other users could not be seen"}},
};

class HoldersCheckTest : public ::testing::TestWithParam<HoldersCase> {
  protected:
    // /proc/<pid>/comm and /proc/<pid>/fd/<n> links; an unlistable fd folder is a plain file,
    // since root, who may run the tests, lists even a folder of mode 000.
    void Build() {
        // The real /proc also has entries that are no processes; their names are not numbers, and
        // the check has to pass over them.
        tree_.Write("proc/self", "not a process");
        tree_.Write("proc/cpuinfo", "");
        for (const FakeProcess& process : GetParam().processes) {
            const std::string folder = "proc/" + std::to_string(process.pid);
            // The kernel ends comm with a newline. The expected "hidviewer (pid 4711)" holds only
            // if the check strips it.
            tree_.Write(folder + "/comm", std::string(process.comm) + "\n");
            if (!process.listable) {
                tree_.Write(folder + "/fd", "");
                continue;
            }
            tree_.Folder(folder + "/fd");
            for (size_t fd = 0; fd < process.fds.size(); ++fd) {
                // Descriptors are numbered from 0 in the order of the list: process 4711 of
                // OneHoldsIt gets fd/0 to socket:[99] and fd/1 to /dev/hidraw3. A link's target
                // need not exist, as the socket shows; its text is what counts.
                tree_.Link(folder + "/fd/" + std::to_string(fd), process.fds[fd]);
            }
        }
    }

    PreflightCheck Check() {
        PreflightSetup setup;
        setup.procRoot = tree_.Root() / "proc";
        setup.ownPid = kOwnPid;
        PreflightTarget target;
        target.node = kNode;
        target.place = "usb-0000:00:14.0-1";
        target.productId = 0x4021;
        return Preflight(setup, target, bus_).Holders();
    }

    ScratchTree tree_;
    EmulatedHidBus bus_;
};

TEST_P(HoldersCheckTest, NamesEveryOtherProcessThatHasTheNodeOpen) {
    Build();
    const PreflightCheck check = Check();
    EXPECT_EQ(check.id, "holders");
    EXPECT_EQ(check.verdict, GetParam().verdict) << check.found;
    for (const std::string& piece : GetParam().said) {
        EXPECT_NE(check.found.find(piece), std::string::npos) << check.found;
    }
    // Holds for every case, also where other holders are named beside it.
    EXPECT_EQ(check.found.find("krm2468-tool"), std::string::npos) << "this process was named";
    // A fix is offered exactly when the verdict is not kOk.
    EXPECT_EQ(check.fix.empty(), GetParam().verdict == Verdict::kOk) << check.fix;
}

INSTANTIATE_TEST_SUITE_P(Proc, HoldersCheckTest, ::testing::ValuesIn(kHoldersCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm::test
