/*
 * Derives dialog units from a Qt font's metrics.
 */
#include "framework/qt/CFontUnits.h"

#include <QFontMetrics>

namespace krm {

CDialogUnits CFontUnits::Of(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds to nearest: an alphabet 390 pixels wide gives 15, then (15 + 1) / 2 = 8.
    return CDialogUnits((alphabet / 26 + 1) / 2, metrics.height());
}

}  // namespace krm
