#pragma once

#include <functional>
#include <memory>
#include <string>

namespace krm {

// Asks the system not to sleep, shut down, idle or act on the lid while it is held: on Linux a
// logind inhibitor lock, on Windows the thread's execution state. Where the system refuses, or
// logind is absent, nothing is held and the caller goes on without it.
class CSleepInhibitor {
  public:
    // Hands out inhibitor locks as non-negative handles, and takes them back.
    class Source {
      public:
        // Receives the lock, or -1 when the system refused or gave no answer.
        using Granted = std::function<void(int lock)>;

        virtual ~Source() = default;
        // Asks for a lock without waiting for the system: `granted` runs once, on the calling
        // thread, either before this returns or later from that thread's event loop. A source
        // that is destroyed first never runs it.
        virtual void Inhibit(const std::string& what, const std::string& who,
                             const std::string& why, Granted granted) = 0;
        virtual void Release(int lock) = 0;
    };

    // The system's own source, one per operating system.
    static Source& SystemSource();

    static constexpr const char* kWhat = "sleep:shutdown:idle:handle-lid-switch";

    CSleepInhibitor() = default;
    ~CSleepInhibitor();

    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

    // Asks for the lock for `who` and `why` (shown by the system to the user) and returns at
    // once; the lock is held from the moment the system grants it.
    void Acquire(const std::string& who, const std::string& why);
    // Gives the lock back; one still on its way is given back the moment it arrives.
    void Release();
    bool Held() const { return lock_ >= 0; }
    // True while the system has not answered the last Acquire.
    bool Asking() const { return request_ != nullptr; }

    // Tests: locks come from `source` (not owned) instead of the system; null restores it.
    static void InstallSource(Source* source);

  private:
    // One Acquire's request; an answer whose request is gone comes too late to keep.
    struct Request {};

    void Keep(Source& source, int lock);

    int lock_ = -1;
    Source* grantedBy_ = nullptr;  // the source a lock goes back to, even if another is installed
    std::shared_ptr<Request> request_;
};

}  // namespace krm
