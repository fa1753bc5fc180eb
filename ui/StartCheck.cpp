#include "ui/StartCheck.h"

#include <QStringList>
#include <optional>

#include "framework/CKinsokuBreaker.h"
#include "platform/HidBus.h"
#include "platform/SystemHidBus.h"
#include "preflight/Preflight.h"
#include "ui/AppText.h"

namespace krm {
namespace {

constexpr int kMayNotOpenText = 4031;
constexpr int kInstallRuleText = 4032;
constexpr int kNoUpdateModeRuleText = 4033;
constexpr int kHoldersText = 4034;
constexpr int kCloseHoldersText = 4035;
constexpr int kHubsText = 4036;
constexpr int kConnectDirectlyText = 4037;
constexpr int kLockHeldText = 4038;
constexpr int kWaitForOtherText = 4039;
constexpr int kLowBatteryText = 4040;
constexpr int kConnectPowerText = 4041;

std::optional<PreflightSetup> installedSetup;

const QString kParagraphBreak = QStringLiteral("\n\n");

QString Fact(const PreflightCheck& check, const char* name) {
    const auto found = check.facts.find(name);
    return found == check.facts.end() ? QString() : QString::fromStdString(found->second);
}

QString Paragraph(int foundText, int fixText, const QString& fact = QString()) {
    QString found = LoadText(foundText);
    if (!fact.isEmpty()) {
        found = found.arg(fact);
    }
    return found + QStringLiteral("\n") + LoadText(fixText);
}

}  // namespace

void StartCheck::InstallSetup(const PreflightSetup* setup) {
    installedSetup = setup != nullptr ? std::optional<PreflightSetup>(*setup) : std::nullopt;
}

std::vector<PreflightCheck> StartCheck::Run() {
    HidBus& bus = HidBus::Active();
    const bool emulated = &bus != &SystemHidBus();
    const PreflightSetup setup = installedSetup ? *installedSetup : PreflightSetup::System();
    return Preflight(setup, PreflightTarget::Find(bus, emulated), bus).Run();
}

QString StartCheck::Finding(const PreflightCheck& check) {
    if (check.id == Preflight::kAccessNormal) {
        return Paragraph(kMayNotOpenText, kInstallRuleText);
    }
    if (check.id == Preflight::kAccessUpdate) {
        return Paragraph(kNoUpdateModeRuleText, kInstallRuleText);
    }
    if (check.id == Preflight::kHolders) {
        // "(pid 4711)" stays on one line with its number.
        const QString holders =
            Fact(check, "holders")
                .replace(QStringLiteral("(pid "),
                         QStringLiteral("(pid") + QChar(CKinsokuBreaker::kNoBreakSpace));
        return Paragraph(kHoldersText, kCloseHoldersText, holders);
    }
    if (check.id == Preflight::kUsbPath) {
        return Paragraph(kHubsText, kConnectDirectlyText, Fact(check, "hubs"));
    }
    if (check.id == Preflight::kUpdateLock) {
        return Paragraph(kLockHeldText, kWaitForOtherText);
    }
    return Paragraph(kLowBatteryText, kConnectPowerText, Fact(check, "capacity"));
}

QString StartCheck::Findings(const std::vector<PreflightCheck>& checks) {
    QStringList paragraphs;
    for (const Verdict verdict : {Verdict::kBlocking, Verdict::kWarning}) {
        for (const PreflightCheck& check : checks) {
            if (check.verdict == verdict) {
                paragraphs.append(Finding(check));
            }
        }
    }
    return paragraphs.join(kParagraphBreak);
}

QString StartCheck::BlockedText(const std::vector<PreflightCheck>& checks) {
    return LoadText(kCannotStartText) + kParagraphBreak + Findings(checks);
}

QString StartCheck::WarningText(const std::vector<PreflightCheck>& checks) {
    return LoadText(kCheckFirstText) + kParagraphBreak + Findings(checks) + kParagraphBreak +
           LoadText(kGoOnQuestion);
}

}  // namespace krm
