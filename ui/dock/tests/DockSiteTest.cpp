// A workspace site with four panes on the offscreen platform: default docking, drags, floating
// windows and the layout kept across a restart of the site.
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestPaths.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kSiteId = (0xD000 << 16) + (0 << 8) + 8;

class FourPaneSite : public CDockSiteBase {
public:
    CDockPane panes[4];
    int loaded = -1;

protected:
    int OnCreate() override
    {
        const char* titles[] = {"Controllers", "Properties", "Report", "Help"};
        for (int i = 0; i < 4; ++i) {
            panes[i].Create(this, QString::fromLatin1(titles[i]), static_cast<unsigned>(i + 1), i == 0);
            auto* layout = new QVBoxLayout(&panes[i]);
            layout->setContentsMargins(0, 0, 0, 0);
            if (i == 0) {
                auto* list = new QListWidget;
                list->addItems({QStringLiteral("Controller 1 (front door)"), QStringLiteral("Controller 2 (garage)"),
                                QStringLiteral("Controller 3 (stores)")});
                layout->addWidget(list);
            } else {
                auto* text = new QTextEdit;
                text->setPlainText(QStringLiteral("%1 of the selected controller").arg(QLatin1String(titles[i])));
                layout->addWidget(text);
            }
        }
        loaded = LoadLayout();
        if (!loaded)
            DockDefault();
        return 1;
    }

    void DockDefault()
    {
        panes[0].DockToSite(this, nullptr, 0.3, 1, 1, 0);
        panes[1].DockToSite(this, panes[0].Area(), 0.7, 1, 0, 0);
        panes[2].DockToSite(this, panes[1].Area(), 0.35, 0, 0, 0);
        panes[2].DockPane(&panes[3], 1, 1);
        RelayoutArea();
    }
};

class DockSiteTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiProfile(&profile); }
    void TearDown() override
    {
        Close();
        SetUiProfile(nullptr);
    }

    FourPaneSite* Open()
    {
        host = std::make_unique<QWidget>();
        host->setGeometry(100, 80, 800, 500);
        host->show();
        site = new FourPaneSite;
        site->Create(host.get(), kSiteId);
        site->setGeometry(0, 0, 800, 500);
        QApplication::processEvents();
        return site;
    }

    void Close()
    {
        if (!site)
            return;
        site->DestroySite();
        delete site;
        site = nullptr;
        host.reset();
        QApplication::processEvents();
    }

    // Drags with the docking API: press at a point of the window, move past the dead zone, then
    // to the target, release.
    static void Drag(CDockTrack* from, QPoint local, QPoint targetGlobal)
    {
        from->TrackPress(local);
        CDockTrack* tracker = from;
        if (!from->IsTracking())
            for (QWidget* w : QApplication::allWidgets())
                if (auto* t = dynamic_cast<CDockTrack*>(w); t && t->IsTracking())
                    tracker = t;
        ASSERT_TRUE(tracker->IsTracking());
        const QPoint start = from->mapToGlobal(local);
        tracker->TrackMove(tracker->mapFromGlobal(start + QPoint(6, 6)));
        tracker->TrackMove(tracker->mapFromGlobal(targetGlobal));
        tracker->TrackRelease();
        QApplication::processEvents();
    }

    static QRect Geometry(const CDockPane& p) { return p.isHidden() ? QRect() : p.geometry(); }

    CMemoryProfile profile;
    std::unique_ptr<QWidget> host;
    FourPaneSite* site = nullptr;
};

TEST_F(DockSiteTest, DocksFourPanesByDefault)
{
    FourPaneSite* s = Open();
    EXPECT_EQ(s->loaded, 0);
    EXPECT_EQ(s->VisibleCount(), 3);
    EXPECT_EQ(s->panes[0].geometry(), QRect(0, 0, 240, 500));
    EXPECT_EQ(s->panes[1].geometry(), QRect(244, 0, 556, 325));
    EXPECT_TRUE(s->panes[2].isHidden()) << "the report is a tab behind help";
    EXPECT_EQ(s->panes[3].geometry(), QRect(244, 329, 556, 171));
    EXPECT_EQ(s->panes[3].Group().size(), 2);
    EXPECT_EQ(s->panes[2].Owner(), &s->panes[3]);
    EXPECT_TRUE(s->panes[3].HasTitle());
    EXPECT_EQ(s->panes[3].ClientRect().bottom(), 171 - 2 - 24 - 1) << "the tab strip takes 24 pixels";
}

