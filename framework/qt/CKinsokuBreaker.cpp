#include "framework/qt/CKinsokuBreaker.h"

#include <QLabel>
#include <string_view>
#include <vector>

#include "framework/CKinsokuRules.h"

namespace krm {

QString CKinsokuBreaker::Join(const QString& text) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<size_t>(text.size()));
    if (!CKinsokuRules::HasCjk(units)) {
        return text;
    }
    const std::vector<bool> kept = CKinsokuRules::KeptWithPrevious(units);
    QString joined;
    joined.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool keep = i > 0 && kept[static_cast<size_t>(i)];
        if (keep && text[i - 1] == u' ') {
            // Qt's layout breaks after any space, joiner or not, but never after a no-break one.
            joined.back() = QChar(kJoiner);
            joined.append(QChar(kNoBreakSpace));
        } else if (keep) {
            joined.append(QChar(kJoiner));
        }
        joined.append(text[i]);
    }
    return joined;
}

QString CKinsokuBreaker::Plain(const QString& text) {
    // A joiner never stands before a no-break space of the text itself.
    return QString(text)
        .replace(QString(QChar(kJoiner)) + QChar(kNoBreakSpace), QStringLiteral(" "))
        .remove(QChar(kJoiner));
}

void CKinsokuBreaker::SetText(QLabel* label, const QString& text) {
    label->setText(Join(text));
    // A screen reader reads the text as written.
    label->setAccessibleName(text);
}

}  // namespace krm
