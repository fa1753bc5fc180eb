#pragma once

#include <QPixmap>

namespace krm {

// Icon groups carried as resources: one PNG a size, resource "ICON" group * 1000 + size.
class CIconResource {
  public:
    static constexpr int kSizes[] = {16, 24, 32, 48, 256};

    // The group's image at `size` pixels: the exact size, else the next larger one scaled down;
    // a null pixmap when the group is missing.
    static QPixmap Load(int group, int size);
};

}  // namespace krm
