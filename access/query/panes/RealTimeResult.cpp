#include "access/query/panes/RealTimeResult.h"

#include "access/shell/AcSitePane.h"
#include "access/shell/AcVideo.h"

void CAcDockQueryRTResult::SetSnapshotPane(IAcSitePane* pane, int column)
{
    m_snapshot = pane;
    m_column = column;
    if (!m_connected && GetList() != nullptr) {
        m_connected = true;
        QObject::connect(GetList(), &QAbstractItemView::pressed, this,
                         [this](const QModelIndex& index) { OnRowClicked(index.isValid() ? index.row() : -1); });
    }
}

void CAcDockQueryRTResult::OnRowClicked(int row)
{
    if (row < 0 || GetList() == nullptr)
        return;
    if (VideoSystemSetting() != 0)
        GetVideoManage()->Init();
    const QString name = GetList()->GetItemText(row, m_column);
    if (name.isEmpty() || m_snapshot == nullptr)
        return;
    m_snapshot->ShowSnapshot(name, true);
}
