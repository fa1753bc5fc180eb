// The built krm2468-tool in a process of its own, signalled in the middle of a firmware write.
// The emulated device lives in the tool's process, so the tool's own last line (or its end by
// the signal) tells how the device ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/InterruptNotice.h"
#include "resources/PackageBuilder.h"
#include "tests/support/TemporaryPackage.h"

extern char** environ;

namespace krm::test {
namespace {

// The first report of a component block (write, opcode 0x0901) in the --trace lines.
constexpr char kBlockRequest[] = "> 80 00 01 09";
// Only a guard against a hung child: nothing here is measured.
constexpr int kSilenceLimitMs = 120000;

// krm2468-tool with its standard output and standard error on pipes of this test.
class ChildTool {
  public:
    explicit ChildTool(const std::vector<std::string>& args) {
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<std::string> all = {KRM_TOOL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildTool() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        CloseError();
        if (out_ >= 0) {
            close(out_);
        }
    }
    ChildTool(const ChildTool&) = delete;
    ChildTool& operator=(const ChildTool&) = delete;

    // Reads standard error until `text` has shown `count` times; false when it ended first.
    // Only the new text is searched: the trace runs to megabytes.
    bool ReadErrorUntil(const std::string& text, size_t count = 1) {
        if (text != sought_) {
            sought_ = text;
            searched_ = 0;
            found_ = 0;
        }
        while (found_ < count) {
            const size_t at = error_.find(text, searched_);
            if (at != std::string::npos) {
                ++found_;
                searched_ = at + 1;
                continue;
            }
            searched_ = error_.size() >= text.size() ? error_.size() - text.size() + 1 : 0;
            if (!ReadSome(err_, &error_)) {
                return false;
            }
        }
        return true;
    }

    // The reader of standard error goes away, as `| head` does once it has had enough.
    void CloseError() {
        if (err_ >= 0) {
            close(err_);
            err_ = -1;
        }
    }

    void Signal(int signal) const { kill(pid_, signal); }

    // Reads both streams to their end, then the child's wait status.
    int Wait() {
        while (err_ >= 0 && ReadSome(err_, &error_)) {
        }
        while (ReadSome(out_, &output_)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    const std::string& Output() const { return output_; }
    const std::string& Error() const { return error_; }

  private:
    // False at the end of the stream, or when the child has gone silent for too long.
    bool ReadSome(int fd, std::string* into) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, kSilenceLimitMs) != 1) {
            ADD_FAILURE() << "the tool went silent";
            kill(pid_, SIGKILL);
            return false;
        }
        char chunk[65536];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        into->append(chunk, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string output_;
    std::string error_;
    std::string sought_;
    size_t searched_ = 0;  // where the next search of error_ for sought_ starts
    size_t found_ = 0;     // matches of sought_ before searched_
};

struct SignalCase {
    const char* name;
    std::vector<int> signals;  // each sent once the previous one's warning is out
    bool readerGone;           // standard error's reader goes away instead
    int endedBy;               // the signal that ends the tool, or 0 when the update finishes
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

// Emulated milliseconds per report. A write that a second signal must cut short is slowed so
// that it cannot end first on a loaded machine; it ends by the signal, so it is not waited out.
int ReportMs(const SignalCase& c) {
    return c.endedBy != 0 ? 50 : 1;
}

class SignalTest : public ::testing::TestWithParam<SignalCase> {
  protected:
    void SetUp() override {
        package_ = std::filesystem::temp_directory_path() /
                   ("krm-cli-signal-" + std::to_string(::getpid()) + "-" + GetParam().name);
        // Enough blocks at one report per (sped-up) millisecond to be signalled among them.
        const std::vector<uint8_t> bytes =
            PackageBuilder()
                .Add(ComponentBuilder(PackageKind::Uamc, 64 * 4096).Version("3.13"))
                .Add(ComponentBuilder(PackageKind::Fwup, 4096).Version("3.13"))
                .Build();
        ASSERT_TRUE(TemporaryPackage::Write(package_, bytes));
    }
    void TearDown() override { std::filesystem::remove(package_); }

    std::filesystem::path package_;
};

TEST_P(SignalTest, DuringTheWriteTheUpdateGoesOnUntilASecondRequestToStop) {
    const SignalCase& c = GetParam();
    const std::filesystem::path report = package_.string() + ".report.json";
    ChildTool tool(
        {"--emulate=speedup=20,report-ms=" + std::to_string(ReportMs(c)) + ",finish-ms=200",
         "--json", "--trace", "update", "--package", package_.string(), "--yes", "--report",
         report.string()});
    ASSERT_TRUE(tool.ReadErrorUntil(kBlockRequest)) << tool.Error();
    if (c.readerGone) {
        tool.CloseError();
    }
    const std::string warning = InterruptNotice::kWarning;
    for (size_t k = 0; k < c.signals.size(); ++k) {
        tool.Signal(c.signals[k]);
        if (k + 1 < c.signals.size()) {
            ASSERT_TRUE(tool.ReadErrorUntil(warning, k + 1)) << "no warning for signal " << k;
        }
    }
    const int status = tool.Wait();
    // The report is there however the tool ended: stopped anyway, it holds the step it was in.
    std::ifstream reportFile(report);
    const nlohmann::json written = nlohmann::json::parse(reportFile, nullptr, false);
    std::filesystem::remove(report);
    ASSERT_TRUE(written.is_object()) << "no report";
    const nlohmann::json& update = written["update"];
    if (c.endedBy != 0) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.endedBy);
        EXPECT_EQ(update["ended"], false) << update;
        EXPECT_EQ(update["steps"].back()["phase"], "writing") << update;
        return;
    }
    EXPECT_EQ(update["ended"], true) << update;
    EXPECT_EQ(update["status"], 0) << update;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << tool.Error().substr(tool.Error().rfind("> 80"));
    const nlohmann::json last = nlohmann::json::parse(tool.Output(), nullptr, false);
    EXPECT_EQ(last.value("status", 1), 0) << tool.Output();
    EXPECT_EQ(last.value("updated", false), true) << "written and read back: " << tool.Output();
    if (!c.signals.empty()) {
        EXPECT_NE(tool.Error().find(warning), std::string::npos) << "the warning";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(SignalCase{"Interrupt", {SIGINT}, false, 0},
                      SignalCase{"Terminate", {SIGTERM}, false, 0},
                      SignalCase{"Hangup", {SIGHUP}, false, 0},
                      // A closed terminal asks nobody to stop, however often it is said.
                      SignalCase{"HangupTwice", {SIGHUP, SIGHUP}, false, 0},
                      SignalCase{"ReaderGone", {}, true, 0},
                      SignalCase{"TerminateTwice", {SIGTERM, SIGTERM}, false, SIGTERM},
                      SignalCase{"InterruptThenTerminate", {SIGINT, SIGTERM}, false, SIGTERM}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace krm::test
