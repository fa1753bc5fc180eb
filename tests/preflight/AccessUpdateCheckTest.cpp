// Whether a udev rule on this system gives the user the device in update mode (product 0x4022),
// read from rule folders the test makes: /etc's and /lib's, a name in /etc hiding /lib's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "device/DeviceIdentity.h"
#include "platform/EmulatedHidBus.h"
#include "preflight/Preflight.h"
#include "tests/support/ScratchTree.h"

namespace krm::test {
namespace {

// WriteRules compares a file's whole text with this, so it cannot be mixed with rule lines.
constexpr char kNullLink[] = "->/dev/null";

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct RuleCase {
    const char* name;
    std::map<std::string, std::string> etc;  // file name to text ("VID" is our vendor)
    std::map<std::string, std::string> lib;  // the text kNullLink makes a link to /dev/null
    std::vector<std::string> groups;
    Verdict verdict;
    const char* grantingFile;  // in the found words when it grants; "" otherwise
};

// The path is a macro set by the build. A file that cannot be opened yields an empty text here,
// without an error.
std::string OwnRule() {
    std::ifstream in(KRM_UDEV_RULE_FILE);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// sysfs writes idVendor as four lower-case hexadecimal digits, and rules compare it as text, so
// leading zeros must stay: 0x12 would become "0012".
std::string VendorHex() {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", kVendorId);
    return text;
}

std::string WithVendor(std::string text) {
    for (size_t at = text.find("VID"); at != std::string::npos; at = text.find("VID")) {
        text.replace(at, 3, VendorHex());
    }
    return text;
}

// It ends in a comma and a space so that a case can append its further keys. It must stand above
// kRuleCases, which copies it at start-up: objects of one source file are initialised in the order
// they are defined.
const std::string kHidraw = R"(SUBSYSTEM=="hidraw", ATTRS{idVendor}=="VID", )";

// Product 4022 is the device in update mode, so a rule for 4021 alone grants nothing, while the
// pattern "40*" covers both. ATTRS also looks at the parents of the hidraw node, where the USB
// device keeps idVendor; ATTR looks at the node alone and finds none. A backslash at the line's
// end joins it to the next. In MalformedLinesAreSkipped the first line never closes its quote, and
// the good rule two lines below must still count.
const RuleCase kRuleCases[] = {
    {"NoRule",
     {},
     {{"50-udev-default.rules", R"(SUBSYSTEM=="input", GROUP="input")"
                                "\n"}},
     {},
     Verdict::kBlocking,
     ""},
    {"OwnRule", {}, {{"70-krm2468.rules", "OWN"}}, {}, Verdict::kOk, "70-krm2468.rules"},
    {"NormalModeOnly",
     {},
     {{"60-krm.rules", kHidraw + R"(ATTRS{idProduct}=="4021", MODE="0666")"}},
     {},
     Verdict::kBlocking,
     ""},
    {"OverrideInEtcDropsTheGrant",
     {{"70-krm2468.rules", kHidraw + R"(ATTRS{idProduct}=="4021", TAG+="uaccess")"}},
     {{"70-krm2468.rules", "OWN"}},
     {},
     Verdict::kBlocking,
     ""},
    {"OverrideByNullLink",
     {{"70-krm2468.rules", kNullLink}},
     {{"70-krm2468.rules", "OWN"}},
     {},
     Verdict::kBlocking,
     ""},
    {"UaccessTag",
     {{"99-local.rules", kHidraw + R"(ATTRS{idProduct}=="4022", TAG+="uaccess")"}},
     {},
     {},
     Verdict::kOk,
     "99-local.rules"},
    {"ModeForEveryone",
     {{"99-local.rules", kHidraw + R"(ATTRS{idProduct}=="40*", MODE="0666")"}},
     {},
     {},
     Verdict::kOk,
     "99-local.rules"},
    {"GroupOfTheUser",
     {{"99-local.rules", kHidraw + R"(ATTRS{idProduct}=="4022", MODE="0660", GROUP="plugdev")"}},
     {},
     {"plugdev"},
     Verdict::kOk,
     "99-local.rules"},
    {"GroupOfOthers",
     {{"99-local.rules", kHidraw + R"(ATTRS{idProduct}=="4022", MODE="0660", GROUP="plugdev")"}},
     {},
     {"users"},
     Verdict::kBlocking,
     ""},
    {"OtherVendor",
     {{"99-local.rules",
       R"(SUBSYSTEM=="hidraw", ATTRS{idVendor}=="0001", ATTRS{idProduct}=="4022", MODE="0666")"}},
     {},
     {},
     Verdict::kBlocking,
     ""},
    {"AttributeOfTheNodeItself",
     {{"99-local.rules", R"(SUBSYSTEM=="hidraw", ATTR{idVendor}=="VID", MODE="0666")"}},
     {},
     {},
     Verdict::kBlocking,
     ""},
    {"ContinuedLine",
     {{"99-local.rules", kHidraw + "\\\n  ATTRS{idProduct}==\"4022\", TAG+=\"uaccess\"\n"}},
     {},
     {},
     Verdict::kOk,
     "99-local.rules"},
    {"MalformedLinesAreSkipped",
     {{"99-local.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"VID\nthis is no rule\n" +
                             kHidraw + R"(ATTRS{idProduct}=="4022", TAG+="uaccess")" + "\n"}},
     {},
     {},
     Verdict::kOk,
     "99-local.rules"},
    {"OnlyMalformedLines",
     {{"99-local.rules",
       "SUBSYSTEM==hidraw, MODE=0666\n{{{\n\"\n=\"x\"\nKERNEL==\"hidraw*\" "
       "MODE\n"}},
     {},
     {},
     Verdict::kBlocking,
     ""},
};

class AccessUpdateCheckTest : public ::testing::TestWithParam<RuleCase> {
  protected:
    void WriteRules(const std::string& folder, const std::map<std::string, std::string>& files) {
        // Made before the loop, so a case without files still has the folder, only empty.
        tree_.Folder(folder);
        for (const auto& [name, text] : files) {
            if (text == kNullLink) {
                tree_.Link(std::filesystem::path(folder) / name, "/dev/null");
            } else {
                // "OWN" counts only as the whole text and brings in the rule file unchanged; in
                // other texts each "VID" is replaced.
                tree_.Write(std::filesystem::path(folder) / name,
                            text == "OWN" ? OwnRule() : WithVendor(text));
            }
        }
    }

    PreflightCheck Check() {
        PreflightSetup setup;
        // The order matters: etc comes first, and the two override cases expect its
        // 70-krm2468.rules to win over the granting one in lib.
        setup.ruleDirectories = {tree_.Root() / "etc", tree_.Root() / "lib"};
        // Taken from the case and not from the account that runs the tests, so GroupOfTheUser and
        // GroupOfOthers, which share one rule, differ only by this list.
        setup.groups = GetParam().groups;
        return Preflight(setup, PreflightTarget{}, bus_).AccessUpdate();
    }

    ScratchTree tree_;
    EmulatedHidBus bus_;
};

// A grant must name the rule file that gives it and offer no fix. A blocking verdict must name the
// product that is out of reach, and its fix must include reloading the rules, since udev has to
// read a new file before it can apply it.
TEST_P(AccessUpdateCheckTest, FindsWhetherAnInstalledRuleGrantsUpdateMode) {
    WriteRules("etc", GetParam().etc);
    WriteRules("lib", GetParam().lib);
    const PreflightCheck check = Check();
    EXPECT_EQ(check.id, "access-update");
    EXPECT_EQ(check.verdict, GetParam().verdict) << check.found;
    if (GetParam().verdict == Verdict::kOk) {
        EXPECT_NE(check.found.find(GetParam().grantingFile), std::string::npos) << check.found;
        EXPECT_EQ(check.fix, "");
    } else {
        EXPECT_NE(check.found.find("0x4022"), std::string::npos) << check.found;
        EXPECT_NE(check.fix.find("sudo udevadm control --reload-rules"), std::string::npos)
            << check.fix;
    }
}

// Names each instance after its case instead of its index, as in a run name that ends in
// /OverrideByNullLink.
INSTANTIATE_TEST_SUITE_P(Rules, AccessUpdateCheckTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Root may open a device node whatever its mode, so the verdict is kOk with no rule folder set up
// here. The emulated device has no node a rule could apply to, so its verdict is kUnknown and not
// kOk.
TEST(AccessUpdateCheck, RootNeedsNoRuleAndTheEmulatedDeviceNone) {
    EmulatedHidBus bus;
    PreflightSetup setup;
    setup.root = true;
    EXPECT_EQ(Preflight(setup, PreflightTarget{}, bus).AccessUpdate().verdict, Verdict::kOk);
    PreflightTarget emulated;
    emulated.emulated = true;
    const PreflightCheck check = Preflight(PreflightSetup{}, emulated, bus).AccessUpdate();
    EXPECT_EQ(check.verdict, Verdict::kUnknown);
    EXPECT_EQ(check.found, "not applicable on the emulated device");
}

}  // namespace
}  // namespace krm::test
