#include "platform/CNamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace krm {
namespace {

// A directory of the user's alone, not a symbolic link: nobody else can plant or swap files in it.
bool IsPrivateDirectory(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

CNamedMutex::~CNamedMutex() {
    Release();
}

CNamedMutex::Result CNamedMutex::Create(std::string_view name) {
    Release();
    const std::string directory = RuntimeDirectory();
    if (directory.empty() || !IsPlainName(name)) {
        return Result::kFailed;
    }
    const std::string path = directory + "/" + std::string(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Result::kFailed;
    }
    // Never waits: the marker is only ever tested, so a second copy learns of the first at once.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? Result::kAlreadyExists : Result::kFailed;
    }
    fd_ = fd;
    return Result::kCreated;
}

void CNamedMutex::Release() {
    // The file stays: a copy that has just opened it would lock the removed file while the next
    // copy locked a new one, and both would run.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

std::string CNamedMutex::RuntimeDirectory() {
    // Read at start-up, and nothing in the program changes its environment.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime)) {
        return runtime;
    }
    const std::string fallback = "/tmp/krm2468-" + std::to_string(geteuid());
    // An existing entry is checked like a new one: it may be another user's trap.
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return IsPrivateDirectory(fallback) ? fallback : std::string();
}

}  // namespace krm
