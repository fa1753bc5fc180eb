#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/ToolCall.h"
#include "tests/support/MatrixPackage.h"
#include "tests/support/TemporaryPackage.h"

namespace krm::test {
namespace {

namespace fs = std::filesystem;

std::string HostName() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr ? name : "";
#else
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 ? host : "";
#endif
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

nlohmann::json ReadJson(const fs::path& path) {
    return nlohmann::json::parse(ReadText(path), nullptr, false);
}

class ReportTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("krm-report-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        package_ = dir_ / "matrix.bin";
        ASSERT_TRUE(TemporaryPackage::Write(package_, MatrixPackage()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path package_;
};

// A folder that is not there: the tool says which file and the system's reason, and leaves
// nothing behind.
TEST_F(ReportTest, UnwritableReportSaysWhy) {
    const fs::path file = dir_ / "missing-folder" / "now.json";
    const ToolCall call = ToolCall::Run({"--emulate", "report", file.string()});
    EXPECT_EQ(call.exitCode, 1);
    EXPECT_NE(call.err.find("cannot write " + file.string() + ": No such file or directory"),
              std::string::npos)
        << call.err;
    EXPECT_FALSE(fs::exists(dir_ / "missing-folder"));
}

// The state now: summary first, the device and its versions, the preflight checks, the reports
// both ways, and never the serial number the device shows on the bus.
TEST_F(ReportTest, ReportHoldsTheDeviceButNoSerialNumber) {
    const fs::path file = dir_ / "now.json";
    const ToolCall call =
        ToolCall::Run({"--emulate=serial=KRMSERIAL0042,uamc=3.10", "report", file.string()});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const std::string text = ReadText(file);
    const nlohmann::json json = ReadJson(file);
    ASSERT_TRUE(json.is_object()) << text;
    EXPECT_TRUE(text.starts_with("{\n  \"summary\": ")) << text.substr(0, 40);
    EXPECT_NE(json["summary"].get<std::string>().find("UAMC 3.10"), std::string::npos) << text;
    EXPECT_EQ(json["device"]["product"], "0x4021");
    EXPECT_EQ(json["device"]["versions"]["UAMC"], "3.10");
    // The power check's verdict is the test machine's own.
    std::vector<std::string> checks;
    for (const nlohmann::json& check : json["preflight"]) {
        const std::string id = check.value("id", "");
        checks.push_back(id == "power" ? id : id + " " + check.value("verdict", ""));
    }
    EXPECT_EQ(checks, (std::vector<std::string>{"access-normal unknown", "access-update unknown",
                                                "holders unknown", "usb-path unknown",
                                                "update-lock ok", "power"}))
        << json["preflight"].dump();
    EXPECT_TRUE(json["update"].is_null());
    const nlohmann::json& lines = json["trace"]["lines"];
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["line"], "+ 4021");
    EXPECT_EQ(text.find("KRMSERIAL0042"), std::string::npos);
    const std::string host = HostName();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(text.find("\"" + host + "\""), std::string::npos) << host;
}

struct ReportedUpdateCase {
    const char* name;
    const char* faults;
    int exitCode;
    int status;
    const char* decidedIn;
};

class UpdateReportTest : public ReportTest,
                         public testing::WithParamInterface<ReportedUpdateCase> {};

// Written when the update ends, whatever its result: its steps in order, each with the time it
// began, and the result in the step it was decided in.
TEST_P(UpdateReportTest, HoldsTheStepsAndTheResult) {
    const ReportedUpdateCase& c = GetParam();
    const fs::path file = dir_ / "update.json";
    const ToolCall call =
        ToolCall::Run({std::string("--emulate=speedup=100,") + c.faults, "--json", "update",
                       "--package", package_.string(), "--yes", "--report", file.string()});
    EXPECT_EQ(call.exitCode, c.exitCode) << call.err;
    const nlohmann::json json = ReadJson(file);
    ASSERT_TRUE(json.is_object()) << call.err;
    EXPECT_EQ(json["update"]["status"], c.status);
    EXPECT_EQ(call.LastJson()["status"], c.status);
    const nlohmann::json& steps = json["update"]["steps"];
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.front()["phase"], "package");
    uint32_t previous = 0;
    for (const nlohmann::json& step : steps) {
        EXPECT_GE(step["start_ms"].get<uint32_t>(), previous) << step;
        previous = step["start_ms"].get<uint32_t>();
    }
    // The result sits in the step it was decided in; any step after it went on as usual.
    const auto decided = std::find_if(steps.rbegin(), steps.rend(), [&](const nlohmann::json& s) {
        return s["status"] == c.status;
    });
    ASSERT_NE(decided, steps.rend()) << steps;
    EXPECT_EQ((*decided)["phase"], c.decidedIn) << steps;
    if (c.status != 0) {
        EXPECT_NE(json["summary"].get<std::string>().find(std::string("in step ") + c.decidedIn),
                  std::string::npos)
            << json["summary"];
    }
    EXPECT_EQ(json["package"]["components"][0]["tag"], "UAMC");
    // The checks as they stood before the update: the lock was still free then.
    const nlohmann::json& preflight = json["preflight"];
    const auto lock = std::find_if(
        preflight.begin(), preflight.end(),
        [](const nlohmann::json& check) { return check.value("id", "") == "update-lock"; });
    ASSERT_NE(lock, preflight.end()) << preflight.dump();
    EXPECT_EQ((*lock)["verdict"], "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateReportTest,
    testing::Values(ReportedUpdateCase{"Updated", "restart-ms=100", 0, 0, "confirming"},
                    ReportedUpdateCase{"UnpluggedAtABlock", "unplug=block:1", 1, -11, "writing"}),
    [](const testing::TestParamInfo<ReportedUpdateCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace krm::test
