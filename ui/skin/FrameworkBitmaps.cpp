/*
 * Cuts a horizontal strip into square icons, taking it from the caller or from the Qt resource
 * named after the id.
 */
#include "ui/skin/FrameworkBitmaps.h"

#include "ui/skin/SkinLayout.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

QList<QIcon> StripImages(const QImage& strip)
{
    QList<QIcon> images;
    if (strip.isNull())
        return images;
    QPixmap pixmap = QPixmap::fromImage(strip);
    pixmap.setMask(QBitmap::fromImage(strip.createMaskFromColor(qRgb(0xFF, 0x00, 0xFF), Qt::MaskInColor)));
    const int size = skin::kStripImageSize;
    // A strip 40 pixels wide gives cells at 0 and 16; the last 8 pixels are dropped.
    for (int x = 0; x + size <= pixmap.width(); x += size)
        images.append(QIcon(pixmap.copy(x, 0, size, size)));
    return images;
}

QList<QIcon> ResourceImages(int resourceId)
{
    return StripImages(QImage(QStringLiteral(":/harbix/bitmap/%1.bmp").arg(resourceId)));
}
