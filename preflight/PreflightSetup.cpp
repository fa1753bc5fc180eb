/*
 * Collects what the checks need to know about the real system and this process, with the process
 * helpers chosen per platform at compile time. Windows reports no root and no groups.
 */
#include "preflight/PreflightSetup.h"

#include "preflight/UdevRuleScan.h"

#ifdef _WIN32
#include <process.h>
#else
#include <grp.h>
#include <unistd.h>
#endif

namespace krm {
namespace {

#ifdef _WIN32
int OwnPid() {
    return _getpid();
}

bool IsRoot() {
    return false;
}

std::vector<std::string> OwnGroups() {
    return {};
}
#else
int OwnPid() {
    return static_cast<int>(getpid());
}

bool IsRoot() {
    // The effective user, since that is the one file access is judged by.
    return geteuid() == 0;
}

std::vector<std::string> OwnGroups() {
    constexpr int kMostGroups = 256;
    std::vector<gid_t> ids(kMostGroups);
    const int count = getgroups(kMostGroups, ids.data());
    // getgroups returns -1 on failure, including more than 256 groups; the list is then emptied
    // and only the effective group added below remains.
    ids.resize(count > 0 ? static_cast<size_t>(count) : 0);
    // POSIX leaves open whether getgroups includes this group, so it may appear twice.
    ids.push_back(getegid());
    std::vector<std::string> names;
    for (const gid_t id : ids) {
        if (const group* entry = getgrgid(id); entry != nullptr && entry->gr_name != nullptr) {
            names.emplace_back(entry->gr_name);
        }
    }
    return names;
}
#endif

}  // namespace

PreflightSetup PreflightSetup::System() {
    PreflightSetup setup;
    setup.ruleDirectories = UdevRuleScan::DefaultDirectories();
    setup.procRoot = "/proc";
    setup.sysRoot = "/sys";
    setup.powerSupplyRoot = "/sys/class/power_supply";
    setup.ownPid = OwnPid();
    setup.root = IsRoot();
    setup.groups = OwnGroups();
    return setup;
}

}  // namespace krm
