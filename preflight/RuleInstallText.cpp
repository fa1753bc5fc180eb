/*
 * Builds the shell text a user pastes to gain access to the device. Fix looks for the rule file
 * first: when it is there only the reload commands are offered, otherwise the full install, which
 * ends in those same reload commands.
 */
#include "preflight/RuleInstallText.h"

#include <system_error>

#include "preflight/UdevRuleText.h"

namespace krm {

std::string RuleInstallText::InstallCommands() {
    // The quoted 'EOF' keeps the shell from expanding anything inside the rule. The rule text must
    // end in a newline, or the closing EOF would not stand on a line of its own.
    return std::string("sudo tee /etc/udev/rules.d/") + kRuleName + " >/dev/null <<'EOF'\n" +
           kUdevRuleText + "EOF\n" + ReloadCommands();
}

std::string RuleInstallText::ReloadCommands() {
    return "sudo udevadm control --reload-rules\n"
           "sudo udevadm trigger --subsystem-match=hidraw\n";
}

std::filesystem::path RuleInstallText::InstalledRule(
    const std::vector<std::filesystem::path>& ruleDirectories) {
    for (const std::filesystem::path& directory : ruleDirectories) {
        std::error_code error;
        const std::filesystem::path rule = directory / kRuleName;
        // The error_code form makes a missing or unreadable directory count as having no rule
        // instead of throwing.
        if (std::filesystem::is_regular_file(rule, error)) {
            return rule;
        }
    }
    return {};
}

std::string RuleInstallText::Fix(const std::vector<std::filesystem::path>& ruleDirectories) {
    if (const std::filesystem::path rule = InstalledRule(ruleDirectories); !rule.empty()) {
        // uaccess follows the active local session, so a remote login never gets the node.
        return "The udev rule " + rule.string() +
               " is installed: it gives the device to the user logged in at the seat,\n"
               "not to remote (SSH) sessions. Reconnect KRM-2468, or apply the rule now:\n" +
               ReloadCommands();
    }
    return std::string("Install the udev rule ") + kRuleName +
           ", which gives the device to the user at the seat\n"
           "in normal and in update mode, then reconnect KRM-2468:\n" +
           InstallCommands();
}

}  // namespace krm
