/*
 * Registers one Qt event type on first use and returns it thereafter.
 */
#include "framework/qt/CPostedMessageEvent.h"

namespace krm {

QEvent::Type CPostedMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace krm
