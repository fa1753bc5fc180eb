/*
 * Streams the udev rule instructions that RuleInstallText composes for the stored directories,
 * which come from UdevRuleScan unless the caller passes its own.
 */
#include "cli/AccessFix.h"

#include "preflight/RuleInstallText.h"
#include "preflight/UdevRuleScan.h"

namespace krm {

std::vector<std::filesystem::path> AccessFix::UdevRuleDirectories() {
    return UdevRuleScan::DefaultDirectories();
}

AccessFix::AccessFix(std::vector<std::filesystem::path> ruleDirectories)
    : ruleDirectories_(std::move(ruleDirectories)) {}

void AccessFix::Print(std::ostream& out) const {
    out << RuleInstallText::Fix(ruleDirectories_);
}

}  // namespace krm
