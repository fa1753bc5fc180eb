#pragma once

#include <QEvent>

#include "platform/Message.h"

namespace krm {

// A window message posted from any thread, delivered to the window on the user-interface thread.
class CPostedMessageEvent : public QEvent {
  public:
    explicit CPostedMessageEvent(const Message& message) : QEvent(EventType()), message_(message) {}

    static QEvent::Type EventType();
    const Message& Payload() const { return message_; }

  private:
    Message message_;
};

}  // namespace krm
