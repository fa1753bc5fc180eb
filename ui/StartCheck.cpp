/*
 * Runs the preflight checks against the active bus and words their results for a message box. Run
 * picks the setup and the target and returns the checks; BlockedText and WarningText take that
 * list and wrap the paragraphs Findings builds from it. Finding chooses the texts by the check's
 * id and fills in a fact the check recorded. The only state kept between calls is the installed
 * setup, which must be in place before Run to have an effect.
 */
#include "ui/StartCheck.h"

#include <optional>

#include "platform/HidBus.h"
#include "platform/SystemHidBus.h"
#include "preflight/Preflight.h"
#include "ui/AppText.h"
#include "ui/TextIds.h"
#include "ui/Utf8Text.h"

namespace krm {
namespace {

constexpr int kMayNotOpenText = TextIds::kMayNotOpen;
constexpr int kInstallRuleText = TextIds::kInstallRule;
constexpr int kNoUpdateModeRuleText = TextIds::kNoUpdateModeRule;
constexpr int kHoldersText = TextIds::kHolders;
constexpr int kCloseHoldersText = TextIds::kCloseHolders;
constexpr int kHubsText = TextIds::kHubs;
constexpr int kConnectDirectlyText = TextIds::kConnectDirectly;
constexpr int kLockHeldText = TextIds::kLockHeld;
constexpr int kWaitForOtherText = TextIds::kWaitForOther;
constexpr int kLowBatteryText = TextIds::kLowBattery;
constexpr int kConnectPowerText = TextIds::kConnectPower;

// Empty means that each Run asks for the system's setup afresh.
std::optional<PreflightSetup> installedSetup;

constexpr const char* kParagraphBreak = "\n\n";
// "(pid" and a no-break space: a number stays on one line with its "(pid".
constexpr std::string_view kPidBefore = "(pid ";
constexpr const char* kPidJoined = "(pid\u00A0";

std::string Fact(const PreflightCheck& check, const char* name) {
    const auto found = check.facts.find(name);
    return found == check.facts.end() ? std::string() : found->second;
}

std::string Paragraph(int foundText, int fixText, const std::string& fact = std::string()) {
    std::string found = LoadText(foundText);
    // Without a fact the text is used as loaded, so a place marker in it would show as it stands.
    if (!fact.empty()) {
        found = Utf8Text::Fill(found, {fact});
    }
    return found + "\n" + LoadText(fixText);
}

std::string JoinPids(std::string text) {
    // The replacement holds a no-break space instead of the plain one, so text already joined does
    // not match again and the search can go on from the next byte.
    for (size_t at = text.find(kPidBefore); at != std::string::npos;
         at = text.find(kPidBefore, at + 1)) {
        text.replace(at, kPidBefore.size(), kPidJoined);
    }
    return text;
}

}  // namespace

void StartCheck::InstallSetup(const PreflightSetup* setup) {
    // Keeps a copy, so the caller's setup need not outlive this call.
    installedSetup = setup != nullptr ? std::optional<PreflightSetup>(*setup) : std::nullopt;
}

std::vector<PreflightCheck> StartCheck::Run() {
    HidBus& bus = HidBus::Active();
    // Compares addresses, not contents: any bus object other than the system's own counts as
    // emulated.
    const bool emulated = &bus != &SystemHidBus();
    const PreflightSetup setup = installedSetup ? *installedSetup : PreflightSetup::System();
    return Preflight(setup, PreflightTarget::Find(bus, emulated), bus).Run();
}

std::string StartCheck::Finding(const PreflightCheck& check) {
    if (check.id == Preflight::kAccessNormal) {
        return Paragraph(kMayNotOpenText, kInstallRuleText);
    }
    if (check.id == Preflight::kAccessUpdate) {
        return Paragraph(kNoUpdateModeRuleText, kInstallRuleText);
    }
    if (check.id == Preflight::kHolders) {
        // The numbers are joined in the fact before it goes into the text, so the translated text
        // itself is left alone.
        const std::string holders = JoinPids(Fact(check, "holders"));
        return Paragraph(kHoldersText, kCloseHoldersText, holders);
    }
    if (check.id == Preflight::kUsbPath) {
        return Paragraph(kHubsText, kConnectDirectlyText, Fact(check, "hubs"));
    }
    if (check.id == Preflight::kUpdateLock) {
        return Paragraph(kLockHeldText, kWaitForOtherText);
    }
    // Every id not matched above ends here and is worded as a low battery, so a new check needs
    // its own branch before this line.
    return Paragraph(kLowBatteryText, kConnectPowerText, Fact(check, "capacity"));
}

std::string StartCheck::Findings(const std::vector<PreflightCheck>& checks) {
    std::string paragraphs;
    // One pass per verdict puts blocking findings first and keeps the checks' own order within
    // each group; checks with another verdict add nothing.
    for (const Verdict verdict : {Verdict::kBlocking, Verdict::kWarning}) {
        for (const PreflightCheck& check : checks) {
            if (check.verdict == verdict) {
                paragraphs += (paragraphs.empty() ? "" : kParagraphBreak) + Finding(check);
            }
        }
    }
    return paragraphs;
}

std::string StartCheck::BlockedText(const std::vector<PreflightCheck>& checks) {
    return LoadText(kCannotStartText) + kParagraphBreak + Findings(checks);
}

std::string StartCheck::WarningText(const std::vector<PreflightCheck>& checks) {
    return LoadText(kCheckFirstText) + kParagraphBreak + Findings(checks) + kParagraphBreak +
           LoadText(kGoOnQuestion);
}

}  // namespace krm
