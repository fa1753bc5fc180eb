#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace krm {

// The processes that have a device node open, from /proc: each process's open descriptors are
// links to what they opened.
class HolderScan {
  public:
    struct Holder {
        int pid = 0;
        std::string name;  // /proc/<pid>/comm
    };

    // Scans `procRoot` for holders of `node`, leaving out `ownPid`.
    HolderScan(const std::filesystem::path& procRoot, const std::string& node, int ownPid);

    const std::vector<Holder>& Holders() const { return holders_; }
    // Processes whose descriptors could not be listed (another user's, without privileges).
    int Unseen() const { return unseen_; }

  private:
    void ScanProcess(const std::filesystem::path& process, int pid, const std::string& node);

    std::vector<Holder> holders_;
    int unseen_ = 0;
};

}  // namespace krm
