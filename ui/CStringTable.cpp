#include "ui/CStringTable.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace krm {
namespace {

// The quoted text with its escapes resolved; none when it is not one well-formed quoted text.
std::optional<QString> Unquote(const QString& quoted) {
    if (quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"')) {
        return std::nullopt;
    }
    QString text;
    for (qsizetype at = 1; at < quoted.size() - 1; ++at) {
        const QChar character = quoted[at];
        if (character == u'"') {
            return std::nullopt;
        }
        if (character != u'\\') {
            text.append(character);
            continue;
        }
        if (++at >= quoted.size() - 1) {
            return std::nullopt;
        }
        switch (quoted[at].unicode()) {
            case u'r':
                text.append(u'\r');
                break;
            case u'n':
                text.append(u'\n');
                break;
            case u'"':
                text.append(u'"');
                break;
            case u'\\':
                text.append(u'\\');
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

}  // namespace

bool CStringTable::Load(std::span<const uint8_t> bytes) {
    texts_.clear();
    offset_ = 0;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString content =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        return false;
    }
    bool offsetSeen = false;
    for (QString line : content.split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(QStringLiteral("offset "))) {
            bool ok = false;
            const uint32_t value = line.mid(7).toUInt(&ok);
            offsetSeen = offsetSeen || ok;
            offset_ = ok ? value : offset_;
            continue;
        }
        ParseLine(line);
    }
    return offsetSeen && !texts_.empty();
}

bool CStringTable::ParseLine(const QString& line) {
    const qsizetype space = line.indexOf(u' ');
    if (space <= 0) {
        return false;
    }
    bool ok = false;
    const int id = line.left(space).toInt(&ok);
    const std::optional<QString> text = Unquote(line.mid(space + 1));
    if (!ok || id <= 0 || !text) {
        return false;
    }
    texts_[id] = *text;
    return true;
}

QString CStringTable::Find(int id) const {
    const auto found = texts_.find(id);
    return found == texts_.end() ? QString() : found->second;
}

}  // namespace krm
