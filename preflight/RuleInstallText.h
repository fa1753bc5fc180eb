#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace krm {

// The commands that install our udev rule by hand, or apply one that is installed.
class RuleInstallText {
  public:
    static constexpr char kRuleName[] = "70-krm2468.rules";

    // Writes the rule to /etc/udev/rules.d, then has udev apply it.
    static std::string InstallCommands();
    // Has udev read its rules again and apply them to the hidraw nodes there are.
    static std::string ReloadCommands();

    // What a user who may not open the device does: with our rule in one of `ruleDirectories`,
    // how to make it apply; without it, the commands that install it.
    static std::string Fix(const std::vector<std::filesystem::path>& ruleDirectories);

  private:
    static std::filesystem::path InstalledRule(
        const std::vector<std::filesystem::path>& ruleDirectories);
};

}  // namespace krm
