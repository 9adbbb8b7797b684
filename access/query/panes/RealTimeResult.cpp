/*
 * Turns mouse events on the list's viewport into row clicks. A press stores its button, place and
 * row; a long enough move with a button held, or a double click, disarms it; a release of the same
 * button passes the stored row to OnRowClicked, which reads the name column and calls the snapshot
 * pane. SetSnapshotPane has to find the list in place, since it installs the filter that
 * everything else here depends on.
 */
#include "access/query/panes/RealTimeResult.h"

#include "access/shell/AcSitePane.h"
#include "access/shell/AcVideo.h"
#include "ui/MouseButtons.h"

#include <QApplication>
#include <QMouseEvent>

void CAcDockQueryRTResult::SetSnapshotPane(IAcSitePane* pane, int column)
{
    m_snapshot = pane;
    m_column = column;
    // A later call only replaces the pane and the column; the filter goes in at the first call
    // that finds a list.
    if (!m_connected && GetList() != nullptr) {
        m_connected = true;
        GetList()->viewport()->installEventFilter(this);
    }
}

bool CAcDockQueryRTResult::eventFilter(QObject* watched, QEvent* event)
{
    if (GetList() == nullptr || watched != GetList()->viewport())
        return CDockQueryResult::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_clickArmed = IsControlButton(mouse->button());
        m_pressButton = mouse->button();
        m_pressAt = mouse->position().toPoint();
        const QModelIndex index = GetList()->indexAt(m_pressAt);
        // The row is fixed at the press, so a release a few pixels off, over the next row, still
        // counts for the pressed one.
        m_pressRow = index.isValid() ? index.row() : -1;
        break;
    }
    case QEvent::MouseButtonDblClick:
        m_clickArmed = false;  // the second press of a double click is no click
        break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() != Qt::NoButton &&
            (mouse->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
            m_clickArmed = false;  // a drag
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_clickArmed && static_cast<QMouseEvent*>(event)->button() == m_pressButton) {
            m_clickArmed = false;
            OnRowClicked(m_pressRow);
        }
        break;
    default:
        break;
    }
    return CDockQueryResult::eventFilter(watched, event);
}

void CAcDockQueryRTResult::OnRowClicked(int row)
{
    if (row < 0 || GetList() == nullptr)
        return;
    // Comes before the name check, so a row without a snapshot also reaches Init.
    if (VideoSystemSetting() != 0)
        GetVideoManage()->Init();
    const QString name = GetList()->GetItemText(row, m_column);
    if (name.isEmpty() || m_snapshot == nullptr)
        return;
    m_snapshot->ShowSnapshot(name, true);
}
