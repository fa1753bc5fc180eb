#pragma once

#include <QString>

namespace krm {

// Asks the system not to sleep, shut down, idle or act on the lid while it is held: a logind
// inhibitor lock, which lasts as long as its file descriptor stays open. Where logind is absent
// nothing is held and the caller goes on without it.
class CSleepInhibitor {
  public:
    // Hands out inhibitor locks as file descriptors (-1 when refused or unreachable).
    class Source {
      public:
        virtual ~Source() = default;
        virtual int Inhibit(const QString& what, const QString& who, const QString& why) = 0;
    };

    static constexpr const char* kWhat = "sleep:shutdown:idle:handle-lid-switch";

    CSleepInhibitor() = default;
    ~CSleepInhibitor();

    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

    // Takes the lock for `who` and `why` (shown by the system to the user); true when held.
    bool Acquire(const QString& who, const QString& why);
    void Release();
    bool Held() const { return fd_ >= 0; }

    // Tests: locks come from `source` (not owned) instead of logind; null restores logind.
    static void InstallSource(Source* source);

  private:
    int fd_ = -1;
};

}  // namespace krm
