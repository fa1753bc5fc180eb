#pragma once

#include "framework/CSleepInhibitor.h"

namespace krm {

// Inhibitor locks from systemd-logind on the system bus (org.freedesktop.login1.Manager.Inhibit,
// mode "block"). A lock lasts as long as its file descriptor stays open.
class CLogindInhibitSource : public CSleepInhibitor::Source {
  public:
    // A call that gets no answer in this time counts as refused, so a stuck bus never holds up
    // the start of an update.
    static constexpr int kCallTimeoutMs = 2000;

    int Inhibit(const QString& what, const QString& who, const QString& why) override;
    void Release(int lock) override;
};

}  // namespace krm
