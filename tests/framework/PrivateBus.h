#pragma once

#include <QProcess>
#include <QString>

namespace krm::test {

// A dbus-daemon of its own with the session bus's rules, so a test can own any name on it; the
// daemon ends with the object.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The address to connect to; empty when the daemon did not start.
    const QString& Address() const { return address_; }

  private:
    QProcess daemon_;
    QString address_;
};

}  // namespace krm::test
