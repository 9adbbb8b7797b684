#include "attendance/ui/AtCaptionBand.h"

#include "ui/UiServices.h"

#include <QPainter>
#include <QWidget>

void PaintCaptionBand(QPainter& painter, const QWidget& pane, const QRect& band, const QString& text)
{
    painter.setFont(UiBoldFont());
    painter.fillRect(band, UiPaneTitleColor(0));
    painter.setPen(pane.palette().color(QPalette::Dark));
    const QRect area = band.adjusted(4, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}
