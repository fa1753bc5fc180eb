#include "cli/AccessFix.h"

#include <system_error>

#include "cli/UdevRuleText.h"

namespace krm {
namespace {

constexpr char kReload[] =
    "sudo udevadm control --reload-rules\n"
    "sudo udevadm trigger --subsystem-match=hidraw\n";

}  // namespace

std::vector<std::filesystem::path> AccessFix::UdevRuleDirectories() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

AccessFix::AccessFix(std::vector<std::filesystem::path> ruleDirectories)
    : ruleDirectories_(std::move(ruleDirectories)) {}

std::filesystem::path AccessFix::InstalledRule() const {
    for (const std::filesystem::path& directory : ruleDirectories_) {
        std::error_code error;
        const std::filesystem::path rule = directory / kRuleName;
        if (std::filesystem::is_regular_file(rule, error)) {
            return rule;
        }
    }
    return {};
}

void AccessFix::Print(std::ostream& out) const {
    if (const std::filesystem::path rule = InstalledRule(); !rule.empty()) {
        // uaccess follows the active local session, so a remote login never gets the node.
        out << "The udev rule " << rule.string()
            << " is installed: it gives the device to the user logged in at the seat,\n"
               "not to remote (SSH) sessions. Reconnect KRM-2468, or apply the rule now:\n"
            << kReload;
        return;
    }
    out << "Install the udev rule " << kRuleName
        << ", which gives the device to the user at the seat\n"
           "in normal and in update mode, then reconnect KRM-2468:\n"
        << "sudo tee /etc/udev/rules.d/" << kRuleName << " >/dev/null <<'EOF'\n"
        << kUdevRuleText << "EOF\n"
        << kReload;
}

}  // namespace krm
