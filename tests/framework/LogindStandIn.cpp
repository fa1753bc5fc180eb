/*
 * Parks each Inhibit call in held_ and answers it with the write end of a new pipe, keeping the
 * read end to watch the lock. Register() has to come first, since replies leave through bus_. The
 * read ends stay open until destruction, so LocksHandedOut() counts closed locks too.
 */
#include "tests/framework/LogindStandIn.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusUnixFileDescriptor>

namespace krm::test {

LogindStandIn::~LogindStandIn() {
    for (const int fd : readEnds_) {
        ::close(fd);
    }
}

bool LogindStandIn::Register(QDBusConnection bus) {
    bus_ = bus;
    return bus_.registerService(QStringLiteral("org.freedesktop.login1")) &&
           bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this);
}

void LogindStandIn::AnswerHeld() {
    for (const QDBusMessage& call : held_) {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            continue;
        }
        readEnds_.push_back(ends[0]);
        // Unless the local write end is closed as well, the pipe never hangs up and the lock
        // counts as open forever.
        const QDBusUnixFileDescriptor lock(ends[1]);  // a copy of its own
        ::close(ends[1]);
        bus_.send(call.createReply(QVariant::fromValue(lock)));
    }
    held_.clear();
}

int LogindStandIn::LocksOpen() const {
    int open = 0;
    for (const int fd : readEnds_) {
        pollfd check{fd, POLLIN, 0};
        // The zero time-out makes this a snapshot; POLLHUP appears once the last write end is
        // closed.
        if (::poll(&check, 1, 0) == 0 || (check.revents & POLLHUP) == 0) {
            ++open;
        }
    }
    return open;
}

QString LogindStandIn::introspect(const QString&) const {
    return QString();
}

bool LogindStandIn::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // Nothing is answered unless this object says so.
    message.setDelayedReply(true);
    if (message.member() == QLatin1String("Inhibit")) {
        calls_.append(message.arguments());
        held_.push_back(message);
        if (answerAtOnce_) {
            AnswerHeld();
        }
    }
    return true;
}

}  // namespace krm::test
