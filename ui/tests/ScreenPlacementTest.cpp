// Windows the program places are kept on the screen: the rule on rectangles, and top-level
// windows placed by their client area or moved by their frame on the offscreen screen.
#include "ui/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ScreenPlacement, KeepsTheFrameWithinTheAvailableGeometry)
{
    // A screen right of a first one, with a bar of 30 pixels along its top.
    const QRect available(1280, 30, 1024, 738);
    struct Case {
        const char* what;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"inside", {1400, 100, 300, 200}, {1400, 100, 300, 200}},
        {"touching every edge", {1280, 30, 1024, 738}, {1280, 30, 1024, 738}},
        {"mostly below", {1400, 700, 300, 400}, {1400, 368, 300, 400}},
        {"past the right edge", {2200, 100, 300, 200}, {2004, 100, 300, 200}},
        {"past the left edge, on the other screen", {1000, 100, 300, 200}, {1280, 100, 300, 200}},
        {"under the top bar", {1400, 0, 300, 200}, {1400, 30, 300, 200}},
        {"past a corner", {2300, 760, 300, 200}, {2004, 568, 300, 200}},
        {"wider than the screen", {1000, 100, 1500, 200}, {1280, 100, 1024, 200}},
        {"taller than the screen, below it", {1400, 900, 300, 900}, {1400, 30, 300, 738}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepFrameOnScreen(c.frame, available), c.expected) << c.what;
    EXPECT_EQ(KeepFrameOnScreen(QRect(5000, 5000, 10, 10), QRect()), QRect(5000, 5000, 10, 10))
        << "no screen: the frame stays";
}

// A window placed by its client area or moved by its frame past the screen's corner shows its
// whole frame on the screen, as close to the asked place as it fits.
TEST(ScreenPlacement, WindowsPlacedOrMovedOffTheScreenShowOnIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget placed(nullptr, Qt::Tool);
    PlaceWindowOnScreen(&placed, QRect(screen.right() - 50, screen.bottom() - 20, 300, 200));
    placed.show();
    EXPECT_TRUE(screen.contains(placed.frameGeometry()));
    EXPECT_EQ(placed.frameGeometry().bottomRight(), screen.bottomRight());
    EXPECT_EQ(placed.size(), QSize(300, 200));

    QWidget moved(nullptr, Qt::Tool);
    moved.resize(screen.width() + 100, 200);
    MoveWindowOnScreen(&moved, screen.bottomRight() - QPoint(10, 10));
    moved.show();
    EXPECT_TRUE(screen.contains(moved.frameGeometry()));
    EXPECT_EQ(moved.frameGeometry().width(), screen.width()) << "a frame wider than the screen is narrowed to it";
    EXPECT_EQ(moved.frameGeometry().bottom(), screen.bottom());
}

} // namespace
