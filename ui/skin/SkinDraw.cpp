/*
 * Reads the skin from the global picture on every call, so a newly loaded skin shows at the next
 * drawing.
 */
#include "ui/skin/SkinDraw.h"

#include "ui/skin/Picture.h"

#include <QImage>
#include <QPainter>

namespace {

const QImage* SkinImage()
{
    return &GetGlobalPicture()->Image();
}

}  // namespace

bool HasSkin()
{
    const QImage* image = SkinImage();
    return image && !image->isNull();
}

bool DrawSkin(QPainter& painter, const QRect& dest, const QRect& source)
{
    const QImage* image = SkinImage();
    // An empty destination or source also gives false.
    if (!image || image->isNull() || dest.isEmpty() || source.isEmpty())
        return false;
    painter.drawImage(dest, *image, source);
    return true;
}
