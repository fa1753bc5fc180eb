#include "ui/StatusFont.h"

#include <algorithm>

namespace krm {

QFont StatusFont::Bolder(const QFont& font) {
    QFont bolder(font);
    const int weight =
        std::min(static_cast<int>(font.weight()) + kWeightRaise, static_cast<int>(QFont::Black));
    bolder.setWeight(static_cast<QFont::Weight>(weight));
    return bolder;
}

}  // namespace krm
