#pragma once

#include <string>
#include <string_view>

namespace krm {

// A named marker that one copy of a program holds while it runs, per user: an exclusive lock on
// the file <runtime directory>/<name> on Linux, a named mutex in the session's namespace on
// Windows. The kernel drops either when the process ends in any way, so a copy that crashed never
// keeps the next one from starting.
class CNamedMutex {
  public:
    enum class Result { kCreated, kAlreadyExists, kFailed };

    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Takes the marker `name` (a single file name: no '/', on Windows no '\\' either, not "." or
    // ".."). kAlreadyExists when another holder has it, in this process or another. A marker this
    // object held is released first.
    Result Create(std::string_view name);
    // Lets the marker go; nothing when none is held.
    void Release();

    // $XDG_RUNTIME_DIR when it is an absolute path to a directory of the user's, closed to
    // everyone else; otherwise /tmp/krm2468-<uid>, made and checked the same way. Empty when
    // neither is safe.
#ifndef _WIN32
    static std::string RuntimeDirectory();
#endif

  private:
#ifdef _WIN32
    void* handle_ = nullptr;  // the mutex's HANDLE
#else
    int fd_ = -1;
#endif
};

}  // namespace krm
