#pragma once

#include "framework/Color.h"
#include "ui/TextIds.h"

namespace krm {

// The look of warning texts: pure red, and the control's font with its weight raised by 300;
// beside them a warning icon and text 608 ("Warning") for those who do not see the colour.
class StatusFont {
  public:
    static constexpr Color kWarningColor{255, 0, 0};
    static constexpr int kWeightRaise = 300;
    static constexpr int kWarningCueText = TextIds::kWarningCue;

    // `weight` raised by kWeightRaise, at most the heaviest weight.
    static int Bolder(int weight);
};

}  // namespace krm
