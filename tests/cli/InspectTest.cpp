/*
 * Runs the tool's inspect command on files written to a temporary path and compares its JSON with
 * values the test works out from the bytes it built. The fixture holds one path, which Write or
 * export-carried fills and TearDown removes. The exit codes tell the outcomes apart: 0 for a file
 * read as sound, 1 for one that is refused or cannot be read, and 2 for a wrong command line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "firmware/Crc16.h"
#include "resources/CarriedPackage.h"
#include "resources/PackageBuilder.h"
#include "resources/SubFile.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/TemporaryPackage.h"

namespace krm::test {
namespace {

class InspectTest : public ::testing::Test {
  protected:
    // The result of std::remove is ignored, as some tests never create the file.
    void TearDown() override { std::remove(path_.c_str()); }

    std::string Write(const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(TemporaryPackage::Write(path_, bytes));
        return path_;
    }

    // One file per test process: ctest runs the tests of this binary side by side.
    const std::string path_ =
        ::testing::TempDir() + "inspect-test-" + std::to_string(::getpid()) + ".bin";
};

TEST_F(InspectTest, ExportedCarriedPackageShowsBothComponentsAt313AndIntact) {
    ASSERT_EQ(ToolCall::Run({"export-carried", path_}).exitCode, 0);
    const ToolCall call = ToolCall::Run({"--json", "inspect", path_});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const nlohmann::json json = call.LastJson();
    EXPECT_TRUE(json["split"].get<bool>());
    ASSERT_EQ(json["components"].size(), 2u);

    // Built again in this process, so the checksums are compared with the package's own bytes
    // rather than with the exported file.
    const std::vector<uint8_t> package = BuildCarriedPackage();
    const struct {
        int slot;
        const char* tag;
        size_t offset;
        size_t length;
    } expected[] = {{1, "UAMC", 0, kCarriedUamcSize},
                    {2, "FWUP", kCarriedUamcSize, kCarriedFwupSize}};
    for (size_t i = 0; i < 2; ++i) {
        const auto& component = json["components"][i];
        SCOPED_TRACE(expected[i].tag);
        EXPECT_EQ(component["slot"], expected[i].slot);
        EXPECT_EQ(component["tag"], expected[i].tag);
        EXPECT_EQ(component["offset"], expected[i].offset);
        EXPECT_EQ(component["length"], expected[i].length);
        EXPECT_EQ(component["version"], "3.13");
        EXPECT_EQ(component["parse"], 0);
        EXPECT_EQ(component["crc16"], GeneratorCrc16(std::span(package).subspan(
                                          expected[i].offset, expected[i].length)));
    }
}

// The first component that fails its check refuses the package: nothing is placed.
TEST_F(InspectTest, BrokenComponentReportsItsIntegrityResultAndFails) {
    // Only the first component is damaged. The sound FWUP behind it must not be listed either.
    const auto package = PackageBuilder()
                             .Add(ComponentBuilder(PackageKind::Uamc, 4096).CorruptCheckWord())
                             .Add(ComponentBuilder(PackageKind::Fwup, 2048).MaskKind(3))
                             .Build();
    const ToolCall call = ToolCall::Run({"--json", "inspect", Write(package)});
    EXPECT_EQ(call.exitCode, 1);
    const nlohmann::json json = call.LastJson();
    EXPECT_FALSE(json["split"].get<bool>());
    EXPECT_TRUE(json["components"].empty()) << call.out;
    // The available length runs from the component's offset to the end of the file, so it is 4096
    // + 2048 = 6144 and not just the UAMC's own size.
    EXPECT_EQ(json["refused"], nlohmann::json({{"offset", 0},
                                               {"tag", "UAMC"},
                                               {"declared", 4096},
                                               {"available", 6144},
                                               {"reason", "check failed"},
                                               {"check", -7}}))
        << call.out;
}

TEST_F(InspectTest, SubFileIsReadAsSuch) {
    const std::vector<uint8_t> payload(300, 0x5A);
    const ToolCall call = ToolCall::Run({"--json", "inspect", Write(BuildSubFile(payload))});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const nlohmann::json json = call.LastJson();
    EXPECT_EQ(json["subfile"]["parse"], 0);
    // Length and checksum describe the 300 payload bytes, not the whole file that wraps them.
    EXPECT_EQ(json["subfile"]["length"], 300);
    EXPECT_EQ(json["subfile"]["crc16"], GeneratorCrc16(payload));
}

// No source, two sources at once and a missing output path are each refused as usage. The last
// call is well formed and fails only on the file, hence 1 instead of 2.
TEST_F(InspectTest, UsageErrors) {
    EXPECT_EQ(ToolCall::Run({"inspect"}).exitCode, 2);
    EXPECT_EQ(ToolCall::Run({"inspect", "a", "--carried"}).exitCode, 2);
    EXPECT_EQ(ToolCall::Run({"export-carried"}).exitCode, 2);
    EXPECT_EQ(ToolCall::Run({"inspect", "/nonexistent/package"}).exitCode, 1);
}

}  // namespace
}  // namespace krm::test
