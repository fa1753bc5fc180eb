#include "platform/CUpdateLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UpdateLockNames.h"

namespace krm {
namespace {

constexpr const char* kDirectories[] = {"/run/lock", "/tmp"};
constexpr mode_t kAnyoneMayLock = 0666;
// Each attempt loses only to a holder that let go at that very moment.
constexpr int kAttempts = 3;
// Never follows a symbolic link planted at the name, never blocks on a FIFO.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

bool IsSharedDirectory(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == 0 &&
           (status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) != 0;
}

// Keeps `fd` only when it is a regular file.
int RegularOrClosed(int fd) {
    struct stat status {};
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// An existing file is opened without O_CREAT: in a sticky directory the kernel refuses O_CREAT
// on another user's file (fs.protected_regular) even where its mode allows the open.
int OpenOrCreate(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, kAnyoneMayLock);
        if (fd >= 0) {
            // Past the umask: every user's programs must be able to open it for writing.
            fchmod(fd, kAnyoneMayLock);
        } else if (errno == EEXIST) {
            fd = open(path.c_str(), O_RDWR | kOpenFlags);  // created by another program just now
        }
    }
    return RegularOrClosed(fd);
}

// A holder takes its file away before it lets go: a lock on a file no longer at its name is a
// lock nobody else sees.
bool IsStillNamed(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Byte 0: held by an update for its whole run. Byte 1: held by whoever talks to the device, an
// update for its whole run or an exchange for one command. Byte 2: an exchange's turn, so that
// exchanges wait for each other, never for an update.
constexpr off_t kUpdateByte = 0;
constexpr off_t kTalkByte = 1;
constexpr off_t kTurnByte = 2;

struct flock ByteLock(short type, off_t byte) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

bool TryLock(int fd, off_t byte) {
    struct flock lock = ByteLock(F_WRLCK, byte);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool WaitLock(int fd, off_t byte) {
    struct flock lock = ByteLock(F_WRLCK, byte);
    int result = 0;
    do {
        result = fcntl(fd, F_OFD_SETLKW, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

CUpdateLock::Result Refused(int error) {
    return error == EAGAIN || error == EACCES ? CUpdateLock::Result::kBusy
                                              : CUpdateLock::Result::kFailed;
}

bool UpdateHeldOn(int fd) {
    struct flock lock = ByteLock(F_WRLCK, kUpdateByte);
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Then waits for the exchange under way elsewhere, if any: it ends within its command's time-out,
// and no other begins, as each looks at byte 0 once it holds byte 1.
CUpdateLock::Result LockForUpdate(int fd) {
    if (!TryLock(fd, kUpdateByte)) {
        return Refused(errno);
    }
    return WaitLock(fd, kTalkByte) ? CUpdateLock::Result::kTaken : CUpdateLock::Result::kFailed;
}

// An update taken after the look at byte 0 waits for this exchange; one taken before it is seen.
CUpdateLock::Result LockForExchange(int fd) {
    if (!WaitLock(fd, kTurnByte)) {
        return CUpdateLock::Result::kFailed;
    }
    if (!TryLock(fd, kTalkByte)) {
        return Refused(errno);
    }
    return UpdateHeldOn(fd) ? CUpdateLock::Result::kBusy : CUpdateLock::Result::kTaken;
}

}  // namespace

CUpdateLock::~CUpdateLock() {
    Release();
}

CUpdateLock::Result CUpdateLock::Take(std::string_view place) {
    Release();
    const std::string directory = Directory();
    if (place.empty() || directory.empty()) {
        return Result::kFailed;
    }
    const std::string name = UpdateLockNames::Of(place);
    if (!UpdateLockNames::Claim(name)) {
        return Result::kBusy;
    }
    const Result result = LockFile(directory + "/" + name, Holding::kUpdate);
    if (result == Result::kTaken) {
        name_ = name;
    } else {
        UpdateLockNames::Unclaim(name);
    }
    return result;
}

CUpdateLock::Result CUpdateLock::TakeForExchange(std::string_view place) {
    Release();
    const std::string directory = Directory();
    const std::string name = UpdateLockNames::Of(place);
    if (place.empty() || directory.empty()) {
        return Result::kFailed;
    }
    if (UpdateLockNames::Claimed(name)) {
        return Result::kTaken;  // this process's own update: its threads keep their own order
    }
    return LockFile(directory + "/" + name, Holding::kExchange);
}

CUpdateLock::Result CUpdateLock::LockFile(const std::string& path, Holding holding) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = OpenOrCreate(path);
        if (fd < 0) {
            return Result::kFailed;
        }
        const Result result = holding == Holding::kUpdate ? LockForUpdate(fd) : LockForExchange(fd);
        if (!IsStillNamed(fd, path)) {
            // Its holder let it go and took it away just now; the next file at the name is the
            // lock.
            close(fd);
            continue;
        }
        if (result != Result::kTaken) {
            close(fd);
            return result;
        }
        fd_ = fd;
        path_ = path;
        holding_ = holding;
        return Result::kTaken;
    }
    return Result::kFailed;
}

void CUpdateLock::Release() {
    if (fd_ >= 0) {
        // Taken away while still held, so that nobody locks it after and thinks it the lock.
        // Others may wait on an exchange's file: it stays for them.
        if (holding_ == Holding::kUpdate) {
            unlink(path_.c_str());
        }
        close(fd_);
        fd_ = -1;
        path_.clear();
    }
    if (!name_.empty()) {
        UpdateLockNames::Unclaim(name_);
        name_.clear();
    }
}

bool CUpdateLock::HeldElsewhere(std::string_view place) {
    const std::string directory = Directory();
    const std::string name = UpdateLockNames::Of(place);
    if (place.empty() || directory.empty() || UpdateLockNames::Claimed(name)) {
        return false;
    }
    // Never created here: a file nobody made is a lock nobody holds.
    const int fd = RegularOrClosed(open((directory + "/" + name).c_str(), O_RDONLY | kOpenFlags));
    if (fd < 0) {
        return false;
    }
    const bool held = UpdateHeldOn(fd);
    close(fd);
    return held;
}

std::string CUpdateLock::Directory() {
    for (const char* directory : kDirectories) {
        if (IsSharedDirectory(directory)) {
            return directory;
        }
    }
    return {};
}

}  // namespace krm
