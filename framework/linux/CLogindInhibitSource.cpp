#include "framework/linux/CLogindInhibitSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace krm {

CSleepInhibitor::Source& CSleepInhibitor::SystemSource() {
    static CLogindInhibitSource logind;
    return logind;
}

int CLogindInhibitSource::Inhibit(const QString& what, const QString& who, const QString& why) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return -1;
    }
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid()) {
        return -1;
    }
    manager.setTimeout(kCallTimeoutMs);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), what, who, why, QStringLiteral("block"));
    if (!reply.isValid() || !reply.value().isValid()) {
        return -1;
    }
    // The reply's descriptor closes with the reply; the lock lives on in our own copy.
    return fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

void CLogindInhibitSource::Release(int lock) {
    ::close(lock);
}

}  // namespace krm
