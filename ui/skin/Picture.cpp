/*
 * Decodes an image file into memory and paints parts of it through a painter the caller lends.
 * Load fills the image, SetDC lends the painter, and the other Render overloads end in the
 * eight-argument one, which returns 0 until both are present. DrawPictureOrText works apart from
 * CPicture, on the painter and image passed to it.
 */
#include "ui/skin/Picture.h"

#include "ui/UiServices.h"

#include <QImageReader>
#include <QPainter>
#include <QPalette>

#include <cstdlib>

CPicture g_picture;

CPicture* GetGlobalPicture()
{
    return &g_picture;
}

bool IsMetafilePath(const QString& path)
{
    const QString ext = path.right(4);
    return ext.compare(QLatin1String(".emf"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String(".wmf"), Qt::CaseInsensitive) == 0;
}

void DrawPictureOrText(QPainter& painter, const QRect& area, const QImage& picture, const QString& text,
                       const QPalette& colours)
{
    if (!picture.isNull()) {
        painter.drawImage(area, picture);
        return;
    }
    painter.fillRect(area, colours.color(QPalette::Base));
    painter.setFont(UiFont());
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

CPicture::~CPicture()
{
    Unload();
    m_dc = nullptr;
}

int CPicture::Load(const QString& path)
{
    // The extension decides before the file is opened, and a metafile path also drops the image
    // held so far.
    if (IsMetafilePath(path)) {
        m_image = QImage();
        return 0;
    }
    // The format comes from the content, so "ioskin.dat" decodes as the picture it holds.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        m_image = QImage();
        return 0;
    }
    m_image = std::move(image);
    m_width = static_cast<unsigned>(m_image.width());
    m_height = static_cast<unsigned>(m_image.height());
    return 1;
}

void CPicture::Unload()
{
    m_image = QImage();
}

int CPicture::SetDC(QPainter* painter)
{
    // The pointer is borrowed and not deleted here, so the painter must stay alive until ReleaseDC
    // or another SetDC replaces it.
    m_dc = painter;
    return 1;
}

int CPicture::Render(int x, int y, int cx, int cy, int sx, int sy, int sw, int sh)
{
    if (!m_dc || m_image.isNull())
        return 0;
    m_dc->drawImage(QRect(x, y, cx, cy), m_image, QRect(sx, sy, sw, sh));
    return 1;
}

int CPicture::Render(const PictureRect& dest, const PictureRect* source)
{
    const PictureRect whole{0, 0, static_cast<int>(m_width), static_cast<int>(m_height)};
    // Without a source the whole picture is stretched: one of 100 x 50 gives the rectangle 0, 0,
    // 100, 50.
    const PictureRect& s = source ? *source : whole;
    return Render(dest.left, dest.top, std::abs(dest.right - dest.left), std::abs(dest.bottom - dest.top), s.left,
                  s.top, s.right - s.left, s.bottom - s.top);
}

int CPicture::Render(int x, int y, int cx, int cy, int sx, int sy)
{
    // The source takes the destination's size, so this overload does not stretch.
    return Render(x, y, cx, cy, sx, sy, cx, cy);
}

int CPicture::Render(const PictureRect& dest, int sx, int sy)
{
    const int cx = dest.right - dest.left;
    const int cy = dest.bottom - dest.top;
    return Render(dest.left, dest.top, cx, cy, sx, sy, cx, cy);
}
