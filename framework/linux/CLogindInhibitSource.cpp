#include "framework/linux/CLogindInhibitSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/Clock.h"

namespace krm {

CSleepInhibitor::Source& CSleepInhibitor::SystemSource() {
    // Never destroyed: a call still on its way at exit is left to the bus library rather than
    // torn down after the application object.
    static auto* const logind = new CLogindInhibitSource(QDBusConnection::systemBus());
    return *logind;
}

CLogindInhibitSource::CLogindInhibitSource(QDBusConnection bus) : bus_(std::move(bus)) {}

void CLogindInhibitSource::Inhibit(const std::string& what, const std::string& who,
                                   const std::string& why, Granted granted) {
    if (!bus_.isConnected()) {
        granted(-1);
        return;
    }
    // A plain message rather than an interface object, which would first introspect the service
    // and wait for it.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QString::fromStdString(what) << QString::fromStdString(who)
         << QString::fromStdString(why) << QStringLiteral("block");
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::RealDuration(kCallTimeoutMs));
    const int timeoutMs = std::max(1, static_cast<int>(timeout.count()));
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs), &calls_);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [granted = std::move(granted)](QDBusPendingCallWatcher* answered) {
                         const int lock = LockOf(*answered);
                         // The answer's own copy of the descriptor goes with it.
                         answered->deleteLater();
                         granted(lock);
                     });
}

void CLogindInhibitSource::Release(int lock) {
    ::close(lock);
}

int CLogindInhibitSource::LockOf(const QDBusPendingCall& answer) {
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
    if (!reply.isValid() || !reply.value().isValid()) {
        return -1;
    }
    // The answer's descriptor closes with the answer; the lock lives on in our own copy.
    return ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

}  // namespace krm
