#pragma once

#include <string>
#include <string_view>

namespace krm {

// The lock that one program of ours holds on this machine while it updates a KRM-2468, whoever
// runs it, so that no other program talks to that device meanwhile: hidraw hands every input
// report to every open descriptor, and two writers would take each other's answers. Keyed by the
// device's place on the bus (HidInterfaceInfo::place), which stays the same while the device
// restarts into update mode and back.
//
// Linux: an open-file-description lock (fcntl F_OFD_SETLK) on <Directory()>/<name>, a file any
// user may create and lock, which the holder removes as it lets go. Windows: a named mutex
// Global\<name>, held by existing. The system drops either when the holder dies in any way.
//
// Inside one process the holders are tracked as well: a second holder finds the lock taken, and
// HeldElsewhere never counts this process's own, so its update may still open the device.
class CUpdateLock {
  public:
    enum class Result { kTaken, kBusy, kFailed };

    CUpdateLock() = default;
    ~CUpdateLock();
    CUpdateLock(const CUpdateLock&) = delete;
    CUpdateLock& operator=(const CUpdateLock&) = delete;

    // Takes the lock of the device at `place` without waiting. kBusy when another holder has it,
    // in this process or another; kFailed when it cannot be had at all (no place, no usable
    // directory, a lock file that is no plain file of ours to open). A lock this object held is
    // released first.
    Result Take(std::string_view place);
    // Lets the lock go; nothing when none is held.
    void Release();

    // Whether a holder outside this process has the lock of `place`; tested without taking it,
    // so a program starting its update at that moment is never turned away. False when it cannot
    // be told.
    static bool HeldElsewhere(std::string_view place);

#ifndef _WIN32
    // /run/lock when every user may create files there and none may remove another's (owned by
    // root, world-writable and sticky, as Debian makes it); otherwise /tmp when it is so. Empty
    // when neither is: the same answer for every user, so all of them meet in one file.
    static std::string Directory();
#endif

  private:
    std::string name_;
#ifdef _WIN32
    void* handle_ = nullptr;  // the mutex's HANDLE
#else
    Result LockFile(const std::string& path);

    int fd_ = -1;
    std::string path_;
#endif
};

}  // namespace krm
