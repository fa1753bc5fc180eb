/*
 * Adds the raise first and caps the sum, so an already heavy font stops at FontWeight::kBlack.
 */
#include "ui/StatusFont.h"

#include <algorithm>

#include "framework/FontWeight.h"

namespace krm {

int StatusFont::Bolder(int weight) {
    return std::min(weight + kWeightRaise, FontWeight::kBlack);
}

}  // namespace krm
