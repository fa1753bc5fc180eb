#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "preflight/UdevRule.h"

namespace krm {

// The udev rules installed on this system, read as udev reads them: every *.rules file of the
// rule directories, a name in an earlier directory hiding the same name in later ones.
class UdevRuleScan {
  public:
    struct Grant {
        std::filesystem::path file;
        std::string how;  // the assignment that grants it, as UdevRule::Grant words it
    };

    // Where udev reads rules from, the directory that wins first.
    static std::vector<std::filesystem::path> DefaultDirectories();

    explicit UdevRuleScan(std::vector<std::filesystem::path> directories);

    // The files udev would read, by name.
    std::vector<std::filesystem::path> Files() const;

    // The first rule that hands the hidraw node of `device` to a user in `groups`.
    std::optional<Grant> FindGrant(const UdevRule::Device& device,
                                   const std::vector<std::string>& groups) const;

  private:
    std::vector<std::filesystem::path> directories_;
};

}  // namespace krm
