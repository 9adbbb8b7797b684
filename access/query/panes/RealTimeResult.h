#pragma once

// The result list of the real-time record queries: a click on a row hands the row's snapshot
// name to the site's snapshot pane, which shows the picture or plays the recorder clip back.

#include "ui/grid/DockQueryResult.h"

#include <QPoint>

class IAcSitePane;

class CAcDockQueryRTResult : public CDockQueryResult {
public:
    // Set by the site once its panes exist: the snapshot pane and the snapshot column.
    void SetSnapshotPane(IAcSitePane* pane, int column);
    // A click on a row of the list (-1: no row).
    void OnRowClicked(int row);

protected:
    // A left or right click on the list: pressed and released without a drag.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IAcSitePane* m_snapshot = nullptr;
    int m_column = -1;
    bool m_connected = false;
    // The press a release may make a click of.
    bool m_clickArmed = false;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    QPoint m_pressAt;
    int m_pressRow = -1;
};
