#pragma once

#include "core/HarbixApi.h"
#include "ui/MouseCaptureWatch.h"
#include "ui/grid/HeaderColumnsModel.h"

#include <QHeaderView>

// The header of the query-result list: columns can be hidden and shown; hidden columns keep
// width 0 at the end of the display order, and a drag or double click on their dividers acts on
// the nearest visible column before them. Columns are sized live; a sizing that loses the mouse
// to another window puts the column back to the width it had.
class HARBIX_API CExHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CExHeaderCtrl(QWidget* parent = nullptr);

    HeaderColumnsModel& Columns() { return m_columns; }
    // A column was inserted into or deleted from the list.
    void OnColumnInserted(int column, int width);
    void OnColumnDeleted(int column);

    void ShowColumn(int column, bool visible);
    int FindVisibleColumn(int column) const { return m_columns.FindVisibleColumn(column); }
    int GetVisibleCount() const { return m_columns.GetVisibleCount(); }
    void SortHiddenToEnd();
    // Asks for SortHiddenToEnd once the current event is done (after a column was dragged).
    void PostReorder();

    // The column whose divider lies under x (viewport coordinates), or -1; `zeroWidth` tells a
    // zero-width item's divider.
    int DividerAt(int x, bool& zeroWidth) const;

signals:
    // A double click on a divider, for the visible column it belongs to (a double click elsewhere
    // is two clicks).
    void DividerDoubleClicked(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyOrder();
    void ReadState();
    void OnCaptureLost();

    HeaderColumnsModel m_columns;
    MouseCaptureWatch m_capture;
    bool m_applying = false;
};
