#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace krm {

// Where the preflight checks look, and who asks: the system's places by default, folders a test
// made otherwise.
struct PreflightSetup {
    std::vector<std::filesystem::path> ruleDirectories;
    std::filesystem::path procRoot;
    std::filesystem::path sysRoot;
    std::filesystem::path powerSupplyRoot;
    int ownPid = 0;                   // this process: never a holder of the device
    bool root = false;                // root opens every node, rules or not
    std::vector<std::string> groups;  // the groups this user is in, by name

    // This process on this system.
    static PreflightSetup System();
};

}  // namespace krm
