// Where the camera pop-ups of the monitors open and where they are remembered.
#include "access/monitor/live/MonitorEngine.h"
#include "access/monitor/live/PopupPlaces.h"
#include "access/monitor/video/VideoWindows.h"
#include "ui/UiServices.h"

#include <QWidget>
#include <gtest/gtest.h>

// Without a usable key, pop-up k starts at x 150 + 250k and y 300 + 50k, 408 by 320; k = 3 gives
// 900, 450. A stored place is returned as it stands, even with negative coordinates: no fitting to
// the screen happens in this step.
TEST(PopupPlaces, PopupsStartInTheCascadeUnlessTheContainerHoldsAUsableRectangle)
{
    const QString container = QStringLiteral("MonPopWnd1");
    struct Case {
        bool hasContainer;
        const char* stored; // nullptr: no key
        int k;
        QRect expected;
    };
    // The last three rows hold unusable texts: too few numbers, an empty rectangle, and one whose
    // right and bottom lie before its left and top. Each falls back to the cascade.
    const Case cases[] = {
        {false, nullptr, 0, QRect(150, 300, 408, 320)},
        {false, nullptr, 3, QRect(900, 450, 408, 320)},
        {false, "10:20:418:340", 1, QRect(400, 350, 408, 320)}, // another container's key is not read
        {true, "10:20:418:340", 1, QRect(10, 20, 408, 320)},
        {true, "-300:-20:100:280", 2, QRect(-300, -20, 400, 300)},
        {true, nullptr, 2, QRect(650, 400, 408, 320)},
        {true, "12:5", 0, QRect(150, 300, 408, 320)},
        {true, "5:5:5:5", 0, QRect(150, 300, 408, 320)},
        {true, "50:50:10:10", 0, QRect(150, 300, 408, 320)},
    };
    for (const Case& c : cases) {
        CMemoryProfile profile;
        profile.FindContainer(c.hasContainer ? container : QStringLiteral("Other"), 1);
        if (c.stored)
            profile.SetProperty(QStringLiteral("PopWndPos%1").arg(c.k), QString::fromLatin1(c.stored));
        EXPECT_EQ(PopupStartRect(&profile, container, c.k), c.expected) << c.hasContainer << " " << (c.stored ? c.stored : "-");
    }

    // Stored back only into a container that exists.
    CMemoryProfile profile;
    StorePopupRects(&profile, container, {{0, QRect(10, 20, 408, 320)}});
    EXPECT_FALSE(profile.HasContainer(container));
    profile.FindContainer(container, 1);
    StorePopupRects(&profile, container, {{0, QRect(10, 20, 408, 320)}, {3, QRect(-5, 0, 100, 50)}});
    // Right is left plus width, 10 + 408 = 418, not QRect::right(), which would be 417.
    // PopupStartRect reads it the same way, so the size survives a round trip.
    EXPECT_EQ(profile.Container(container).value(QStringLiteral("PopWndPos0")), QStringLiteral("10:20:418:340"));
    EXPECT_EQ(profile.Container(container).value(QStringLiteral("PopWndPos3")), QStringLiteral("-5:0:95:50"));
    // Pop-ups 1 and 2 were not passed, so no keys are written for them.
    EXPECT_EQ(profile.Container(container).size(), 2);
}

TEST(PopupPlaces, AMonitorRemembersWhereItsPopupsWereInItsOwnContainer)
{
    CMemoryProfile profile;
    SetUiProfile(&profile);
    profile.FindContainer(QStringLiteral("MonPopWnd1"), 1);
    // Found last, so the property below lands here and MonPopWnd1 stays empty for the final check.
    profile.FindContainer(QStringLiteral("MonPopWnd"), 1);
    profile.SetProperty(QStringLiteral("PopWndPos0"), QStringLiteral("30:40:438:360"));
    QWidget owner;
    {
        MonitorEngine engine(MonitorVariant::Video, &owner);
        // Camera 5 takes pop-up 0, and the place follows the pop-up's index, not the camera's
        // number.
        engine.ShowCamera(5, QString());
        ASSERT_NE(engine.Popup(0), nullptr);
        EXPECT_EQ(engine.Popup(0)->geometry(), QRect(30, 40, 408, 320));
        engine.Popup(0)->setGeometry(60, 70, 400, 300);
        engine.Popup(0)->close();
    }
    EXPECT_EQ(profile.Container(QStringLiteral("MonPopWnd")).value(QStringLiteral("PopWndPos0")),
              QStringLiteral("60:70:460:370"));
    EXPECT_TRUE(profile.Container(QStringLiteral("MonPopWnd1")).isEmpty()) << "the map and list monitors' container";
    SetUiProfile(nullptr);
}
