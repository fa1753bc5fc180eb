#pragma once

#include "device/CDeviceChannel.h"

namespace krm {

// Raises the channel's link-loss suppression for its lifetime: a firmware transfer makes the
// device restart, and that loss of the link is expected. Lowered on every way out of the scope,
// an error return included, so a later real loss is never swallowed.
class LinkLossSuppression {
  public:
    explicit LinkLossSuppression(CDeviceChannel& channel);
    ~LinkLossSuppression();

    LinkLossSuppression(const LinkLossSuppression&) = delete;
    LinkLossSuppression& operator=(const LinkLossSuppression&) = delete;

  private:
    CDeviceChannel& channel_;
};

}  // namespace krm
