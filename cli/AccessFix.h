#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "preflight/RuleInstallText.h"

namespace krm {

// What to do when a KRM-2468 is on the bus but this user may not open it: with the udev rule
// installed, how to make it apply; without it, the exact commands that install it.
class AccessFix {
  public:
    static constexpr char kDenied[] = "a KRM-2468 is connected, but this user may not open it";
    static constexpr char kUpdateModeDenied[] =
        "KRM-2468 restarted in update mode, but this user may not open it there";
    static constexpr const char* kRuleName = RuleInstallText::kRuleName;

    // Where udev reads rules from, in its own order.
    static std::vector<std::filesystem::path> UdevRuleDirectories();

    explicit AccessFix(std::vector<std::filesystem::path> ruleDirectories = UdevRuleDirectories());

    void Print(std::ostream& out) const;

  private:
    std::vector<std::filesystem::path> ruleDirectories_;
};

}  // namespace krm
