// The grid's layout: rows placed under each other, scrolling, the column and description
// dividers, and hit tests.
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
#include <algorithm>
#include <vector>

using namespace proplist_detail;

CProperty* CPropList::HitTest(QPoint point, ClickArea* area, bool rowsOnly) const
{
    if (m_listRect.contains(point)) {
        if (area != nullptr && std::abs(point.x() - (m_listRect.left() + m_nameWidth)) <= kDividerSlack) {
            *area = ClickDivider;
            return nullptr;
        }
        return RowAt(point, area);
    }
    if (!rowsOnly && m_descriptionArea && area != nullptr && point.y() >= RectBottom(m_listRect))
        *area = ClickDivider;
    return nullptr;
}

CProperty* CPropList::RowAt(QPoint point, ClickArea* area) const
{
    for (CProperty* row : m_alphabetic ? m_alphabeticRows : m_rows) {
        if (CProperty* hit = row->HitTest(point, area))
            return hit;
    }
    return nullptr;
}

// ---- layout ----

int CPropList::GetTotalItems(bool includeHidden) const
{
    int count = 0;
    if (m_alphabetic) {
        for (const CProperty* row : m_alphabeticRows) {
            if (includeHidden || row->IsVisible())
                ++count;
        }
        return count;
    }
    for (const CProperty* row : m_rows) {
        count += row->GetExpandedSubItems(includeHidden);
        if (row->IsVisible() || includeHidden)
            ++count;
    }
    return count;
}

void CPropList::AdjustLayout()
{
    m_rowHeight = QFontMetrics(UiFont()).height() + kRowHeightExtra;
    const QRect client = viewport()->rect();
    // Unless the operator moved the divider, the names show whole while the values keep a third
    // of the grid: a width asked for by the code is a least width.
    if (!m_nameWidthByOperator)
        m_nameWidth = std::max(m_nameWidth, std::min(NamesWidth(), client.width() * 2 / 3));
    m_listRect = client;
    if (m_descriptionArea && m_descriptionHeight != -1 && client.height() > 0) {
        m_descriptionHeight = std::clamp(m_descriptionHeight, m_rowHeight, std::max(m_rowHeight, client.height() - m_rowHeight));
        m_listRect.setHeight(std::max(0, client.height() - m_descriptionHeight));
    }
    SetScrollSizes();
    ReposProperties();
    if (m_current != nullptr && m_current->HasButton() && !m_current->GetButtonRect().isEmpty())
        m_current->AdjustButtonRect();
    viewport()->update();
}

int CPropList::RowsInView() const
{
    // Slot i runs from list top - 1 + i * row height; it is shown when it ends, less its line,
    // at the list bottom or above.
    return m_rowHeight > 0 ? (m_listRect.height() + kRowTopOverlap + kRowLine) / m_rowHeight : 0;
}

bool CPropList::IsRowInView(const QRect& r) const
{
    return r.top() >= m_listRect.top() - kRowTopOverlap && RectBottom(r) - kRowLine <= RectBottom(m_listRect);
}

int CPropList::LastFirstVisible() const
{
    // A list too low for a whole row still stops at its last row.
    return std::max(0, m_scrollRange - std::max(m_page, 1));
}

void CPropList::SetScrollSizes()
{
    if (m_rowHeight > 0) {
        m_page = RowsInView();
        m_scrollRange = GetTotalItems(false);
        m_rowCount = m_scrollRange;
        if (m_scrollRange <= m_page) {
            m_scrollRange = 0;
            m_page = 0;
        }
        m_firstVisible = std::clamp(m_firstVisible, 0, LastFirstVisible());
    } else {
        m_firstVisible = m_scrollRange = m_page = 0;
    }
    // The scroll area shows and hides the bar on its range signals: only our own reaction to
    // the move is held back.
    QScrollBar* bar = verticalScrollBar();
    m_settingScrollBar = true;
    bar->setRange(0, LastFirstVisible());
    bar->setPageStep(std::max(1, m_page));
    bar->setValue(m_firstVisible);
    m_settingScrollBar = false;
}

void CPropList::ReposProperties()
{
    if (m_repositioning)
        return;
    m_repositioning = true;
    m_alphabeticRows.clear();
    int y = m_listRect.top() - m_firstVisible * m_rowHeight - kRowTopOverlap;
    if (m_alphabetic) {
        for (CProperty* row : m_rows)
            row->AddTerminalProp(m_alphabeticRows);
        for (CProperty* row : m_alphabeticRows)
            row->Repos(y);
    } else {
        for (CProperty* row : m_rows)
            row->Repos(y);
    }
    m_repositioning = false;
}

void CPropList::ScrollTo(int first)
{
    const int limited = std::clamp(first, 0, LastFirstVisible());
    if (limited == m_firstVisible)
        return;
    m_firstVisible = limited;
    m_settingScrollBar = true;
    verticalScrollBar()->setValue(limited);
    m_settingScrollBar = false;
    ReposProperties();
    viewport()->update();
}

void CPropList::scrollContentsBy(int, int)
{
    if (m_settingScrollBar)
        return;
    // The scroll bar moved: the open editor closes with its value taken.
    HideToolTip(false);
    setFocus(Qt::OtherFocusReason);
    EndEditItem(true);
    const int first = verticalScrollBar()->value();
    if (first != m_firstVisible) {
        m_firstVisible = first;
        ReposProperties();
        viewport()->update();
    }
}

