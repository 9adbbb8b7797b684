// Painting the rows and the description area.
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/PropListDetail.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/InplaceControls.h"
#include "ui/propgrid/PropEditors.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using namespace proplist_detail;

// The layout is settled before the painter opens, since both the description height and the
// divider fit can move rows, and the rows are then drawn from their stored rectangles.
void CPropList::paintEvent(QPaintEvent*)
{
    // A height of -1 means not yet computed; it waits for a known row height. With 3 description
    // rows of 20 pixels it becomes 70, and AdjustLayout then limits it and shortens the list
    // rectangle to match.
    if (m_descriptionArea && m_descriptionHeight == -1 && m_rowHeight > 0) {
        m_descriptionHeight = m_descriptionRows * m_rowHeight + m_rowHeight / 2;
        AdjustLayout();
    }
    // This moves the rows without asking for a repaint, because the drawing below already uses the
    // new divider position.
    FitDividerToValues();
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, palette().color(isEnabled() ? QPalette::Base : QPalette::Button));
    painter.setFont(UiFont());
    painter.setPen(palette().color(QPalette::Text));
    OnDrawList(painter);
    if (m_descriptionArea)
        OnDrawDescription(painter, RectLTRB(client.left(), RectBottom(m_listRect), RectRight(client), RectBottom(client)));
    // XOR with white inverts whatever lies beneath, so the drag line shows on light and dark
    // pixels alike. It must come last, over the finished picture.
    if (m_draggingDescription) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(0, m_descriptionDragY, client.width(), 2), Qt::white);
    }
}

void CPropList::OnDrawList(QPainter& painter)
{
    const QColor lineColor = palette().color(QPalette::Midlight).darker(110);
    const int x = m_listRect.left() + m_nameWidth;
    painter.setPen(lineColor);
    // The divider ends below the last row or at the list bottom, whichever is higher: 10 rows
    // scrolled by 4 at 20 pixels each give 120.
    painter.drawLine(x, m_listRect.top() - 1, x, std::min(RectBottom(m_listRect), (m_rowCount - m_firstVisible) * m_rowHeight));
    painter.setPen(palette().color(QPalette::Text));
    for (CProperty* row : m_alphabetic ? m_alphabeticRows : m_rows) {
        if (!OnDrawProperty(painter, row))
            break;
    }
}

// Draws a row and then, recursively, its sub-rows. False means that a row starts at or below the
// list bottom, which ends the whole walk; this relies on rows being visited from top to bottom. An
// empty rectangle paints nothing but does not stop the walk.
bool CPropList::OnDrawProperty(QPainter& painter, CProperty* row)
{
    const QRect r = row->GetRect();
    const bool inView = !r.isEmpty() && RectBottom(r) > m_listRect.top();
    if (!r.isEmpty() && r.top() >= RectBottom(m_listRect))
        return false;
    if (inView) {
        const QPalette pal = palette();
        const QColor lineColor = pal.color(QPalette::Midlight).darker(110);
        const int valueStart = m_listRect.left() + m_nameWidth;
        const int listBottom = RectBottom(m_listRect);
        const bool plainGroup = IsPlainGroup(row);
        // The title-coloured band covers the indent left of an ordinary row, the expand box column
        // of a value list, and the full width of a plain group.
        int marginRight = std::min(r.left(), valueStart);
        if (plainGroup)
            marginRight = RectRight(r);
        else if (row->IsValueList())
            marginRight = r.left() + m_rowHeight - 1;
        painter.fillRect(RectLTRB(m_listRect.left(), r.top() + 1, marginRight, std::min(RectBottom(r), listBottom) + 1),
                         UiPaneTitleColor(0));
        // Save and restore keep this row's pen, font and clip from reaching the next row.
        painter.save();
        const QColor textColor = (!row->IsEnabled() || !isEnabled()) ? pal.color(QPalette::Disabled, QPalette::Text)
                                                                     : pal.color(QPalette::Text);
        painter.setPen(textColor);
        QRect nameCell = RectLTRB(r.left(), r.top(), RectRight(r), RectBottom(r));
        if (row->HasValueField() && !(plainGroup && m_groupNameFullWidth))
            nameCell.setRight(valueStart - 1);
        if (row->IsGroup()) {
            QRect box(nameCell.left(), nameCell.top(), m_rowHeight, m_rowHeight);
            painter.setClipRect(box.intersected(m_listRect));
            row->OnDrawExpandBox(painter, box);
            painter.setClipping(false);
            // NamesWidth adds the same extra row height for a group, so the two must change
            // together.
            nameCell.setLeft(nameCell.left() + m_rowHeight);
        }
        if (!row->HasValueField())
            painter.fillRect(nameCell, pal.color(QPalette::Button));
        if (!nameCell.isEmpty()) {
            // The clip stops at the list bottom, so a partly shown last row does not paint into
            // the description area.
            painter.setClipRect(nameCell.intersected(RectLTRB(0, 0, RectRight(m_listRect), listBottom)));
            if (plainGroup)
                painter.setFont(UiBoldFont());
            row->OnDrawName(painter, nameCell);
            // The bold font of a plain group must not carry over into the value.
            painter.setFont(UiFont());
            painter.setPen(textColor);
            painter.setClipping(false);
        }
        const QRect valueCell = RectLTRB(valueStart + 1, r.top() + 1, RectRight(r), RectBottom(r));
        painter.setClipRect(valueCell.intersected(RectLTRB(0, 0, RectRight(m_listRect), listBottom)));
        row->OnDrawValue(painter, valueCell);
        painter.setClipping(false);
        painter.setPen(lineColor);
        // Drawn after the cells, so that their backgrounds cannot cover the line.
        painter.drawLine(r.left(), RectBottom(r) - 1, RectRight(m_listRect), RectBottom(r) - 1);
        painter.restore();
    }
    if (row->IsExpanded() || m_alphabetic) {
        for (int i = 0; i < row->GetSubItemsCount(); ++i) {
            if (!OnDrawProperty(painter, row->GetSubItem(i)))
                return false;
        }
    }
    return true;
}

void CPropList::OnDrawDescription(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    // IsOnDescriptionDivider tests against this same offset, so the visible line and the place to
    // grab it stay together.
    painter.drawLine(rect.left(), rect.top() + kDescriptionLineOffset, RectRight(rect), rect.top() + kDescriptionLineOffset);
    if (m_current == nullptr)
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect text = RectLTRB(rect.left() + kDescriptionInset, rect.top() + kDescriptionLineOffset + kDescriptionInset,
                                RectRight(rect) - kDescriptionInset, RectBottom(rect) - kDescriptionInset);
    m_current->OnDrawDescription(painter, text);
}
