#pragma once

// A grid whose cells carry floor-map elements side by side (CGridCellIcon). Row 0 of the grid is
// its header and column 0 its fixed column of row names; both stay in place while the rest
// scrolls. The grid draws each icon cell through the cell's own drawing, and after every scroll,
// resize and layout change marks which cells lie in its visible area, so that elements of hidden
// cells are neither drawn, hit nor repainted by their blinking.

#include "access/monitor/map/GridCellIcon.h"

#include <QTableView>
#include <memory>
#include <vector>

class CIconGridModel;

class CGridCtrl : public QTableView, public IMapSurface {
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width = 0;
    };

    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // Column 0 is the fixed column of row names; the others hold icon cells.
    void SetColumns(const std::vector<Column>& columns);
    int ColumnCount() const;
    QString ColumnTitle(int column) const;
    // Grid rows below the header, from 1.
    int RowCount() const;
    // A new row at the end with its name in the fixed column; its number.
    int InsertRow(const QString& name);
    QString RowName(int row) const;
    void SetRowHeight(int row, int height);
    int RowHeight(int row) const;
    // Back to the header row alone.
    void DeleteAllRows();
    // Puts a cell into a row's column (1 and up) and gives it this grid; false for no such place.
    bool SetCell(int row, int column, std::unique_ptr<CGridCellIcon> cell);
    CGridCellIcon* Cell(int row, int column) const;

    // The cell under a screen point with its row and column; none over the header, the fixed
    // column or the grid's empty area.
    CGridCellIcon* GetCellFromScreenPt(QPoint screen, int* row, int* column) const;
    // Recomputes every cell's rectangle and visible mark from the current scroll position.
    void AdjustAllCellVisbleMark();
    // One blink step of every element of every cell.
    void BlinkAll();

    void Invalidate(const QRect& area) override;
    QSize TextSize(const QString& text) const override;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CIconGridModel* m_model;
};