TEST_F(DockSiteTest, CaptionDragDocksElsewhereAndTheLayoutSurvivesARestart)
{
    FourPaneSite* s = Open();
    // Controllers onto the bottom edge of Properties: stacked below it.
    const QRect target = s->panes[1].geometry();
    const QPoint drop = s->mapToGlobal(QPoint(target.center().x(), target.bottom() - 3));
    Drag(&s->panes[0], QPoint(40, 8), drop);

    ASSERT_TRUE(s->panes[0].Site() == s);
    EXPECT_EQ(s->panes[0].geometry().left(), s->panes[1].geometry().left());
    EXPECT_GT(s->panes[0].geometry().top(), s->panes[1].geometry().bottom());
    EXPECT_EQ(s->panes[1].geometry().width(), 800) << "the column it left closes up";

    QRect before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = Geometry(s->panes[i]);
    Close();
    const QString saved = profile.Container(QStringLiteral("Layout_Site_D0000008")).value(QStringLiteral("Layout0"));
    EXPECT_TRUE(saved.startsWith(QStringLiteral("D("))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("[:0H]")));

    s = Open();
    EXPECT_EQ(s->loaded, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Geometry(s->panes[i]), before[i]) << "pane " << i + 1;
    EXPECT_EQ(s->panes[2].Owner(), &s->panes[3]);
}

TEST_F(DockSiteTest, MalformedStoredLayoutIsIgnoredWhole)
{
    const char* layouts[] = {
        "D([:0H][:1DA:7DI]V0.50000000000000000)",    // pane 7 does not exist
        "D([:1DA][:2DA]V0.50000000000000000)",        // no reserve area
        "D([:0H][:1DA]V0.5)",                         // broken ratio
    };
    for (const char* text : layouts) {
        profile.FindContainer(QStringLiteral("Layout_Site_D0000008"), 1);
        profile.SetProperty(QStringLiteral("GroupCount"), 1);
        profile.SetProperty(QStringLiteral("Layout0"), QString::fromLatin1(text));
        FourPaneSite* s = Open();
        EXPECT_EQ(s->loaded, 0) << text;
        EXPECT_EQ(s->panes[0].geometry(), QRect(0, 0, 240, 500)) << text;
        delete site;    // no save: the next case starts from the same stored text
        site = nullptr;
        host.reset();
    }
}

TEST_F(DockSiteTest, TabDragMovesOnePaneAndCaptionDropJoinsAGroup)
{
    FourPaneSite* s = Open();
    // Drag the Report tab (behind Help) to the left edge of Controllers.
    const QRect help = s->panes[3].geometry();
    const QPoint tab(10, help.height() - 10);
    EXPECT_EQ(s->panes[3].NcHitTest(tab), 100);
    const QRect list = s->panes[0].geometry();
    Drag(&s->panes[3], tab, s->mapToGlobal(QPoint(list.left() + 4, list.center().y())));
    EXPECT_EQ(s->panes[2].Owner(), nullptr);
    EXPECT_EQ(s->panes[3].Group().size(), 1) << "Help stays where it was";
    EXPECT_EQ(s->panes[2].geometry().left(), 0);
    EXPECT_EQ(s->VisibleCount(), 4);

    // Drop Properties on the caption of Controllers: they become one tab group.
    const QPoint caption = s->panes[0].mapToGlobal(QPoint(30, 8));
    Drag(&s->panes[1], QPoint(40, 8), caption);
    EXPECT_EQ(s->panes[1].Group().size(), 2);
    EXPECT_FALSE(s->panes[1].isHidden()) << "the dropped pane is the shown tab";
    EXPECT_TRUE(s->panes[0].isHidden());
    EXPECT_EQ(CDockPane::ActivePaneOf(), &s->panes[1]);
    EXPECT_TRUE(s->panes[1].IsHighlighted());
}

