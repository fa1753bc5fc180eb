#pragma once

#include <string>
#include <string_view>

namespace krm {

// A named marker that one copy of a program holds while it runs, per user: an exclusive lock on
// the file <runtime directory>/<name>. The kernel drops the lock when the process ends in any
// way, so a copy that crashed never keeps the next one from starting.
class CNamedMutex {
  public:
    enum class Result { kCreated, kAlreadyExists, kFailed };

    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Takes the marker `name` (a single file name: no '/', not "." or ".."). kAlreadyExists when
    // another holder has it, in this process or another. A marker this object held is released
    // first.
    Result Create(std::string_view name);
    // Lets the marker go; nothing when none is held.
    void Release();

    // $XDG_RUNTIME_DIR when it is an absolute path to a directory of the user's, closed to
    // everyone else; otherwise /tmp/krm2468-<uid>, made and checked the same way. Empty when
    // neither is safe.
    static std::string RuntimeDirectory();

  private:
    int fd_ = -1;
};

}  // namespace krm
