#pragma once

#include <QColor>
#include <QFont>

namespace krm {

// The look of warning texts: pure red, and the control's font with its weight raised by 300;
// beside them a warning icon and text 608 ("Warning") for those who do not see the colour.
class StatusFont {
  public:
    static inline const QColor kWarningColor = QColor(255, 0, 0);
    static constexpr int kWeightRaise = 300;
    static constexpr int kWarningCueText = 608;

    static QFont Bolder(const QFont& font);
};

}  // namespace krm
