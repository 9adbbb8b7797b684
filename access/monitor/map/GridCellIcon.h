#pragma once

// A grid cell that holds floor-map elements side by side: the first at (first x, y), each next one
// after its neighbour's extent and a gap. The cell is the elements' owner: it gives each slot its
// point while the grid marks the cell visible, and the grid's window to repaint. The grid sets the
// cell's rectangle and visible mark; no widgets here.

#include "access/monitor/map/MapElement.h"

#include <memory>
#include <vector>

class CGridCellIcon : public IMapOwner {
public:
    CGridCellIcon(int firstX, int y, int gap);
    ~CGridCellIcon() override;

    // Appends an element (its slot is its index) and takes it over.
    void AddElement(std::unique_ptr<CMapElement2> element);
    int Count() const { return int(m_elements.size()); }
    CMapElement2* Element(int slot) const { return m_elements[size_t(slot)].get(); }
    int XOffset(int slot) const { return m_xOffsets[size_t(slot)]; }

    // Set by the grid: the window elements appear in, the cell's place in it and whether that
    // place lies in the visible part of the grid.
    void SetGrid(IMapSurface* grid) { m_grid = grid; }
    void SetCellRect(const QRect& rect) { m_rect = rect; }
    const QRect& CellRect() const { return m_rect; }
    void SetVisibleMark(bool visible) { m_visible = visible; }
    bool VisibleMark() const { return m_visible; }

    IMapSurface* GetWnd() override { return m_grid; }
    bool GetCltPoint(int slot, QPoint& point) override;
    // The first element whose box (its extent at its slot point) holds a point of the grid's
    // window; none when the cell is not visible.
    CMapElement2* GetElementFromPoint(QPoint point);
    // Draws every element at its slot point into the cell rectangle; false without a grid or with
    // an empty rectangle.
    bool Draw(IMapPainter& painter, const QRect& rect);
    // One blink step of every element (repainting through the slots); true when any stepped.
    bool BlinkAll();

private:
    int m_firstX;
    int m_y;
    int m_gap;
    std::vector<int> m_xOffsets;
    std::vector<std::unique_ptr<CMapElement2>> m_elements;
    IMapSurface* m_grid = nullptr;
    QRect m_rect;
    bool m_visible = false;
};
