#pragma once

// The result list of the real-time record queries: a click on a row hands the row's snapshot
// name to the site's snapshot pane, which shows the picture or plays the recorder clip back.

#include "ui/grid/DockQueryResult.h"

class IAcSitePane;

class CAcDockQueryRTResult : public CDockQueryResult {
public:
    // Set by the site once its panes exist: the snapshot pane and the snapshot column.
    void SetSnapshotPane(IAcSitePane* pane, int column);
    // A click on a row of the list (-1: no row).
    void OnRowClicked(int row);

private:
    IAcSitePane* m_snapshot = nullptr;
    int m_column = -1;
    bool m_connected = false;
};
