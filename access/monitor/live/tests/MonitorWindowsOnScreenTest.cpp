// The windows the monitors place open on the screen: a camera pop-up from a place stored on a
// larger screen, and the recent-access window shown at a cursor near the screen's corner.
#include "access/monitor/live/MapMonitorPane.h"
#include "access/monitor/live/MonitorEngine.h"
#include "access/monitor/video/VideoWindows.h"
#include "ui/UiServices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

// The stored rectangle is 408 by 320, written as left:top:right:bottom, and begins 200 pixels
// right of the screen's last column, so no part of it would show. The engine must move it back in
// without shrinking it.
TEST(MonitorWindowsOnScreen, ACameraPopupFromAPlaceOffTheScreenOpensOnIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CMemoryProfile profile;
    SetUiProfile(&profile);
    // SetProperty names no container, so this call has to come first: it picks MonPopWnd, the one
    // a Video engine reads.
    profile.FindContainer(QStringLiteral("MonPopWnd"), 1);
    // Stored on a screen larger than this one.
    profile.SetProperty(QStringLiteral("PopWndPos0"), QStringLiteral("%1:%2:%3:%4")
                                                          .arg(screen.right() + 200)
                                                          .arg(screen.bottom() - 100)
                                                          .arg(screen.right() + 608)
                                                          .arg(screen.bottom() + 220));
    QWidget owner;
    {
        MonitorEngine engine(MonitorVariant::Video, &owner);
        // Only pop-up 0 has a stored place. The others start in the cascade, where pop-up 3 spans
        // 900 to 1308 across and would also stick out of a narrow screen.
        for (int camera = 0; camera < 4; ++camera) {
            engine.ShowCamera(camera, QString());
            ASSERT_NE(engine.Popup(camera), nullptr);
            EXPECT_TRUE(screen.contains(engine.Popup(camera)->frameGeometry())) << "pop-up " << camera;
        }
        EXPECT_EQ(engine.Popup(0)->size(), QSize(408, 320));
        // Flush with the corner means the window moved no further than it had to.
        EXPECT_EQ(engine.Popup(0)->frameGeometry().bottomRight(), screen.bottomRight());
        for (int camera = 0; camera < 4; ++camera)
            engine.Popup(camera)->close();
    }
    SetUiProfile(nullptr);
}

TEST(MonitorWindowsOnScreen, RecentAccessAtACursorNearTheCornerOpensOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CMemoryProfile profile;
    SetUiProfile(&profile);
    {
        CAcDockMonitorPane pane;
        pane.SetCommandTarget({1, 0});
        // The cursor is 5 pixels inside the corner, so a window opened down and to the right of it
        // would run off both edges.
        pane.ShowRecentAccess(screen.bottomRight() - QPoint(5, 5));
        CRecentAccess& window = pane.RecentAccess();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(screen.contains(window.frameGeometry()));
        EXPECT_EQ(window.frameGeometry().bottomRight(), screen.bottomRight()) << "as near the cursor as it fits";
    }
    SetUiProfile(nullptr);
}
