/*
 * Scales dialog units to pixels in integers, both axes sharing one rounding helper.
 */
#include "framework/CDialogUnits.h"

namespace krm {
namespace {

// value * numerator / denominator, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    // Widened first, so the product cannot overflow an int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // With base width 7, 5 units give (35 + 2) / 4 = 9, and -5 give -9.
    const long long rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}

}  // namespace

int CDialogUnits::X(int units) const {
    return MulDiv(units, baseWidth_, 4);
}

int CDialogUnits::Y(int units) const {
    return MulDiv(units, baseHeight_, 8);
}

Rect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return Rect{X(x), Y(y), X(cx), Y(cy)};
}

}  // namespace krm
