#pragma once

#include <QDBusConnection>
#include <QObject>
#include <cstdint>

#include "framework/CSleepInhibitor.h"

class QDBusPendingCall;

namespace krm {

// Inhibitor locks from systemd-logind (org.freedesktop.login1.Manager.Inhibit, mode "block").
// A lock lasts as long as its file descriptor stays open. The call is sent without waiting: its
// answer arrives through the event loop of the thread that asked.
class CLogindInhibitSource : public CSleepInhibitor::Source {
  public:
    // A call that gets no answer in this time (clock milliseconds) counts as refused.
    static constexpr uint32_t kCallTimeoutMs = 2000;

    // Asks logind on `bus`: the system bus in the program, a private bus in tests.
    explicit CLogindInhibitSource(QDBusConnection bus);

    void Inhibit(const std::string& what, const std::string& who, const std::string& why,
                 Granted granted) override;
    void Release(int lock) override;

  private:
    static int LockOf(const QDBusPendingCall& answer);

    QDBusConnection bus_;
    // Parent of the calls on their way: they go with the source, and their answers with them.
    QObject calls_;
};

}  // namespace krm
