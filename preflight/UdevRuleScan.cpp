/*
 * Finds the rules files udev would read and the first rule in them that grants the device.
 * FindGrant gets the list from Files, reads each file through ReadRules, and stops at a rule that
 * both matches and grants. Nothing is cached: each call goes to the disk again, so a rule
 * installed between two calls is seen.
 */
#include "preflight/UdevRuleScan.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

namespace krm {
namespace {

// Far above any rules file; a larger one is not read.
constexpr std::uintmax_t kLargestRulesFile = 1024 * 1024;

// A plain file of reasonable size; a name linked to /dev/null hides a rules file and holds none.
bool IsReadable(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) &&
           std::filesystem::file_size(file, error) <= kLargestRulesFile && !error;
}

// The rules of one file, a line ending in a backslash continued on the next.
std::vector<UdevRule> ReadRules(const std::filesystem::path& file) {
    std::vector<UdevRule> rules;
    if (!IsReadable(file)) {
        return rules;
    }
    std::ifstream in(file);
    std::string logical;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\\') {
            logical += line.substr(0, line.size() - 1);
            continue;
        }
        logical += line;
        const size_t first = logical.find_first_not_of(" \t");
        if (first != std::string::npos && logical[first] != '#') {
            // A line that does not parse is passed over, and the rest of the file still counts.
            if (std::optional<UdevRule> rule = UdevRule::Parse(logical)) {
                rules.push_back(std::move(*rule));
            }
        }
        logical.clear();
    }
    return rules;
}

}  // namespace

std::vector<std::filesystem::path> UdevRuleScan::DefaultDirectories() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

UdevRuleScan::UdevRuleScan(std::vector<std::filesystem::path> directories)
    : directories_(std::move(directories)) {}

std::vector<std::filesystem::path> UdevRuleScan::Files() const {
    std::map<std::string, std::filesystem::path> byName;
    for (const std::filesystem::path& directory : directories_) {
        std::error_code error;
        // The error_code forms of the constructor and of increment keep a missing or unreadable
        // directory from throwing; the scan moves on to the next one.
        for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() == ".rules") {
                // emplace keeps an entry that is already there, so the earlier directory wins. The
                // map also sorts by name: 60-a.rules comes before 70-b.rules whichever directories
                // hold them.
                byName.emplace(it->path().filename().string(), it->path());
            }
        }
    }
    std::vector<std::filesystem::path> files;
    for (const auto& [name, path] : byName) {
        files.push_back(path);
    }
    return files;
}

std::optional<UdevRuleScan::Grant> UdevRuleScan::FindGrant(
    const UdevRule::Device& device, const std::vector<std::string>& groups) const {
    for (const std::filesystem::path& file : Files()) {
        for (const UdevRule& rule : ReadRules(file)) {
            if (rule.Matches(device)) {
                // A rule may match and grant nothing, for instance when it only sets a symlink;
                // the search then goes on.
                if (std::string how = rule.Grant(groups); !how.empty()) {
                    return Grant{file, std::move(how)};
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace krm
