/*
 * Checks where a cell puts its elements and which of them a point hits, without opening a window.
 * A fake surface collects the areas to repaint and a counting painter the places of the pictures.
 * Doors are added slot by slot, and the cell's visible mark then decides whether it gives points
 * and asks for repaints.
 */
#include "access/monitor/map/GridCellIcon.h"

#include <gtest/gtest.h>

namespace {

struct FakeGrid : IMapSurface {
    std::vector<QRect> invalidated;
    void Invalidate(const QRect& area) override { invalidated.push_back(area); }
    QSize TextSize(const QString& text) const override { return QSize(int(text.size()) * 6, 13); }
};

struct CountingPainter : IMapPainter {
    std::vector<QPoint> at;
    void DrawPicture(const QRect&, const QPoint& point) override { at.push_back(point); }
    void DrawLabel(const QPoint&, const QString&) override {}
    QSize TextSize(const QString&) const override { return {}; }
};

// Takes the cell's present count as the slot, so each door must be added before the next one is
// made.
std::unique_ptr<CElemDoor> Door(CGridCellIcon& cell, int door)
{
    return std::make_unique<CElemDoor>(&cell, 0, 1, door, cell.Count(), QStringLiteral("Door"), door, door, -1,
                                       QString(), QString());
}

} // namespace

TEST(GridCellIcon, DoorsSitSideBySideAtTheirSlots)
{
    FakeGrid grid;
    CGridCellIcon cell(3, 3, 7);
    cell.SetGrid(&grid);
    cell.AddElement(Door(cell, 0));
    cell.AddElement(Door(cell, 1));
    EXPECT_EQ(cell.XOffset(0), 3);
    EXPECT_EQ(cell.XOffset(1), 66);

    CountingPainter painter;
    cell.SetVisibleMark(true);
    // With the cell at x 100 the second door starts at 100 + 66 = 166, so x 170 hits it and x 160
    // does not. The first door draws five pictures, which makes index 5 the second door's first.
    ASSERT_TRUE(cell.Draw(painter, QRect(100, 40, 140, 50)));
    // The second door's body: its box at (166, 43), the body 12 to the right.
    EXPECT_EQ(painter.at[5], QPoint(166 + 12, 43));
    EXPECT_EQ(cell.GetElementFromPoint(QPoint(170, 60)), cell.Element(1));
    EXPECT_EQ(cell.GetElementFromPoint(QPoint(160, 60)), nullptr);  // the gap
    EXPECT_FALSE(cell.Draw(painter, QRect(100, 40, 0, 50)));
}

TEST(GridCellIcon, ACellScrolledOutGivesNoPointsAndBlinksUnseen)
{
    FakeGrid grid;
    CGridCellIcon cell(3, 3, 7);
    cell.SetGrid(&grid);
    cell.AddElement(Door(cell, 0));
    cell.SetCellRect(QRect(0, 0, 140, 50));
    cell.Element(0)->SetState(5, true);
    QPoint point;
    EXPECT_FALSE(cell.GetCltPoint(0, point));
    EXPECT_TRUE(cell.BlinkAll());
    // The blink reports a change, but a hidden cell has nothing to repaint.
    EXPECT_TRUE(grid.invalidated.empty());
    EXPECT_EQ(cell.GetElementFromPoint(QPoint(20, 20)), nullptr);

    cell.SetVisibleMark(true);
    ASSERT_TRUE(cell.GetCltPoint(0, point));
    EXPECT_EQ(point, QPoint(3, 3));
    EXPECT_TRUE(cell.BlinkAll());
    EXPECT_EQ(grid.invalidated.size(), 1u);
    EXPECT_EQ(cell.GetElementFromPoint(QPoint(20, 20)), cell.Element(0));
}