// The same tab drag through the window: the press on the Report tab shows Report in place of Help,
// and the moves and the release still reach the drag.
TEST_F(DockSiteTest, TabDragThroughTheWindowMovesTheTabBehind)
{
    FourPaneSite* s = Open();
    QWindow* window = host->windowHandle();
    const auto at = [this](const QWidget& w, QPoint p) { return host->mapFromGlobal(w.mapToGlobal(p)); };
    const QPoint tab(10, s->panes[3].height() - 10);
    ASSERT_EQ(s->panes[3].NcHitTest(tab), 100);
    const QRect list = s->panes[0].geometry();
    const QPoint target = host->mapFromGlobal(s->mapToGlobal(QPoint(list.left() + 4, list.center().y())));

    QTest::mousePress(window, Qt::LeftButton, {}, at(s->panes[3], tab));
    QTest::mouseMove(window, at(s->panes[3], tab + QPoint(6, 6)));
    QTest::mouseMove(window, target);
    EXPECT_TRUE(s->panes[2].IsTracking());
    QTest::mouseRelease(window, Qt::LeftButton, {}, target);
    QApplication::processEvents();
    EXPECT_FALSE(s->panes[2].IsTracking());
    EXPECT_EQ(s->panes[2].Owner(), nullptr);
    EXPECT_EQ(s->panes[2].geometry().left(), 0);
    EXPECT_EQ(s->VisibleCount(), 4);
}

TEST_F(DockSiteTest, DropsOntoItselfChangeNothing)
{
    FourPaneSite* s = Open();
    const QRect before = s->panes[1].geometry();
    Drag(&s->panes[1], QPoint(40, 8), s->panes[1].mapToGlobal(QPoint(60, 9)));          // own caption
    Drag(&s->panes[1], QPoint(40, 8), s->panes[1].mapToGlobal(QPoint(3, 100)));         // own edge zone
    EXPECT_EQ(s->panes[1].geometry(), before);
    EXPECT_EQ(s->panes[1].Site(), s);

    // A move of four pixels shows no preview yet.
    s->panes[1].TrackPress(QPoint(40, 8));
    s->panes[1].TrackMove(QPoint(44, 8));
    EXPECT_TRUE(s->panes[1].DragRect().IsEmpty());
    s->panes[1].TrackMove(QPoint(45, 8));
    EXPECT_FALSE(s->panes[1].DragRect().IsEmpty());
    s->panes[1].CancelTracking();
}

