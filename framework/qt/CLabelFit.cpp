#include "framework/qt/CLabelFit.h"

#include <QFontMetrics>
#include <QLabel>

namespace krm {
namespace {

// The smallest share of its size a text may shrink to before it is cut.
constexpr double kSmallestFit = 0.75;

// Whether the label's text shows whole in `font`: on one line in a one-line box, otherwise
// word-wrapped within the box's height.
bool FitsIn(const QLabel& label, const QFont& font, bool oneLine) {
    const QFontMetrics metrics(font);
    const int width = CLabelFit::TextWidth(label, font);
    if (oneLine) {
        return metrics.horizontalAdvance(label.text()) <= width;
    }
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                               Qt::TextWordWrap | Qt::AlignLeft, label.text());
    return wrapped.height() <= label.contentsRect().height();
}

}  // namespace

int CLabelFit::TextWidth(const QLabel& label, const QFont& font) {
    int indent = label.indent();
    // A framed label without an indent of its own keeps half an "x" from the edge it aligns to.
    if (indent < 0) {
        indent = label.frameWidth() > 0 ? QFontMetrics(font).horizontalAdvance(u'x') / 2 : 0;
    }
    const bool indented = (label.alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0;
    return label.contentsRect().width() - 2 * label.margin() - (indented ? indent : 0);
}

void CLabelFit::Fit(QLabel* label) {
    QFont base = label->font();
    if (label->parentWidget() != nullptr) {
        base.setPointSizeF(label->parentWidget()->font().pointSizeF());
    }
    const QFontMetrics baseMetrics(base);
    const bool oneLine =
        label->height() < 2 * baseMetrics.lineSpacing() && !label->text().contains(u'\n');
    QFont fitted = base;
    const double smallest = base.pointSizeF() * kSmallestFit;
    while (!FitsIn(*label, fitted, oneLine) && fitted.pointSizeF() - 0.5 >= smallest) {
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    label->setFont(fitted);
}

}  // namespace krm
