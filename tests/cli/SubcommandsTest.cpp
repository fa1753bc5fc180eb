/*
 * Runs the tool's subcommands through ToolCall and checks exit code, standard output and standard
 * error, often against a device described by --emulate. Table-driven tests take one struct per
 * case; with --json the output is parsed, and with --trace the requests sent to the device are
 * read back, which also proves when nothing was sent. The update tests share UpdateTest, which
 * speeds up the clock and checks the single JSON document. Tests of an empty bus install their own
 * EmulatedHidBus and must uninstall it before it is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Tool.h"
#include "firmware/SplitPackage.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"
#include "platform/Resources.h"
#include "resources/ComponentBuilder.h"
#include "resources/PackageBuilder.h"
#include "tests/cli/ToolCall.h"
#include "tests/support/FaultCell.h"
#include "tests/support/SessionQueueTest.h"
#include "tests/support/TemporaryPackage.h"

namespace krm::test {
namespace {

using Strings = std::vector<std::string>;

// The one status here that goes with exit code 3: the firmware was written, but the device did not
// return to normal mode.
constexpr int kStayedInUpdateMode = -18;

// A block whose U16 at 8 (addressed count) and U32 at 4 (data or message length) are `count`.
std::string BlockCounting(uint32_t count) {
    // Two hex digits make a byte, so byte 4 starts at digit 8 and byte 8 at digit 16; the rest
    // stays zero.
    std::string hex = "0000000000000000000000";
    char field[9];
    // Lowest byte first: 4096 gives "00100000" and 50 gives "32000000". The ninth character is the
    // terminating null.
    std::snprintf(field, sizeof field, "%02x%02x%02x%02x", count & 0xFF, (count >> 8) & 0xFF,
                  (count >> 16) & 0xFF, count >> 24);
    hex.replace(8, 8, field);
    // The U16 takes the first four digits, the low half of the count, so 4096 becomes "0010". A
    // count above 65535 would lose its upper half here and the two fields would disagree.
    hex.replace(16, 4, std::string(field, 4));
    return hex;
}

struct ListCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores; the same goes for the other case tables.
    const char* name;
    const char* emulate;
    int product;
    int mode;
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

// Runs `list` twice, once as JSON and once as text, so that both forms are held to the same
// product and mode.
TEST_P(ListTest, ShowsTheEmulatedDeviceWithItsProductAndMode) {
    const ListCase& c = GetParam();
    const ToolCall call = ToolCall::Run({c.emulate, "--json", "list"});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const nlohmann::json json = call.LastJson();
    ASSERT_TRUE(json.contains("devices")) << call.out;
    ASSERT_EQ(json["devices"].size(), 1u);
    const nlohmann::json& device = json["devices"][0];
    // The four fields checked below are the whole object; a field added to the document has to be
    // added here too.
    EXPECT_EQ(device.size(), 4u);
    EXPECT_TRUE(device["path"].is_string() && !device["path"].get<std::string>().empty());
    EXPECT_EQ(device["product"], c.product);
    EXPECT_EQ(device["mode"], c.mode);
    EXPECT_EQ(device["accessible"], true);

    char product[16];
    // JSON carries the product as a plain number, 16417 for 0x4021, while the text shows four
    // upper-case hex digits.
    std::snprintf(product, sizeof product, "0x%04X", c.product);
    const ToolCall text = ToolCall::Run({c.emulate, "list"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find(product), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("(" + std::to_string(c.mode) + ")"), std::string::npos) << text.out;
}

// The mode follows the product: 0x4021 and 0x4026 are listed in mode 1, and the device emulated in
// update mode appears as 0x4022 in mode 2.
INSTANTIATE_TEST_SUITE_P(Modes, ListTest,
                         ::testing::Values(ListCase{"Normal", "--emulate", 0x4021, 1},
                                           ListCase{"NormalSecondProduct",
                                                    "--emulate=product=0x4026", 0x4026, 1},
                                           ListCase{"Update", "--emulate=mode=update", 0x4022, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

struct VersionsCase {
    const char* name;
    const char* emulate;
    int mode;
    // In the order TIPA, UAMC, FWUP, FQI, AGPF, as the EachOwn case shows by giving each one a
    // different version.
    Strings versions;
};

class VersionsTest : public ::testing::TestWithParam<VersionsCase> {};

TEST_P(VersionsTest, ReadsTheFiveComponentVersions) {
    const VersionsCase& c = GetParam();
    const ToolCall call = ToolCall::Run({c.emulate, "--json", "versions"});
    // Holds for devices that tell no version as well: a version that cannot be read is shown as
    // "---" and does not make the command fail.
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const nlohmann::json json = call.LastJson();
    ASSERT_TRUE(json.is_object()) << call.out;
    EXPECT_EQ(json.size(), 2u);
    EXPECT_EQ(json["mode"], c.mode);
    EXPECT_EQ(json["versions"].get<Strings>(), c.versions);
}

// AGPF has a single number where the others have two, hence "12" beside "3.12". A device in update
// mode tells no versions unless versions-in-update=1 is set.
INSTANTIATE_TEST_SUITE_P(
    Devices, VersionsTest,
    ::testing::Values(
        VersionsCase{"Default", "--emulate", 1, {"3.12", "3.12", "3.12", "3.12", "12"}},
        VersionsCase{"EachOwn",
                     "--emulate=tipa=1.0,uamc=3.10,fwup=3.11,fqi=2.5,agpf=14",
                     1,
                     {"1.0", "3.10", "3.11", "2.5", "14"}},
        VersionsCase{
            "LoaderTellsNothing", "--emulate=mode=update", 2, {"---", "---", "---", "---", "---"}},
        VersionsCase{"LoaderTells",
                     "--emulate=mode=update,versions-in-update=1",
                     2,
                     {"3.12", "3.12", "3.12", "3.12", "12"}},
        VersionsCase{
            "ReadsFail", "--emulate=versions-fail=1", 1, {"---", "---", "---", "---", "---"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(VersionsText, NamesEachComponentWithItsVersion) {
    const ToolCall call = ToolCall::Run({"--emulate", "versions"});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    EXPECT_NE(call.out.find("normal mode (1)"), std::string::npos) << call.out;
    EXPECT_NE(call.out.find("UAMC  3.12"), std::string::npos) << call.out;
    EXPECT_NE(call.out.find("FWUP  3.12"), std::string::npos) << call.out;
}

struct DescriptorCase {
    const char* name;
    const char* hex;
    // The three lengths are in bytes; 0 means that the descriptor has no report of that kind.
    int input;
    int output;
    int feature;
    // 0 when the reports are not numbered.
    int outputReportId;
};

class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

// Lengths count the report-identifier byte, numbered reports or not.
TEST_P(DescriptorTest, ReportsLengthsAndTheFirstOutputIdentifier) {
    const DescriptorCase& c = GetParam();
    const ToolCall call = ToolCall::Run({"--json", "descriptor", "--hex", c.hex});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const nlohmann::json json = call.LastJson();
    ASSERT_TRUE(json.is_object()) << call.out;
    EXPECT_EQ(json.size(), 4u);
    EXPECT_EQ(json["input"], c.input);
    EXPECT_EQ(json["output"], c.output);
    EXPECT_EQ(json["feature"], c.feature);
    EXPECT_EQ(json["output_report_id"], c.outputReportId);

    const ToolCall text = ToolCall::Run({"descriptor", "--hex", c.hex});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("input report:     " + std::to_string(c.input) + " bytes"),
              std::string::npos)
        << text.out;
}

// Vendor64 has 0x40 fields of 8 bits each way, 64 bytes plus the identifier byte: 65. The
// keyboard's input is 8 x 1 + 8 + 6 x 8 = 64 bits, 8 bytes plus one: 9; its output is 5 + 3 bits,
// one byte plus one: 2. In Numbered the sizes 16, 32 and 4 become 17, 33 and 5, and the output's
// identifier is 2.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescriptorTest,
    ::testing::Values(
        // Vendor page, 64 input and 64 output bytes, no report identifiers.
        DescriptorCase{"Vendor64",
                       "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 40 09 01 81 02 "
                       "95 40 09 01 91 02 C0",
                       65, 65, 0, 0},
        // The boot keyboard of the HID class definition, appendix B.1: 8 input bytes, one
        // output byte of LEDs and padding.
        DescriptorCase{"BootKeyboard",
                       "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 "
                       "95 01 75 08 81 01 95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 "
                       "91 01 95 06 75 08 15 00 25 65 05 07 19 00 29 65 81 00 C0",
                       9, 2, 0, 0},
        // Numbered reports: input 1 of 16 bytes, output 2 of 32, feature 3 of 4.
        DescriptorCase{"Numbered",
                       "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 85 01 95 10 09 01 81 02 "
                       "85 02 95 20 09 01 91 02 85 03 95 04 09 01 B1 02 C0",
                       17, 33, 5, 2}),
    [](const auto& param) { return std::string(param.param.name); });

// The item 75 announces one data byte, but the descriptor ends right after it. The hex itself is
// well formed, so this is a failed operation with exit code 1 and not a usage error with 2.
TEST(DescriptorMalformed, FailsWithExitCodeOne) {
    const ToolCall call = ToolCall::Run({"descriptor", "--hex", "A1 01 75"});
    EXPECT_EQ(call.exitCode, 1);
    EXPECT_NE(call.err.find("malformed"), std::string::npos) << call.err;
    EXPECT_TRUE(call.out.empty());
}

struct CrcCase {
    const char* name;
    std::string text;
    const char* printed;
    int value;
};

class Crc16Test : public ::testing::TestWithParam<CrcCase> {};

// Check values of CRC-16/GENIBUS (poly 0x1021, init and xor-out 0xFFFF, not reflected).
TEST_P(Crc16Test, OfTextAndOfTheSameBytesInAFile) {
    const CrcCase& c = GetParam();
    const ToolCall text = ToolCall::Run({"crc16", "--text", c.text});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, std::string(c.printed) + "\n");

    const ToolCall json = ToolCall::Run({"--json", "crc16", "--text", c.text});
    // Compares the whole document, so an additional field would fail as well. The length is that
    // of the input in bytes.
    EXPECT_EQ(json.LastJson(), nlohmann::json({{"crc16", c.value}, {"length", c.text.size()}}));

    // The case name is part of the file name, so that the two cases never share a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("krm-cli-crc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         c.name);
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the tool opens the file. Binary mode keeps them the same on every platform.
    std::ofstream(file, std::ios::binary) << c.text;
    const ToolCall fromFile = ToolCall::Run({"crc16", file.string()});
    std::filesystem::remove(file);
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_EQ(fromFile.out, text.out);
}

// With no input the register keeps its initial 0xFFFF, and the final xor with 0xFFFF turns it into
// 0x0000.
INSTANTIATE_TEST_SUITE_P(Texts, Crc16Test,
                         ::testing::Values(CrcCase{"Check", "123456789", "0xD64E", 0xD64E},
                                           CrcCase{"Empty", "", "0x0000", 0x0000}),
                         [](const auto& param) { return std::string(param.param.name); });

struct UsageCase {
    const char* name;
    Strings args;
    // A part of the message that tells this mistake from the others; exit code and prefix are the
    // same for all of them.
    const char* says;
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, ExitsWithTwoAndSaysWhy) {
    const UsageCase& c = GetParam();
    const ToolCall call = ToolCall::Run(c.args);
    EXPECT_EQ(call.exitCode, 2);
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the tool's name.
    EXPECT_EQ(call.err.rfind("krm2468-tool: ", 0), 0u) << call.err;
    EXPECT_NE(call.err.find(c.says), std::string::npos) << call.err;
    EXPECT_NE(call.err.find("--help"), std::string::npos) << call.err;
    // A mistake leaves standard output empty, so a program that reads it never takes an error text
    // for a result.
    EXPECT_TRUE(call.out.empty()) << call.out;
}

// Limits are tried one step outside: code 167 after 166, buffer size 1048577 after 1048576, 1023
// bytes where 1024 are wanted, 49 where the block counts 50, speedup 0 and 1001. An option nobody
// knows is called unknown before the subcommand and an unexpected argument after it, which is why
// "--bogus" appears with both messages.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageTest,
    ::testing::Values(
        UsageCase{"NoSubcommand", {}, "no subcommand"},
        UsageCase{"UnknownOptionAlone", {"--bogus"}, "unknown option '--bogus'"},
        UsageCase{"UnknownOptionWithGlobalOnes",
                  {"--json", "--bogus", "--trace"},
                  "unknown option '--bogus'"},
        UsageCase{"UnknownSubcommand", {"flash"}, "unknown subcommand 'flash'"},
        UsageCase{"CommandWithoutCode", {"command"}, "CODE from 0 to 166"},
        UsageCase{"CodeTooHigh", {"command", "167"}, "CODE from 0 to 166"},
        UsageCase{"CodeNotANumber", {"command", "1x"}, "CODE from 0 to 166"},
        UsageCase{"BlockNotHex", {"command", "0", "--block", "zz"}, "--block"},
        UsageCase{"BlockTooLong", {"command", "0", "--block", std::string(378, 'a')}, "--block"},
        UsageCase{"BlockWithoutValue", {"command", "0", "--block"}, "--block needs a value"},
        UsageCase{"TwoBuffers",
                  {"command", "106", "--buffer", "00", "--buffer-size", "1024"},
                  "either --buffer or --buffer-size"},
        UsageCase{
            "BufferTooLarge", {"command", "106", "--buffer-size", "1048577"}, "--buffer-size"},
        UsageCase{"ShortReadBuffer",
                  {"--emulate", "command", "106", "--buffer-size", "1023"},
                  "1024 bytes"},
        UsageCase{"ShortAddressedData",
                  {"--emulate", "command", "120", "--block", BlockCounting(50), "--buffer", "00"},
                  "50 bytes"},
        UsageCase{
            "ShortAddressedBuffer",
            {"--emulate", "command", "125", "--block", BlockCounting(50), "--buffer-size", "49"},
            "50 bytes"},
        UsageCase{"ShortComponent",
                  {"--emulate", "command", "138", "--block", BlockCounting(4096), "--buffer", "00"},
                  "4096 bytes"},
        UsageCase{"ShortPassThroughMessage",
                  {"--emulate", "command", "166", "--block", BlockCounting(16), "--buffer",
                   "0200000000000000"},
                  "16 bytes"},
        UsageCase{"LeftoverArgument", {"versions", "extra"}, "unexpected argument 'extra'"},
        UsageCase{
            "SecondCode", {"command", "--block", "01", "11", "12"}, "unexpected argument '12'"},
        UsageCase{"CrcTextAndFile", {"crc16", "--text", "a", "file"}, "one FILE or --text TEXT"},
        UsageCase{"InspectTwoFiles", {"inspect", "a", "b"}, "unexpected argument 'b'"},
        UsageCase{"UnknownOptionBeforeCode",
                  {"command", "--bogus", "11"},
                  "unexpected argument '--bogus'"},
        UsageCase{"FlagOfAnother", {"list", "--yes"}, "unexpected argument '--yes'"},
        UsageCase{"PackageWithoutFile", {"update", "--package"}, "--package needs a value"},
        UsageCase{"CrcOfNothing", {"crc16"}, "crc16 takes one FILE or --text TEXT"},
        UsageCase{"CrcTextWithoutValue", {"crc16", "--text"}, "--text needs a value"},
        UsageCase{"DescriptorOfNothing", {"descriptor"}, "one FILE or --hex HEX"},
        UsageCase{"DescriptorNotHex", {"descriptor", "--hex", "0g"}, "--hex wants hex pairs"},
        UsageCase{"EmulateWithoutKeyValue", {"--emulate=bogus", "versions"}, "--emulate"},
        UsageCase{"EmulateBadMode", {"--emulate=mode=sideways", "list"}, "--emulate"},
        UsageCase{"EmulateBadRule", {"--emulate=nak=zz", "command", "0"}, "--emulate"},
        UsageCase{"EmulateBadUpdate", {"--emulate=bogus", "update", "--yes"}, "--emulate"},
        UsageCase{"EmulateNoSpeedup", {"--emulate=speedup=0", "list"}, "speedup wants a number"},
        UsageCase{
            "EmulateSpeedupTooHigh", {"--emulate=speedup=1001", "list"}, "speedup wants a number"}),
    [](const auto& param) { return std::string(param.param.name); });

struct OrderCase {
    const char* name;
    Strings args;  // after "--emulate --json --trace"
    // Must come back as "code" in the JSON, which shows that the right argument was taken as the
    // positional one.
    int code;
    uint16_t opcode;  // of every request the command sends
};

class ArgumentOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Options may stand before or after the positional argument; their values are never taken for
// it.
TEST_P(ArgumentOrderTest, OptionsAroundThePositionalArgumentRunTheSameCommand) {
    const OrderCase& c = GetParam();
    Strings args = {"--emulate", "--json", "--trace"};
    // The global options come first, then the subcommand with its arguments in the order under
    // test.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolCall call = ToolCall::Run(args);
    ASSERT_EQ(call.exitCode, 0) << call.err;
    EXPECT_EQ(call.LastJson()["code"], c.code) << call.out;
    const std::vector<TracedMessage> requests = call.Trace().Requests();
    // Without this check a command that sent nothing would pass, as the loop below would have
    // nothing to look at.
    ASSERT_FALSE(requests.empty()) << call.err;
    for (const TracedMessage& request : requests) {
        EXPECT_EQ(request.Opcode(), c.opcode);
    }
}

constexpr uint16_t kVersionOpcode = 0x0006;
constexpr uint16_t kBufferReadOpcode = 0x0204;

// A value taken for the code would show up: "01" would run command 1 instead of 11, and "1024"
// lies above the highest code, 166.
INSTANTIATE_TEST_SUITE_P(
    Orders, ArgumentOrderTest,
    ::testing::Values(
        OrderCase{"BlockAfterCode", {"command", "11", "--block", "01"}, 11, kVersionOpcode},
        OrderCase{"BlockBeforeCode", {"command", "--block", "01", "11"}, 11, kVersionOpcode},
        OrderCase{"BlockWithEqualsBeforeCode", {"command", "--block=01", "11"}, 11, kVersionOpcode},
        OrderCase{"BufferSizeBeforeCode",
                  {"command", "--buffer-size", "1024", "106"},
                  106,
                  kBufferReadOpcode},
        OrderCase{"BufferSizeAfterCode",
                  {"command", "106", "--buffer-size", "1024"},
                  106,
                  kBufferReadOpcode}),
    [](const auto& param) { return std::string(param.param.name); });

// The help names every subcommand and global option at the start of its line, as written here.
TEST(Help, PrintsTheUsageAndSucceeds) {
    // --help after a subcommand still prints the general help, and the subcommand adds nothing to
    // the output.
    const ToolCall call = ToolCall::Run({"list", "--help"});
    EXPECT_EQ(call.exitCode, 0);
    EXPECT_EQ(call.out, Tool::HelpText());
    EXPECT_TRUE(call.out.starts_with(
        "Usage: krm2468-tool [GLOBAL OPTIONS] SUBCOMMAND [ARGUMENTS]\n\nSubcommands:\n"))
        << call.out;
    for (const char* line :
         {"  list   ", "  doctor   ", "  versions   ",
          "  update [--package FILE] [--yes] [--report REPORT]\n", "  report FILE   ",
          "  command CODE [--block HEX] [--buffer HEX | --buffer-size N]\n",
          "  inspect FILE | --carried   ", "  export-carried FILE   ",
          "  descriptor FILE | --hex HEX   ", "  crc16 FILE | --text TEXT   ",
          "  --emulate[=KEY=VALUE,...]   ", "  --trace   ", "  --json   ", "  --help   ",
          "  --version   "}) {
        // The leading line break ties each entry to the start of a line. The spaces or the line
        // break that end an entry make sure that its usage stops there, so an argument added to
        // the help has to be added here as well.
        EXPECT_NE(call.out.find(std::string("\n") + line), std::string::npos) << line;
    }
    EXPECT_NE(call.out.find("Exit codes: 0 success, 1 the operation failed, 2 usage error, 3 the "
                            "firmware was written but\nthe device stayed in update mode"),
              std::string::npos);
}

TEST(Version, PrintsNameAndReleaseAndSucceeds) {
    const ToolCall call = ToolCall::Run({"--version"});
    EXPECT_EQ(call.exitCode, 0) << call.err;
    // The macro has to be a string literal, as it is joined with its neighbours at compile time.
    EXPECT_EQ(call.out, "krm2468-tool " KRM_RELEASE_VERSION "\n");
    EXPECT_TRUE(call.err.empty()) << call.err;
    // Packagers compare it with the package version: three numbers, no build field.
    const std::string release = KRM_RELEASE_VERSION;
    // Two dots separate three numbers, and the next check allows nothing but digits and dots:
    // "3.13.0" would pass, "3.13" and "3.13.0-rc1" would not.
    EXPECT_EQ(std::count(release.begin(), release.end(), '.'), 2) << release;
    EXPECT_EQ(release.find_first_not_of("0123456789."), std::string::npos) << release;
}

TEST(Version, WinsOverASubcommand) {
    const ToolCall call = ToolCall::Run({"versions", "--version"});
    EXPECT_EQ(call.exitCode, 0) << call.err;
    // The version line is the whole output, so `versions` itself printed nothing.
    EXPECT_EQ(call.out, Tool::VersionText() + "\n");
}

// The ramp, the polls and the restart run on the platform clock, here sped up.
class UpdateTest : public SessionQueueTest {
  protected:
    static constexpr uint32_t kSpeedup = 10;

    // The speedup is given to the base fixture, so it applies to each test that derives from
    // UpdateTest unless the test sets another one.
    UpdateTest() : SessionQueueTest(kSpeedup) {}

    // Standard output holds exactly one line, a JSON document with this status and "updated".
    static nlohmann::json OnlyDocument(const ToolCall& call, int status, bool updated) {
        // A second line, such as a progress message, would break a reader that parses standard
        // output as one document.
        EXPECT_EQ(Count(call.out, "\n"), 1u) << call.out;
        const nlohmann::json json = call.LastJson();
        EXPECT_TRUE(json.is_object()) << call.out;
        // The fallbacks are chosen to fail: no caller expects status 1, and a missing "updated" is
        // read as the opposite of what is expected.
        EXPECT_EQ(json.value("status", 1), status) << call.out;
        EXPECT_EQ(json.value("updated", !updated), updated) << call.out;
        return json;
    }

    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
    }
};

// An out-of-date device is updated without a question: the carried 3.13 replaces 3.12.
TEST_F(UpdateTest, BringsAnOutOfDateDeviceToTheCarriedVersions) {
    // Neither --yes nor a terminal is given, so the update has to start on its own because the
    // device is behind.
    const ToolCall call = ToolCall::Run({"--emulate", "update"});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    const size_t looking = call.out.find("Looking for a KRM-2468");
    const size_t before = call.out.find("Device versions:");
    const size_t done = call.out.find("Firmware has been updated.");
    const size_t after = call.out.find("Device versions now:");
    ASSERT_NE(looking, std::string::npos) << call.out;
    ASSERT_NE(before, std::string::npos) << call.out;
    ASSERT_NE(done, std::string::npos) << call.out;
    ASSERT_NE(after, std::string::npos) << call.out;
    // The positions must rise: search, old versions, result, new versions. The slices taken
    // further down rely on this order.
    ASSERT_LT(looking, before);
    ASSERT_LT(before, done);
    ASSERT_LT(done, after);
    // Before the first write: what goes over what, and not to unplug.
    const size_t plan = call.out.find("Writing:\n  UAMC  3.12 -> 3.13\n  FWUP  3.12 -> 3.13\n");
    const size_t warning = call.out.find("Do not unplug the KRM-2468");
    // A text that is missing has the position npos, the largest value, so a missing plan fails
    // against the warning and a missing warning fails against the progress.
    EXPECT_LT(before, plan) << call.out;
    EXPECT_LT(plan, warning) << call.out;
    EXPECT_LT(warning, call.out.find("progress ")) << call.out;
    // Cuts the output at the result, so that the old and the new versions are each looked for in
    // their own part. A 3.13 in the plan cannot pass for the version read back afterwards.
    const std::string old = call.out.substr(before, done - before);
    const std::string now = call.out.substr(after);
    EXPECT_NE(old.find("UAMC  3.12"), std::string::npos) << old;
    EXPECT_NE(old.find("FWUP  3.12"), std::string::npos) << old;
    EXPECT_NE(now.find("UAMC  3.13"), std::string::npos) << now;
    EXPECT_NE(now.find("FWUP  3.13"), std::string::npos) << now;
    // The package carries no TIPA: the device keeps its own.
    EXPECT_NE(now.find("TIPA  3.12"), std::string::npos) << now;
}

// The emulated device of the fault table's cell `cell`.
std::string Emulating(const char* cell) {
    return "--emulate=" + FaultCellNamed(cell).settings;
}

struct UpdateCase {
    const char* name;
    std::string emulate;
    // 0 for success, otherwise the negative status that the document carries.
    int status;
    int exitCode;
    const char* phase;  // where it failed; empty for success
    // Can be filled although the update failed: a component counts once the device took it,
    // whether or not a later step went wrong.
    Strings written;    // the components the device took
};

class UpdateJsonTest : public UpdateTest, public ::testing::WithParamInterface<UpdateCase> {};

// With --json the one line on standard output is the document: status, whether the device is
// updated and checked, what it took, whether it stayed in update mode, and why it failed.
TEST_P(UpdateJsonTest, PrintsOneDocumentAndExitsByTheOutcome) {
    const UpdateCase& c = GetParam();
    const ToolCall call = ToolCall::Run({c.emulate, "--json", "update", "--yes"});
    EXPECT_EQ(call.exitCode, c.exitCode) << call.err;
    // "updated" is expected only with status 0. KeepsOldFirmware took both components and still
    // has to report false, because the versions read back are the old ones.
    const nlohmann::json json = OnlyDocument(call, c.status, c.status == 0);
    // The fallback "?" matches no case, so a missing list is not mistaken for an empty one.
    EXPECT_EQ(json.value("written", Strings{"?"}), c.written) << call.out;
    EXPECT_EQ(json.value("stayed_in_update_mode", false), c.status == kStayedInUpdateMode)
        << call.out;
    const bool failed = c.status != 0;
    // The phase belongs to failures alone: on success the key itself must be absent, not just
    // empty.
    EXPECT_EQ(json.contains("phase"), failed) << call.out;
    EXPECT_EQ(json.value("phase", ""), c.phase) << call.out;
    EXPECT_EQ(!json.value("meaning", "").empty(), failed) << call.out;
}

// In the fault rules "@2" picks the second request with that opcode and "@2+" the second and all
// later ones. So nak=0x0903@2+ lets UAMC finish and refuses FWUP on every attempt, while
// nak=0x0001@2 lets the device enter update mode and refuses the request to leave it.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateJsonTest,
    ::testing::Values(
        UpdateCase{"Written", "--emulate", 0, 0, "", {"UAMC", "FWUP"}},
        // Every attempt to enter update mode refused: the device's -13.
        UpdateCase{"UpdateModeRefused",
                   Emulating("NakCommandOneAttempts4"),
                   -13,
                   1,
                   "entering-update-mode",
                   {}},
        // The last block's result byte is not 0: -15.
        UpdateCase{"LastBlockFails", Emulating("LastBlockResult"), -15, 1, "finishing", {}},
        // The second component's finish never confirmed: the first one was taken.
        UpdateCase{"SecondFinishRefused", "--emulate=nak=0x0903@2+", -16, 1, "finishing", {"UAMC"}},
        // The request to leave update mode refused: everything written, and still in update
        // mode after the wait.
        UpdateCase{"StaysInUpdateMode",
                   "--emulate=restart-ms=100,nak=0x0001@2",
                   kStayedInUpdateMode,
                   3,
                   "confirming",
                   {"UAMC", "FWUP"}},
        // Every step confirmed, but the device back in normal mode reports its old versions.
        UpdateCase{"KeepsOldFirmware",
                   Emulating("KeepsOldFirmware"),
                   -17,
                   1,
                   "confirming",
                   {"UAMC", "FWUP"}}),
    [](const auto& param) { return std::string(param.param.name); });

struct DisplayCase {
    const char* name;
    std::vector<std::string> args;
    // Whether the tool is to believe that its output is a terminal.
    bool terminal;
    bool bar;     // drawn in place with '\r'
    bool phases;  // named on standard output
};

class UpdateDisplayTest : public UpdateTest, public ::testing::WithParamInterface<DisplayCase> {};

// A bar only on a terminal; what is happening on a terminal and in a pipe, never with --json.
TEST_P(UpdateDisplayTest, ShowsTheBarOnlyOnATerminalAndNamesEachPhase) {
    const DisplayCase& c = GetParam();
    const ToolCall call = ToolCall::Run(c.args, c.terminal);
    ASSERT_EQ(call.exitCode, 0) << call.err;
    EXPECT_EQ(call.out.find('\r') != std::string::npos, c.bar) << call.out;
    EXPECT_EQ(call.out.find("] ") != std::string::npos, c.bar) << call.out;
    // Each search starts behind the previous match, which checks the order and makes the second
    // "finishing" a match of its own, after "writing FWUP".
    size_t at = 0;
    for (const char* phase :
         {"restarting into update mode", "waiting for the device", "writing UAMC", "finishing",
          "writing FWUP", "finishing", "restarting into normal mode"}) {
        const size_t found = call.out.find(phase, at);
        EXPECT_EQ(found != std::string::npos, c.phases) << phase << " in " << call.out;
        // After a miss the position stays, so each phase that is missing is reported by itself.
        at = found != std::string::npos ? found + 1 : at;
    }
    if (c.bar) {
        // Cleared before the result: only spaces between the last redraw and the text.
        const size_t done = call.out.find("Firmware has been updated.");
        ASSERT_NE(done, std::string::npos);
        // The bar is wiped by a return, a run of spaces and another return. The last return before
        // the result ends the wipe; the one before it begins it.
        const size_t lastReturn = call.out.rfind('\r', done);
        // Starts one character earlier, since a search from lastReturn would find the same return
        // again.
        const size_t clearing = call.out.rfind('\r', lastReturn - 1);
        EXPECT_EQ(call.out.substr(clearing + 1, lastReturn - clearing - 1).find_first_not_of(' '),
                  std::string::npos);
    }
}

// Only a terminal without --json gets the bar. A pipe still gets the phase names, each in plain
// text, and --json suppresses both even on a terminal.
INSTANTIATE_TEST_SUITE_P(
    Outputs, UpdateDisplayTest,
    ::testing::Values(
        DisplayCase{"Terminal", {"--emulate", "update", "--yes"}, true, true, true},
        DisplayCase{"Piped", {"--emulate", "update", "--yes"}, false, false, true},
        DisplayCase{
            "JsonOnATerminal", {"--emulate", "--json", "update", "--yes"}, true, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Nothing out of date, nobody to ask and no --yes: the tool reads the versions and stops.
TEST_F(UpdateTest, UpToDateWithoutTerminalWritesNothing) {
    // 3.13 is the version the carried package has for UAMC and FWUP, so there is nothing to bring
    // up to date.
    const ToolCall call = ToolCall::Run({"--emulate=version=3.13", "--trace", "update"});
    EXPECT_EQ(call.exitCode, 0) << call.err;
    EXPECT_NE(call.out.find("UAMC  3.13"), std::string::npos) << call.out;
    EXPECT_NE(call.out.find("FWUP  3.13"), std::string::npos) << call.out;
    EXPECT_EQ(call.out.find("Firmware has been updated."), std::string::npos) << call.out;
    EXPECT_NE(call.out.find("No update was written."), std::string::npos) << call.out;
    EXPECT_NE(call.err.find("no update needed"), std::string::npos) << call.err;
    const std::vector<TracedMessage> requests = call.Trace().Requests();
    // Five reads and nothing more: a request to enter update mode would raise the count and fail
    // the checks of kind and opcode below.
    EXPECT_EQ(requests.size(), 5u) << "one version read per component";
    for (const TracedMessage& request : requests) {
        EXPECT_EQ(request.Kind(), 2) << "a read";
        EXPECT_EQ(request.Opcode(), 0x0006) << "of a version";
    }
}

// Nothing written is never reported as an update, even when nothing went wrong.
TEST_F(UpdateTest, UpToDateIsNotReportedAsUpdated) {
    const ToolCall call = ToolCall::Run({"--emulate=version=3.13", "--json", "update"});
    EXPECT_EQ(call.exitCode, 0) << call.err;
    // Status 0 together with "updated" false: the run succeeded, but it changed nothing.
    const nlohmann::json json = OnlyDocument(call, 0, false);
    EXPECT_EQ(json.value("written", Strings{"?"}), Strings{});
}

struct CorruptCase {
    const char* name;
    // A kind must not be listed twice, as the second flip would undo the first and leave the
    // component intact.
    std::vector<size_t> flipped;  // kinds whose component gets one payload bit flipped
    const char* named;            // the component the refusal names
};

class CorruptPackageTest : public UpdateTest, public ::testing::WithParamInterface<CorruptCase> {
  protected:
    // The carried package with one bit flipped in the middle of each chosen component.
    static std::vector<uint8_t> CorruptPackage(const std::vector<size_t>& kinds) {
        // The carried bytes are read-only, so the damage is done to a copy and the other tests
        // keep the intact package.
        const std::span<const uint8_t> carried = Resources::Find("BIN", 131);
        std::vector<uint8_t> bytes(carried.begin(), carried.end());
        std::array<ComponentSlot, kComponentKinds> slots;
        // Finds where each component lies in the copy. Offsets count from the start of the
        // package, so they can index `bytes` directly.
        EXPECT_TRUE(SplitPackage(bytes, slots));
        for (const size_t kind : kinds) {
            EXPECT_TRUE(slots[kind].Present());
            // Changes one bit of one byte and leaves the length alone: a component at offset 100
            // with 8192 bytes is hit at byte 4196. The package can still be split, so only the
            // component's own check can notice it.
            bytes[slots[kind].offset + slots[kind].length / 2] ^= 0x10;
        }
        return bytes;
    }
};

// A component that fails its check refuses the package before the device hears anything.
TEST_P(CorruptPackageTest, IsRefusedNamingTheComponentAndNothingIsSent) {
    const CorruptCase& c = GetParam();
    const TemporaryPackage file(c.name, CorruptPackage(c.flipped));
    const ToolCall call = ToolCall::Run(
        {"--emulate", "--json", "--trace", "update", "--package", file.String(), "--yes"});
    EXPECT_EQ(call.exitCode, 1) << call.err;
    // The document gives the update's status, -14, and names the package step; the component and
    // its -7 are looked for on standard error.
    EXPECT_EQ(OnlyDocument(call, -14, false).value("phase", ""), "package") << call.out;
    EXPECT_NE(call.err.find(std::string("component ") + c.named), std::string::npos) << call.err;
    EXPECT_NE(call.err.find("-7"), std::string::npos) << call.err;
    // Even version reads must be absent, so the package is checked before the first request goes
    // out.
    EXPECT_TRUE(call.Trace().Requests().empty()) << call.err;
}

// Positions in the slots filled by SplitPackage, which are ordered by kind.
constexpr size_t kUamc = 1;
constexpr size_t kFwup = 2;

// With both components damaged the first one is named. SecondOnly shows that the check goes on
// past an intact UAMC.
INSTANTIATE_TEST_SUITE_P(Packages, CorruptPackageTest,
                         ::testing::Values(CorruptCase{"Both", {kUamc, kFwup}, "UAMC"},
                                           CorruptCase{"SecondOnly", {kFwup}, "FWUP"},
                                           CorruptCase{"FirstOnly", {kUamc}, "UAMC"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Every finish attempt of a UAMC goes unanswered: about 33 minutes of waiting, longer than any
// fixed limit the tool might have set. The tool waits for the sequence's own result, and the
// sequence still leaves update mode on its link.
TEST_F(UpdateTest, WaitsForTheSequenceHoweverLongItTakes) {
    // Brings the 33 minutes, about 1980 seconds, down to some 8 seconds of real time.
    constexpr uint32_t kLongWaitSpeedup = 250;
    constexpr uint16_t kFinishOpcode = 0x0903;
    constexpr uint16_t kRestartOpcode = 0x0001;
    // One component of two 4096-byte blocks keeps the transfer short, so the time goes into
    // waiting for the finish.
    const TemporaryPackage file(
        "LongFinish", PackageBuilder().Add(ComponentBuilder(PackageKind::Uamc, 2 * 4096)).Build());
    // Replaces the speedup of 10 that the fixture set, and has to come before the run whose waits
    // it shortens.
    Clock::SetSpeedup(kLongWaitSpeedup);
    const ToolCall call = ToolCall::Run({"--emulate=drop=0x0903@1+", "--json", "--trace", "update",
                                         "--package", file.String(), "--yes"});
    EXPECT_EQ(call.exitCode, 1) << call.err;
    const nlohmann::json json = OnlyDocument(call, -16, false);
    EXPECT_EQ(json.value("phase", ""), "finishing") << call.out;
    EXPECT_EQ(json.value("component", ""), "UAMC") << call.out;
    const std::vector<TracedMessage> requests = call.Trace().Requests();
    const auto isFinish = [](const TracedMessage& m) { return m.Opcode() == kFinishOpcode; };
    // Five attempts in all, then the sequence gives up with -16.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), isFinish), 5);
    // The restart into normal mode follows the last finish; version reads may follow it.
    const auto lastFinish = std::find_if(requests.rbegin(), requests.rend(), isFinish).base();
    EXPECT_NE(std::find_if(lastFinish, requests.end(),
                           [](const TracedMessage& m) {
                               // The opcode is shared with the restart into update mode; the value
                               // 1 marks the one into normal mode.
                               return m.Opcode() == kRestartOpcode && m.Value() == 1;
                           }),
              requests.end())
        << "update mode left";
}

struct WordsCase {
    const char* name;
    std::string emulate;
    int exitCode;
    // Each entry may be a part of a line, and other text may stand between two entries.
    Strings said;  // on standard error, in this order
};

class FailureWordsTest : public UpdateTest, public ::testing::WithParamInterface<WordsCase> {};

// A failure says what its status means, the step it happened in and what to do next.
TEST_P(FailureWordsTest, SayWhatHappenedWhereAndWhatToDo) {
    const WordsCase& c = GetParam();
    const ToolCall call = ToolCall::Run({c.emulate, "update", "--yes"});
    EXPECT_EQ(call.exitCode, c.exitCode) << call.err;
    size_t at = 0;
    // The search goes on behind the whole of the previous match, so entries cannot overlap and
    // must come in the order of the table. The first one missing ends the test, as the later ones
    // would be searched from the wrong place.
    for (const std::string& words : c.said) {
        const size_t found = call.err.find(words, at);
        ASSERT_NE(found, std::string::npos) << "'" << words << "' in:\n" << call.err;
        at = found + words.size();
    }
    // No failure may also claim success, not even when all the firmware was written.
    EXPECT_EQ(call.out.find("Firmware has been updated."), std::string::npos) << call.out;
}

constexpr const char* kReplugAndRunAgain =
    "Unplug the KRM-2468, plug it in again and run the update again; a device left in update "
    "mode can be updated again.";

// The text names the step in the words of the progress display, not by the phase in the JSON:
// "entering-update-mode" reads "restarting into update mode" here, and "confirming" reads
// "restarting into normal mode". StaysInUpdateMode has advice of its own, because its firmware is
// already written.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FailureWordsTest,
    ::testing::Values(
        WordsCase{"Refused",
                  Emulating("NakCommandOneAttempts4"),
                  1,
                  {"Failed to update firmware. (status -13 while restarting into update mode)",
                   "the device refused the request", kReplugAndRunAgain}},
        WordsCase{
            "Unplugged",
            Emulating("UnplugAtMiddleBlock"),
            1,
            {"(status -11 while writing UAMC)", "the device left the bus", kReplugAndRunAgain}},
        WordsCase{"NotAcknowledged",
                  Emulating("LastBlockResult"),
                  1,
                  {"(status -15 while ", "did not acknowledge a step of the transfer",
                   kReplugAndRunAgain}},
        WordsCase{"OldVersion",
                  Emulating("KeepsOldFirmware"),
                  1,
                  {"(status -17 while restarting into normal mode)",
                   "does not report the version that was written",
                   "UAMC reads 3.12 after 3.13 was written.", kReplugAndRunAgain}},
        WordsCase{"NoVersion",
                  Emulating("VersionsRefused"),
                  1,
                  {"(status -17 while restarting into normal mode)",
                   "UAMC does not tell its version after 3.13 was written."}},
        WordsCase{"StaysInUpdateMode",
                  "--emulate=restart-ms=100,nak=0x0001@2",
                  3,
                  {"(status -18 while restarting into normal mode)",
                   "the firmware was written, but the device stayed in update mode",
                   "Unplug the KRM-2468 and plug it in again; running the update again is safe."}}),
    [](const auto& param) { return std::string(param.param.name); });

struct AnswerCase {
    const char* name;
    const char* answer;
    // Whether the answer counts as a yes, so that the update runs although nothing is out of date.
    bool written;
};

class QuestionTest : public UpdateTest, public ::testing::WithParamInterface<AnswerCase> {};

// "No update needed" is asked on standard error: standard output keeps its report, or its
// document, for whatever reads it.
TEST_P(QuestionTest, IsAskedOnStandardErrorAndAnsweredFromTheInput) {
    const AnswerCase& c = GetParam();
    // The device already has 3.13, which leads to the question, and the last argument makes the
    // tool believe that somebody is at a terminal to answer it.
    const ToolCall call = ToolCall::Answering({"--emulate=version=3.13", "update"}, c.answer, true);
    EXPECT_EQ(call.exitCode, 0) << call.err;
    EXPECT_NE(call.err.find("No update needed. \n\nStart update? [y/N] "), std::string::npos)
        << call.err;
    EXPECT_EQ(call.out.find("No update needed"), std::string::npos) << call.out;
    EXPECT_EQ(call.out.find("Firmware has been updated.") != std::string::npos, c.written)
        << call.out;
}

// The same answers with --json: the question still appears on standard error, while standard
// output holds the one document.
TEST_P(QuestionTest, LeavesTheJsonDocumentAlone) {
    const AnswerCase& c = GetParam();
    const ToolCall call =
        ToolCall::Answering({"--emulate=version=3.13", "--json", "update"}, c.answer, true);
    EXPECT_EQ(call.exitCode, 0) << call.err;
    EXPECT_NE(call.err.find("[y/N]"), std::string::npos) << call.err;
    // A no is a success as well: status 0 either way, and only "updated" tells the two apart.
    OnlyDocument(call, 0, c.written);
}

// Yes is "y" or "yes", in small letters or capitalised, with spaces and the line end ignored. The
// whole first line must match, so "yesterday" is a no, and so is a "y" on the second line. An
// empty line and the end of the input count as no.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuestionTest,
    ::testing::Values(AnswerCase{"Y", "y\n", true}, AnswerCase{"CapitalY", "Y\n", true},
                      AnswerCase{"Yes", "yes\n", true}, AnswerCase{"YesCapitalised", "Yes\n", true},
                      AnswerCase{"YesAmongSpaces", "  yes \r\n", true},
                      AnswerCase{"YesWithoutLineEnd", "y", true}, AnswerCase{"N", "n\n", false},
                      AnswerCase{"No", "no\n", false}, AnswerCase{"EmptyLine", "\n", false},
                      AnswerCase{"EndOfInput", "", false}, AnswerCase{"Junk", "maybe\n", false},
                      AnswerCase{"YesAndMore", "yesterday\n", false},
                      AnswerCase{"YesOnTheSecondLine", "\ny\n", false}),
    [](const auto& param) { return std::string(param.param.name); });

struct AbsentCase {
    const char* name;
    Strings args;
    int exitCode;
    bool onStandardOutput;  // where the words go: a list without devices is no failure
};

class NoDeviceTest : public UpdateTest, public ::testing::WithParamInterface<AbsentCase> {
  protected:
    void SetUp() override {
        // The base fixture is set up first and the empty bus installed after it; TearDown undoes
        // this in reverse.
        UpdateTest::SetUp();
        HidBus::Install(&empty_);
    }
    void TearDown() override {
        // Takes the bus out before `empty_` is destroyed with the fixture, so no later test is
        // left with a pointer to it.
        HidBus::Install(nullptr);
        UpdateTest::TearDown();
    }

  private:
    // Holds no device when default-constructed. It is a member so that it lives as long as it is
    // installed.
    EmulatedHidBus empty_;
};

// Every subcommand says the same about a bus without a KRM-2468, and how to change that.
TEST_P(NoDeviceTest, SaysNoneIsFoundAndToConnectIt) {
    const AbsentCase& c = GetParam();
    const ToolCall call = ToolCall::Run(c.args);
    EXPECT_EQ(call.exitCode, c.exitCode) << call.err;
    const std::string words =
        "No KRM-2468 found. Connect it to this computer with its USB cable and try again.\n";
    // List has succeeded with an empty result, so its words go to standard output; for the others
    // this is an error.
    EXPECT_NE((c.onStandardOutput ? call.out : call.err).find(words), std::string::npos)
        << call.out << call.err;
}

INSTANTIATE_TEST_SUITE_P(Subcommands, NoDeviceTest,
                         ::testing::Values(AbsentCase{"List", {"list"}, 0, true},
                                           AbsentCase{"Versions", {"versions"}, 1, false},
                                           AbsentCase{"Update", {"update", "--yes"}, 1, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// The update says that it is looking before the search's seconds pass; with --json its document
// says where it stopped.
TEST_F(UpdateTest, WithoutADeviceSaysItIsLookingAndDocumentsTheSearch) {
    EmulatedHidBus empty;
    HidBus::Install(&empty);
    const ToolCall text = ToolCall::Run({"update", "--yes"});
    const ToolCall json = ToolCall::Run({"--json", "update", "--yes"});
    // Uninstalled right after the two runs and before the checks, while `empty` still exists.
    HidBus::Install(nullptr);
    // The message must be the very first output, with nothing before it.
    EXPECT_EQ(text.out.rfind("Looking for a KRM-2468...\n", 0), 0u) << text.out;
    EXPECT_EQ(OnlyDocument(json, -4, false).value("phase", ""), "search") << json.out;
    EXPECT_EQ(json.exitCode, 1);
}

// A package that cannot be read ends with a document too, naming the step.
TEST_F(UpdateTest, AnUnreadablePackageIsDocumented) {
    // Nothing creates this file; the path only has to be one that does not exist.
    const std::filesystem::path missing =
        std::filesystem::temp_directory_path() / "krm-cli-no-such-package.bin";
    const ToolCall call =
        ToolCall::Run({"--emulate", "--json", "update", "--package", missing.string(), "--yes"});
    EXPECT_EQ(call.exitCode, 1);
    // -9 sets a file that cannot be read apart from one that was read and found damaged, which
    // gives -14; both stop in the package step.
    EXPECT_EQ(OnlyDocument(call, -9, false).value("phase", ""), "package") << call.out;
    EXPECT_NE(call.err.find(missing.string()), std::string::npos) << call.err;
}

// What --json prints when `versions` finds nothing: one document, with its status.
TEST_F(UpdateTest, VersionsWithoutADeviceDocumentsTheFailure) {
    EmulatedHidBus empty;
    HidBus::Install(&empty);
    const ToolCall call = ToolCall::Run({"--json", "versions"});
    HidBus::Install(nullptr);
    EXPECT_EQ(call.exitCode, 1);
    // The fallback 0 would mean success, so a document without a status fails here. -4 is the
    // status the update reports for an empty bus, too.
    EXPECT_EQ(call.LastJson().value("status", 0), -4) << call.out;
    EXPECT_FALSE(call.LastJson().value("meaning", "").empty()) << call.out;
}

}  // namespace
}  // namespace krm::test