// A box or a popup opening in the middle of a drag ends it without docking: the mouse coming
// back with no button held moves no preview, and a click that starts no drag, carried over
// another pane and released, docks nothing. Every step goes through the window system's path.
TEST_F(DockSiteTest, AWindowOpeningMidDragEndsItWithoutDocking)
{
    struct Case {
        const char* what;
        std::function<void(QWidget* owner)> interrupt;
    };
    const Case cases[] = {
        {"message box",
         [](QWidget*) {
             testsupport::ModalAnswer ok("the message box", testsupport::IsWindowOf<CExMessageBox>, [](QWidget* box) {
                 static_cast<QDialog*>(box)->accept();
                 return true;
             });
             ExMessageBox(QStringLiteral("Controller 2 does not answer."), MB_OK | MB_ICONERROR);
         }},
        {"popup menu",
         [](QWidget* owner) {
             QMenu menu(owner);
             menu.addAction(QStringLiteral("Refresh"));
             menu.popup(owner->mapToGlobal(QPoint(300, 200)));
             QApplication::processEvents();
             ASSERT_EQ(QApplication::activePopupWidget(), &menu);
             menu.close();
         }},
    };
    const auto previewShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QRubberBand*>(w) && w->isVisible())
                return true;
        return false;
    };
    for (const Case& c : cases) {
        FourPaneSite* s = Open();
        host->activateWindow();
        QApplication::processEvents();
        QWindow* window = host->windowHandle();
        const auto at = [this](const QWidget& w, QPoint p) { return host->mapFromGlobal(w.mapToGlobal(p)); };
        CDockPane& help = s->panes[3];
        QRect before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = Geometry(s->panes[i]);
        const QPoint target = at(s->panes[0], s->panes[0].rect().center());

        QTest::mousePress(window, Qt::LeftButton, {}, at(help, QPoint(40, 8)));
        QTest::mouseMove(window, at(help, QPoint(46, 14)));
        QTest::mouseMove(window, target);
        ASSERT_TRUE(help.IsTracking()) << c.what;
        const DockRect preview = help.DragRect();
        ASSERT_FALSE(preview.IsEmpty()) << c.what;

        c.interrupt(host.get());
        EXPECT_FALSE(help.IsTracking()) << c.what;
        EXPECT_FALSE(previewShown()) << c.what;
        QTest::mouseRelease(window, Qt::LeftButton, {}, target);

        QTest::mouseMove(window, at(help, QPoint(80, 10)));
        EXPECT_EQ(help.DragRect(), preview) << c.what;
        EXPECT_FALSE(previewShown()) << c.what;

        const QPoint besideTabs(help.width() - 20, help.height() - 10);
        ASSERT_EQ(help.NcHitTest(besideTabs), 102) << c.what;
        QTest::mousePress(window, Qt::LeftButton, {}, at(help, besideTabs));
        QTest::mouseMove(window, target);
        QTest::mouseRelease(window, Qt::LeftButton, {}, target);
        QApplication::processEvents();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Geometry(s->panes[i]), before[i]) << c.what << ", pane " << i + 1;
        delete site;    // no save: the next case starts from the default layout
        site = nullptr;
        host.reset();
    }
}

TEST_F(DockSiteTest, AMoveWithTheButtonNoLongerHeldEndsTheDrag)
{
    FourPaneSite* s = Open();
    CDockPane& pane = s->panes[1];
    pane.TrackPress(QPoint(40, 8));
    pane.TrackMove(QPoint(46, 14));
    ASSERT_TRUE(pane.IsTracking());
    const DockRect preview = pane.DragRect();
    // The release went where the pane could not see it: the next it hears is a move with no
    // button held, as the window system hands a pane that follows the mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 120), pane.mapToGlobal(QPointF(80, 120)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&pane, &move);
    EXPECT_FALSE(pane.IsTracking());
    EXPECT_EQ(pane.DragRect(), preview);
}

TEST_F(DockSiteTest, FloatingWindowIsSavedClosedAndDockedBack)
{
    FourPaneSite* s = Open();
    // Into the middle of nowhere: Properties floats.
    Drag(&s->panes[1], QPoint(40, 8), s->panes[1].mapToGlobal(QPoint(200, 150)));
    ASSERT_EQ(s->FloatSites().size(), 1);
    CDockSiteFloat* f = s->FloatSites().first();
    EXPECT_EQ(s->panes[1].Site(), f);
    EXPECT_FALSE(s->panes[1].HasTitle()) << "the floating window's caption shows the title";
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Properties"));
    f->setGeometry(100, 120, 300, 200);

    Close();
    const auto c = profile.Container(QStringLiteral("Layout_Site_D0000008"));
    EXPECT_EQ(c.value(QStringLiteral("GroupCount")), QStringLiteral("2"));
    EXPECT_EQ(c.value(QStringLiteral("Position1")), QStringLiteral("100:120:300:200"));
    EXPECT_EQ(c.value(QStringLiteral("Layout1")), QStringLiteral("D[:2DA]"));

    s = Open();
    ASSERT_EQ(s->FloatSites().size(), 1);
    f = s->FloatSites().first();
    EXPECT_EQ(f->geometry(), QRect(100, 120, 300, 200));
    EXPECT_FALSE(s->panes[1].isHidden());

    // Closing the window hides its pane; it is stored with head 'H' and comes back from the view menu.
    f->OnClose();
    EXPECT_TRUE(f->isHidden());
    EXPECT_FALSE(s->panes[1].IsDisplay());
    EXPECT_EQ(s->HiddenFloatSites().size(), 1);
    s->SaveLayout();
    EXPECT_EQ(profile.Container(QStringLiteral("Layout_Site_D0000008")).value(QStringLiteral("Layout1")),
              QStringLiteral("H[:2HA]"));
    std::unique_ptr<QMenu> menu(s->CreateViewMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().size(), 4);
    QAction* properties = menu->actions()[1];
    EXPECT_FALSE(properties->isChecked());
    properties->trigger();
    EXPECT_FALSE(f->isHidden());
    EXPECT_TRUE(s->panes[1].IsDisplay());

    // Drag the floating window by its caption onto the right edge of the site: docked, window gone.
    const QRect list = s->panes[0].geometry();
    f->TrackPress(QPoint(40, 8));
    f->TrackMove(QPoint(46, 8));
    f->TrackMove(f->mapFromGlobal(s->mapToGlobal(QPoint(795, 250))));
    f->TrackRelease();
    QApplication::processEvents();
    EXPECT_TRUE(s->FloatSites().isEmpty());
    EXPECT_EQ(s->panes[1].Site(), s);
    EXPECT_EQ(s->panes[1].geometry().right(), 799);
    EXPECT_EQ(s->panes[0].geometry().left(), list.left());
}

