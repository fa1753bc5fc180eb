/*
 * Finds icon images in the resources and decodes them from PNG. Load tries the sizes in turn, and
 * a null pixmap from Decode sends it on to the next.
 */
#include "framework/qt/CIconResource.h"

#include <QImage>

#include "platform/Resources.h"

namespace krm {
namespace {

QPixmap Decode(int group, int size) {
    const std::span<const uint8_t> bytes =
        Resources::Find("ICON", static_cast<uint32_t>(group * 1000 + size));
    QImage image;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) ||
        !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) {
        return QPixmap();
    }
    return QPixmap::fromImage(image);
}

}  // namespace

QPixmap CIconResource::Load(int group, int size) {
    for (const int available : kSizes) {
        // Relies on kSizes ascending: for 20, 16 is skipped and 24 scaled down. Above 256 nothing
        // fits, so the result is null.
        if (available < size) {
            continue;
        }
        const QPixmap image = Decode(group, available);
        if (image.isNull()) {
            continue;
        }
        if (available == size) {
            return image;
        }
        return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap();
}

}  // namespace krm