void CPropList::SetNameWidth(int width)
{
    m_nameWidth = width;
    ReposProperties();
    viewport()->update();
}

void CPropList::SetPropertyColumnWidth(int width)
{
    m_requestedNameWidth = width;
    SetNameWidth(width);
}

void CPropList::MoveNameDivider(int width)
{
    m_nameWidthByOperator = true;
    SetPropertyColumnWidth(width);
}

void CPropList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    EndEditItem(true);
    const int half = viewport()->width() / 2;
    m_nameWidth = (m_requestedNameWidth > 0 && half >= m_requestedNameWidth) ? m_requestedNameWidth : half;
    AdjustLayout();
}

int CPropList::NamesWidth() const
{
    // Where OnDrawName puts a name: the row's indent, a value list's sub-row one row further,
    // the text inset on both sides, and the mark of a modified row where marks are shown (any
    // row may become one).
    const QFontMetrics metrics(UiFont());
    const int mark = m_markModified ? metrics.horizontalAdvance(u'*') : 0;
    int widest = 0;
    std::vector<const CProperty*> rows(m_rows.begin(), m_rows.end());
    for (size_t i = 0; i < rows.size(); ++i) {
        const CProperty* row = rows[i];
        for (int k = 0; k < row->GetSubItemsCount(); ++k)
            rows.push_back(row->GetSubItem(k));
        if (!row->IsVisible() || !row->HasValueField() || IsPlainGroup(row))
            continue;
        const int level = m_alphabetic ? (row->IsValueList() ? 0 : 1) : row->GetHierarchyLevel();
        const bool listChild = row->GetParent() != nullptr && row->GetParent()->IsValueList();
        const int indent = m_rowHeight * (level + (listChild ? 1 : 0) + (row->IsGroup() ? 1 : 0));
        widest = std::max(widest, indent + metrics.horizontalAdvance(row->GetName()) + mark + 2 * kCellTextInset + 1);
    }
    return widest;
}

int CPropList::ValuesWidth() const
{
    int widest = 0;
    std::vector<const CProperty*> rows(m_rows.begin(), m_rows.end());
    for (size_t i = 0; i < rows.size(); ++i) {
        const CProperty* row = rows[i];
        if (row->IsExpanded() || m_alphabetic)
            for (int k = 0; k < row->GetSubItemsCount(); ++k)
                rows.push_back(row->GetSubItem(k));
        if (!row->IsVisible() || !row->HasValueField() || IsPlainGroup(row) || row->IsMultiValue())
            continue;
        const QString text = row->IsPassword() ? QString(row->FormatProperty().size(), u'*') : row->FormatProperty();
        const QFontMetrics metrics(GetGridFont(row->UseBoldFont()));
        // OnDrawValue's inset on both sides, the cell's line and the divider.
        widest = std::max(widest, metrics.horizontalAdvance(text) + 2 * kCellTextInset + 2);
    }
    return widest;
}

bool CPropList::FitDividerToValues()
{
    if (m_nameWidthByOperator || m_requestedNameWidth > 0 || m_rowHeight <= 0
        || (m_current != nullptr && m_current->IsInPlaceEditing()))
        return false;
    const int client = viewport()->width();
    const int names = std::min(NamesWidth(), client * 2 / 3);
    const int usual = std::max(client / 2, names);
    const int width = std::clamp(client - ValuesWidth(), names, usual);
    if (width == m_nameWidth)
        return false;
    m_nameWidth = width;
    ReposProperties();
    return true;
}

void CPropList::EnsureVisible(CProperty* row, bool expandParents)
{
    if (m_rowHeight == 0 || row == nullptr)
        return;
    if (expandParents) {
        for (CProperty* p = row->GetParent(); p != nullptr; p = p->GetParent())
            p->Expand(true);
        AdjustLayout();
    }
    const QRect r = row->GetRect();
    if (r.isEmpty() || IsRowInView(r))
        return;
    // Scroll just so far that the row shows: at the top when it lies above, as the last row in
    // view when it lies below (at the top when not even one row fits).
    const int slot = (r.top() - (m_listRect.top() - kRowTopOverlap)) / m_rowHeight;
    ScrollTo(m_firstVisible + (slot < 0 ? slot : slot - std::max(RowsInView(), 1) + 1));
    if (row == m_current && row->HasButton())
        row->AdjustButtonRect();
}

CProperty* CPropList::FirstRow() const
{
    if (m_alphabetic)
        return m_alphabeticRows.isEmpty() ? nullptr : m_alphabeticRows.first();
    for (CProperty* row : m_rows) {
        if (row->IsVisible())
            return row;
    }
    return nullptr;
}

CProperty* CPropList::LastRow() const
{
    if (m_alphabetic)
        return m_alphabeticRows.isEmpty() ? nullptr : m_alphabeticRows.last();
    CProperty* row = m_rows.isEmpty() ? nullptr : m_rows.last();
    while (row != nullptr && row->IsExpanded() && row->GetSubItemsCount() > 0)
        row = row->GetSubItem(row->GetSubItemsCount() - 1);
    return row;
}

bool CPropList::IsOnDivider(QPoint p) const
{
    return p.y() < RectBottom(m_listRect) && std::abs(p.x() - (m_listRect.left() + m_nameWidth)) <= kDividerSlack;
}

bool CPropList::IsOnDescriptionDivider(QPoint p) const
{
    return m_descriptionArea && std::abs(p.y() - (RectBottom(m_listRect) + kDescriptionLineOffset)) <= kDividerSlack;
}
