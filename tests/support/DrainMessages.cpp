/*
 * Takes messages from the calling thread's queue and drops them until Take finds none.
 */
#include "tests/support/DrainMessages.h"

#include "platform/MessageQueue.h"

namespace krm::test {

void DrainMessages() {
    Message message;
    while (MessageQueue::ForCurrentThread().Take(&message)) {
    }
}

}  // namespace krm::test
