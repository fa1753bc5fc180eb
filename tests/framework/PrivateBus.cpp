#include "tests/framework/PrivateBus.h"

namespace krm::test {
namespace {

// How long the daemon may take to print its address on a busy machine.
constexpr int kStartMs = 20000;

}  // namespace

PrivateBus::PrivateBus() {
    // Started as root it complains that it may not raise its descriptor limit; nothing else
    // it says matters here.
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(kStartMs)) {
        return;
    }
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(kStartMs)) {
            return;
        }
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

}  // namespace krm::test
