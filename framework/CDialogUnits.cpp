#include "framework/CDialogUnits.h"

#include <QFontMetrics>
#include <cstdlib>

namespace krm {
namespace {

// value * numerator / denominator, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}

// The average width of the 52 letters, rounded, as the dialog manager measures it.
int AverageCharWidth(const QFontMetrics& metrics) {
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (alphabet / 26 + 1) / 2;
}

}  // namespace

CDialogUnits::CDialogUnits(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    baseWidth_ = AverageCharWidth(metrics);
    baseHeight_ = metrics.height();
}

int CDialogUnits::X(int units) const {
    return MulDiv(units, baseWidth_, 4);
}

int CDialogUnits::Y(int units) const {
    return MulDiv(units, baseHeight_, 8);
}

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

QSize CDialogUnits::ToPixels(int cx, int cy) const {
    return QSize(X(cx), Y(cy));
}

}  // namespace krm
