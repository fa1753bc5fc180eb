#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QVariantList>
#include <vector>

namespace krm::test {

// Plays logind's Manager on a bus: it takes org.freedesktop.login1 and keeps every call to it
// unanswered, introspection included, until told to answer the Inhibit calls it holds, or answers
// them at once. Each lock it hands out is one end of a pipe, so a test sees it closed everywhere
// (the other end reads end-of-file).
class LogindStandIn : public QDBusVirtualObject {
  public:
    ~LogindStandIn() override;

    // Takes the name and the object path on `bus`; false when either is taken.
    bool Register(QDBusConnection bus);

    void AnswerAtOnce(bool atOnce) { answerAtOnce_ = atOnce; }
    // Answers every Inhibit call held so far with a lock of its own.
    void AnswerHeld();

    // The arguments of every Inhibit call seen, in order.
    const QList<QVariantList>& Calls() const { return calls_; }
    int Unanswered() const { return static_cast<int>(held_.size()); }
    int LocksHandedOut() const { return static_cast<int>(readEnds_.size()); }
    // Locks handed out whose descriptor is still open somewhere.
    int LocksOpen() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    QDBusConnection bus_{QString()};
    bool answerAtOnce_ = false;
    QList<QVariantList> calls_;
    std::vector<QDBusMessage> held_;
    std::vector<int> readEnds_;
};

}  // namespace krm::test
