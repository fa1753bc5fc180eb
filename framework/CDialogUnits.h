#pragma once

#include "framework/Rect.h"

namespace krm {

// Dialog units to pixels, from the dialog font's average character size: a horizontal unit is a
// quarter of the average character width, a vertical one an eighth of the character height.
class CDialogUnits {
  public:
    CDialogUnits(int baseWidth, int baseHeight) : baseWidth_(baseWidth), baseHeight_(baseHeight) {}

    int BaseWidth() const { return baseWidth_; }
    int BaseHeight() const { return baseHeight_; }

    int X(int units) const;
    int Y(int units) const;
    Rect ToPixels(int x, int y, int cx, int cy) const;

  private:
    int baseWidth_;
    int baseHeight_;
};

}  // namespace krm
