/*
 * Stores 1 on construction and 0 on destruction without counting, so scopes must not nest.
 */
#include "device/LinkLossSuppression.h"

namespace krm {

LinkLossSuppression::LinkLossSuppression(CDeviceChannel& channel) : channel_(channel) {
    channel_.suppressLinkLoss.store(1);
}

LinkLossSuppression::~LinkLossSuppression() {
    channel_.suppressLinkLoss.store(0);
}

}  // namespace krm
