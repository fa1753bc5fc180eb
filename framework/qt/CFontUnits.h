#pragma once

#include <QFont>
#include <QRect>

#include "framework/CDialogUnits.h"

namespace krm {

// The dialog units of a Qt font, as the dialog manager measures them: the average width of the
// 52 letters, rounded, and the font's height.
class CFontUnits {
  public:
    static CDialogUnits Of(const QFont& dialogFont);
    static QRect ToQRect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
    static Rect FromQRect(const QRect& rect) {
        return {rect.x(), rect.y(), rect.width(), rect.height()};
    }
};

}  // namespace krm