TEST_F(DockSiteTest, HidingAGroupLetsItsNeighbourFillTheSpace)
{
    FourPaneSite* s = Open();
    s->panes[3].HidePane(1);
    EXPECT_FALSE(s->panes[2].isHidden()) << "the report becomes the shown tab";
    EXPECT_EQ(s->panes[2].Group().size(), 2);
    s->panes[2].HidePane(1);
    EXPECT_TRUE(s->panes[2].isHidden());
    EXPECT_EQ(s->panes[1].geometry().height(), 500) << "the other side of the split fills the space";
    EXPECT_EQ(s->VisibleCount(), 2);

    int enabled = 0, checked = 1;
    s->OnUpdateShowPane(0xDF00 + 4, enabled, checked);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(checked, 0);
    s->OnShowPane(0xDF00 + 4);
    EXPECT_FALSE(s->panes[3].isHidden()) << "showing any member brings the leaf back with it shown";
    EXPECT_EQ(s->panes[3].geometry().top(), 329);
    s->SaveLayout();
    EXPECT_TRUE(profile.Container(QStringLiteral("Layout_Site_D0000008"))
                    .value(QStringLiteral("Layout0"))
                    .contains(QStringLiteral("[:3HI:4DA]")));
}

TEST_F(DockSiteTest, SliderDragWithTheMouse)
{
    FourPaneSite* s = Open();
    CDockSlider* slider = nullptr;
    for (QObject* child : s->children())
        if (auto* sl = dynamic_cast<CDockSlider*>(child); sl && !sl->isHidden() && sl->Area()->orientation)
            slider = sl;
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->geometry(), QRect(240, 0, 4, 500));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, 100));
    QTest::mouseMove(slider, QPoint(-38, 100));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(-38, 100));
    QApplication::processEvents();
    EXPECT_EQ(s->panes[0].geometry().width(), 200);
    EXPECT_DOUBLE_EQ(slider->Area()->ratio, 0.25);
}

TEST_F(DockSiteTest, RendersADockedSite)
{
    FourPaneSite* s = Open();
    s->panes[1].MakeActive();
    const QString dir = TestOutputDir();
    QDir().mkpath(dir);
    const QImage image = host->grab().toImage();
    ASSERT_TRUE(image.save(dir + QStringLiteral("/dock-site.png")));
    // The active pane's caption carries the highlight colour, the others the plain one.
    EXPECT_EQ(image.pixelColor(s->panes[1].geometry().left() + 150, 10), UiPaneTitleColor(1));
    EXPECT_EQ(image.pixelColor(s->panes[0].geometry().left() + 150, 10), UiPaneTitleColor(0));
}

} // namespace
