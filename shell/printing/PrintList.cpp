/*
 * Presents a query-result pane to the printout. The constructor makes the pane save its column
 * state, which Columns() then reads from the query description, while rows and cells are read from
 * the pane at each call. The pane is held by a QPointer that turns null when it is destroyed, so
 * the methods test it before use.
 */
#include "shell/printing/PrintList.h"

#include "ui/grid/DockQueryResult.h"

#include <algorithm>

QueryResultPrintList::QueryResultPrintList(CDockQueryResult& pane) : m_pane(&pane)
{
    pane.SaveColumnInfo();
}

QString QueryResultPrintList::Title() const
{
    const tagInfoQuery* info = m_pane ? m_pane->GetQueryInfo() : nullptr;
    return info != nullptr ? info->title : QString();
}

QList<PrintList::Column> QueryResultPrintList::Columns() const
{
    QList<Column> columns;
    const tagInfoQuery* info = m_pane ? m_pane->GetQueryInfo() : nullptr;
    if (info == nullptr || info->columns == nullptr)
        return columns;
    QList<int> order;
    for (int i = 0; i < info->columnCount; ++i) {
        const tagInfoQueryColumn& c = info->columns[i];
        columns.append({i, c.title, c.hidden != 0, c.width});
        // A negative order falls back to the column's own index.
        order.append(c.order >= 0 ? c.order : i);
    }
    QList<int> positions(columns.size());
    for (int i = 0; i < positions.size(); ++i)
        positions[i] = i;
    // Stable, so equal orders keep the list's sequence: orders 2, 0, 0 give columns 1, 2, 0.
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) { return order[a] < order[b]; });
    QList<Column> shown;
    for (int i : positions)
        shown.append(columns[i]);
    return shown;
}

int QueryResultPrintList::RowCount() const
{
    return m_pane ? m_pane->ItemCount() : 0;
}

QString QueryResultPrintList::Cell(int row, int column) const
{
    return m_pane && m_pane->GetList() != nullptr ? m_pane->GetList()->GetItemText(row, column) : QString();
}
