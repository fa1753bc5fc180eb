#pragma once

#include <QColor>
#include <QFont>

namespace krm {

// The look of warning texts: pure red, and the control's font with its weight raised by 300.
class StatusFont {
  public:
    static inline const QColor kWarningColor = QColor(255, 0, 0);
    static constexpr int kWeightRaise = 300;

    static QFont Bolder(const QFont& font);
};

}  // namespace krm
