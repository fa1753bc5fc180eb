#pragma once

#include <QString>

namespace krm {

// Asks the system not to sleep, shut down, idle or act on the lid while it is held: on Linux a
// logind inhibitor lock, on Windows the thread's execution state. Where the system refuses, or
// logind is absent, nothing is held and the caller goes on without it.
class CSleepInhibitor {
  public:
    // Hands out inhibitor locks as non-negative handles (-1 when refused or unreachable), and
    // takes them back.
    class Source {
      public:
        virtual ~Source() = default;
        virtual int Inhibit(const QString& what, const QString& who, const QString& why) = 0;
        virtual void Release(int lock) = 0;
    };

    // The system's own source, one per operating system.
    static Source& SystemSource();

    static constexpr const char* kWhat = "sleep:shutdown:idle:handle-lid-switch";

    CSleepInhibitor() = default;
    ~CSleepInhibitor();

    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

    // Takes the lock for `who` and `why` (shown by the system to the user); true when held.
    bool Acquire(const QString& who, const QString& why);
    void Release();
    bool Held() const { return lock_ >= 0; }

    // Tests: locks come from `source` (not owned) instead of logind; null restores logind.
    static void InstallSource(Source* source);

  private:
    int lock_ = -1;
    Source* grantedBy_ = nullptr;  // the source a lock goes back to, even if another is installed
};

}  // namespace krm
