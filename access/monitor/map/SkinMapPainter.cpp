/*
 * Measures and draws labels with the same font and single-line flag, so a measured box fits its
 * text.
 */
#include "access/monitor/map/SkinMapPainter.h"

#include "ui/skin/Picture.h"

#include <QFontMetrics>
#include <QPainter>

// A painter and a picture passed in are held by reference and must outlive this object.
CSkinMapPainter::CSkinMapPainter(QPainter& painter, const QImage* skin)
    : m_painter(painter), m_skin(skin ? *skin : GetGlobalPicture()->Image())
{
}

void CSkinMapPainter::DrawPicture(const QRect& source, const QPoint& at)
{
    // Without a skin picture only labels appear.
    if (!m_skin.isNull())
        m_painter.drawImage(at, m_skin, source);
}

void CSkinMapPainter::DrawLabel(const QPoint& at, const QString& text)
{
    m_painter.drawText(QRect(at, TextSize(text)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QSize CSkinMapPainter::TextSize(const QString& text) const
{
    return MapLabelSize(m_painter.font(), text);
}

QSize MapLabelSize(const QFont& font, const QString& text)
{
    return QFontMetrics(font).size(Qt::TextSingleLine, text);
}
