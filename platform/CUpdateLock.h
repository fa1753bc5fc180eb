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
// A program that talks to the device without updating it (reading its versions, one raw
// command) holds the lock for exchange around each command: such holders take turns, an update
// elsewhere turns them away, and an update starting meanwhile waits until the command under way
// has been answered, so that no answer of theirs reaches it.
//
// Linux: open-file-description locks (fcntl F_OFD_SETLK) on bytes of <Directory()>/<name>, a
// file any user may create and lock, which an update removes as it lets go. Windows: a named
// mutex Global\<name>, held by existing, for the update, and a second one, owned, for talking to
// the device. The system drops them when the holder dies in any way.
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

    // Takes the lock of the device at `place` for an update: kBusy at once when another holder
    // has it, in this process or another; kFailed when it cannot be had at all (no place, no
    // usable directory, a lock file that is no plain file of ours to open). Once taken, it waits
    // for an exchange under way elsewhere to end (within its command's time-out). A lock this
    // object held is released first. On Windows it is let go on the thread that took it.
    Result Take(std::string_view place);
    // Takes the lock of `place` for one exchange with the device, once an exchange under way
    // elsewhere is over: kBusy when an update outside this process holds it; kTaken at once for
    // this process's own update. kFailed as for Take.
    Result TakeForExchange(std::string_view place);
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
    void* handle_ = nullptr;    // the mutex's HANDLE
    void* exchange_ = nullptr;  // the exchange mutex's HANDLE, owned while held
#else
    enum class Holding { kUpdate, kExchange };

    Result LockFile(const std::string& path, Holding holding);

    int fd_ = -1;
    std::string path_;
    Holding holding_ = Holding::kUpdate;
#endif
};

}  // namespace krm
