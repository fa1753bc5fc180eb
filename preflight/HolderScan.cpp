#include "preflight/HolderScan.h"

#include <fstream>
#include <system_error>

namespace krm {
namespace {

constexpr size_t kLongestComm = 64;  // the kernel keeps 16 bytes; more is not a comm file

// A /proc entry's pid, or 0 when the name is not a plain positive number.
int PidOf(const std::string& name) {
    constexpr size_t kLongestPid = 9;
    if (name.empty() || name.size() > kLongestPid ||
        name.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoi(name);
}

std::string ReadComm(const std::filesystem::path& process) {
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    if (name.size() > kLongestComm) {
        name.resize(kLongestComm);
    }
    return name.empty() ? "?" : name;
}

}  // namespace

HolderScan::HolderScan(const std::filesystem::path& procRoot, const std::string& node, int ownPid) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end;
         it.increment(error)) {
        const int pid = PidOf(it->path().filename().string());
        if (pid != 0 && pid != ownPid) {
            ScanProcess(it->path(), pid, node);
        }
    }
}

void HolderScan::ScanProcess(const std::filesystem::path& process, int pid,
                             const std::string& node) {
    std::error_code error;
    std::filesystem::directory_iterator it(process / "fd", error);
    if (error) {
        // A process that ended meanwhile is gone, not unseen.
        if (error != std::errc::no_such_file_or_directory) {
            ++unseen_;
        }
        return;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(it->path(), linkError) == node && !linkError) {
            holders_.push_back({pid, ReadComm(process)});
            return;
        }
    }
}

}  // namespace krm
