// A workspace site with four panes on the offscreen platform: default docking, drags, floating
// windows and the layout kept across a restart of the site.
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseTakers.h"
#include "tests/support/TestPaths.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kSiteId = (0xD000 << 16) + (0 << 8) + 8;

// A pane whose content asks for a least width.
class LeastPane : public CDockPane {
public:
    int LeastWidth() const override { return least; }
    int least = 0;
};

class FourPaneSite : public CDockSiteBase {
public:
    LeastPane panes[4];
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

    // The operator drags a pane by its caption to a point of the screen and lets go there:
    // everything goes through the window. The floating window it made, or nullptr.
    CDockSiteFloat* FloatOut(CDockPane& pane, QPoint dropScreen)
    {
        QWindow* window = host->windowHandle();
        const QPoint press = host->mapFromGlobal(pane.mapToGlobal(QPoint(40, 8)));
        const QPoint drop = host->mapFromGlobal(dropScreen);
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        QTest::mouseMove(window, press + QPoint(6, 6));
        QTest::mouseMove(window, drop);
        lastPreview = pane.DragRect();
        QTest::mouseRelease(window, Qt::LeftButton, {}, drop);
        QApplication::processEvents();
        return site->FloatSites().isEmpty() ? nullptr : site->FloatSites().last();
    }

    // The operator drags a floating window by its caption to a point of the screen.
    static void DragFloat(CDockSiteFloat& f, QPoint dropScreen)
    {
        QWindow* window = f.windowHandle();
        const QPoint press(60, 10);
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        QTest::mouseMove(window, press + QPoint(6, 6));
        QTest::mouseMove(window, f.mapFromGlobal(dropScreen));
        QTest::mouseRelease(window, Qt::LeftButton, {}, f.mapFromGlobal(dropScreen));
        QApplication::processEvents();
    }

    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QRect ToRect(const DockRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

    DockRect lastPreview;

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

// Escape is no end of a drag: only the release, a lost mouse or a cancel ends it. The key goes
// to the tracker, which takes the focus when the drag starts.
TEST_F(DockSiteTest, EscapeLeavesADragRunning)
{
    FourPaneSite* s = Open();
    host->activateWindow();
    QApplication::processEvents();
    QWindow* window = host->windowHandle();
    const auto at = [this](const QWidget& w, QPoint p) { return host->mapFromGlobal(w.mapToGlobal(p)); };

    CDockSlider* slider = nullptr;
    for (QObject* child : s->children())
        if (auto* sl = dynamic_cast<CDockSlider*>(child); sl && !sl->isHidden() && sl->Area()->orientation)
            slider = sl;
    ASSERT_NE(slider, nullptr);
    QTest::mousePress(window, Qt::LeftButton, {}, at(*slider, QPoint(2, 100)));
    QTest::mouseMove(window, at(*slider, QPoint(-38, 100)));
    ASSERT_TRUE(slider->IsTracking());
    ASSERT_TRUE(slider->hasFocus());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(slider->IsTracking());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(*slider, QPoint(-38, 100)));
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(slider->Area()->ratio, 0.25);

    // A pane dragged by its caption onto another pane's caption joins its group all the same.
    CDockPane& help = s->panes[3];
    CDockPane& controllers = s->panes[0];
    const QPoint target = at(controllers, QPoint(40, 8));
    QTest::mousePress(window, Qt::LeftButton, {}, at(help, QPoint(40, 8)));
    QTest::mouseMove(window, at(help, QPoint(46, 14)));
    QTest::mouseMove(window, target);
    ASSERT_TRUE(help.IsTracking());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(help.IsTracking());
    QTest::mouseRelease(window, Qt::LeftButton, {}, target);
    QApplication::processEvents();
    EXPECT_FALSE(help.IsTracking());
    EXPECT_TRUE(controllers.Holder()->Group().contains(&help));
}

// A group widened across takes the room from its neighbour in the nearest split side by side,
// up to its share of that split and as far as the neighbour keeps its panes' least widths, and
// is never narrowed.
TEST_F(DockSiteTest, AGroupWidensAcrossIntoItsNeighbourUpToItsShare)
{
    struct Case {
        const char* name;
        int pane;  // widened (3: the help group below the properties)
        int extra;
        double mostShare;
        bool changed;
        int leftWidth;  // the controllers' width afterwards (the right column takes the rest)
        int propertiesLeast = 0;  // the least width the properties ask for
    };
    const Case cases[] = {
        {"the first of a split", 0, 60, 0.5, true, 300},
        {"the second of a split", 1, 40, 0.9, true, 200},
        {"a group one above the other widens its column", 3, 40, 0.9, true, 200},
        {"up to its share", 0, 300, 0.5, true, 400},
        {"already as wide as its share", 1, 100, 0.6, false, 240},
        {"nothing to add", 0, 0, 0.5, false, 240},
        {"the neighbour keeps its least width", 0, 300, 0.9, true, 296, 500},
        {"a neighbour at its least width gives nothing", 0, 60, 0.9, false, 240, 556},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourPaneSite* s = Open();
        ASSERT_EQ(s->panes[0].geometry().width(), 240);
        s->panes[1].least = c.propertiesLeast;
        EXPECT_EQ(s->WidenGroupAcross(&s->panes[c.pane], c.extra, c.mostShare), c.changed);
        EXPECT_EQ(s->panes[0].geometry().width(), c.leftWidth);
        EXPECT_EQ(s->panes[1].geometry().left(), c.leftWidth + 4);
        EXPECT_EQ(s->panes[1].geometry().right(), 799);
        EXPECT_EQ(s->panes[3].geometry().width(), s->panes[1].geometry().width());
        Close();
        profile = CMemoryProfile(); // each case docks by default
    }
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

// A pane floated out near the screen's bottom opens on the screen, its preview too; a floating
// window dragged past the screen's corner stays on it; a stored place off the screen comes back.
TEST_F(DockSiteTest, AFloatedPaneStaysOnScreen)
{
    FourPaneSite* s = Open();
    const QRect screen = Screen();
    const QSize paneSize = s->panes[1].size();
    CDockSiteFloat* f = FloatOut(s->panes[1], QPoint(screen.left() + 300, screen.bottom() - 5));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(s->panes[1].Site(), f);
    EXPECT_TRUE(screen.contains(ToRect(lastPreview))) << "the preview shows where it lands";
    EXPECT_TRUE(screen.contains(f->frameGeometry()));
    EXPECT_EQ(f->frameGeometry().bottom(), screen.bottom()) << "as close to the drop as the screen allows";
    EXPECT_EQ(f->size(), paneSize);

    DragFloat(*f, screen.bottomRight() - QPoint(3, 3));
    EXPECT_TRUE(screen.contains(f->frameGeometry()));
    EXPECT_EQ(f->frameGeometry().bottomRight(), screen.bottomRight());
    EXPECT_EQ(f->Position(), f->geometry());

    Close();
    profile.FindContainer(QStringLiteral("Layout_Site_D0000008"), 1);
    profile.SetProperty(QStringLiteral("Position1"), QStringLiteral("3000:2000:300:200"));
    s = Open();
    ASSERT_EQ(s->FloatSites().size(), 1);
    EXPECT_EQ(s->FloatSites().first()->frameGeometry(),
              QRect(screen.right() + 1 - 300, screen.bottom() + 1 - 200, 300, 200));
}

// Each edge and corner of a floating window's frame resizes it under the operator's mouse; the
// cursor shows the edge before the press.
TEST_F(DockSiteTest, AFloatingWindowResizesFromItsEdges)
{
    FourPaneSite* s = Open();
    CDockSiteFloat* f = FloatOut(s->panes[1], QPoint(60, 40));
    ASSERT_NE(f, nullptr);
    QWindow* window = f->windowHandle();
    QTest::mouseMove(window, QPoint(1, f->height() / 2));
    EXPECT_EQ(f->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(s->panes[1].cursor().shape(), Qt::ArrowCursor) << "the pane inside keeps the arrow";
    struct Case {
        const char* what;
        std::function<QPoint(QSize)> press;
        QPoint by;
        QMargins grown;   // left, top, right, bottom
    };
    const Case cases[] = {
        {"left edge", [](QSize z) { return QPoint(1, z.height() / 2); }, {-15, 4}, {15, 0, 0, 0}},
        {"right edge", [](QSize z) { return QPoint(z.width() - 2, z.height() / 2); }, {30, -3}, {0, 0, 30, 0}},
        {"bottom edge", [](QSize z) { return QPoint(z.width() / 2, z.height() - 2); }, {3, 40}, {0, 0, 0, 40}},
        {"top edge", [](QSize z) { return QPoint(z.width() / 2, 1); }, {0, 10}, {0, -10, 0, 0}},
        {"bottom-right corner", [](QSize z) { return QPoint(z.width() - 3, z.height() - 3); }, {-20, -25},
         {0, 0, -20, -25}},
        {"bottom-left corner", [](QSize z) { return QPoint(2, z.height() - 2); }, {-5, 6}, {5, 0, 0, 6}},
    };
    for (const Case& c : cases) {
        const QRect before = f->geometry();
        const QPoint press = c.press(before.size());
        const QPoint to = f->mapToGlobal(press + c.by);
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        QTest::mouseMove(window, press + c.by);
        QTest::mouseRelease(window, Qt::LeftButton, {}, f->mapFromGlobal(to));
        EXPECT_EQ(f->geometry(), before + c.grown) << c.what;
        EXPECT_FALSE(f->IsSizing()) << c.what;
        EXPECT_EQ(f->Position(), f->geometry()) << c.what;
    }
    EXPECT_EQ(s->panes[1].geometry().size(), f->size() - QSize(8, 28)) << "the pane fills the window";
}

// A box, a pop-up or another window taking the mouse in the middle of a resize ends it and puts
// the window back; the release and the moves that follow change nothing.
TEST_F(DockSiteTest, AResizeTheMouseIsTakenFromPutsTheWindowBack)
{
    FourPaneSite* s = Open();
    CDockSiteFloat* f = FloatOut(s->panes[1], QPoint(60, 40));
    ASSERT_NE(f, nullptr);
    QWidget other;
    other.setGeometry(600, 400, 100, 80);
    QWindow* window = f->windowHandle();
    for (const testsupport::MouseTaker& taker : testsupport::MouseTakers(other)) {
        other.hide();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f, korvtest::kHangMs)) << taker.what;
        const QRect before = f->geometry();
        const QPoint edge(before.width() - 2, before.height() / 2);
        QTest::mousePress(window, Qt::LeftButton, {}, edge);
        QTest::mouseMove(window, edge + QPoint(30, 0));
        ASSERT_EQ(f->width(), before.width() + 30) << taker.what;
        taker.take(f, edge + QPoint(30, 0));
        EXPECT_FALSE(f->IsSizing()) << taker.what;
        EXPECT_EQ(f->geometry(), before) << taker.what;
        QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(60, 0));
        QTest::mouseMove(window, edge + QPoint(80, 0));
        EXPECT_EQ(f->geometry(), before) << taker.what;
    }
}

// The title bar's menu holds Move, Size and Close. Size: an arrow picks the edge and the next ones
// move it, Enter keeps it. Move, from Alt+Space: the arrows move the window, Escape puts it back;
// the mouse moves it too and a click keeps it. Close hides the window and its pane.
TEST_F(DockSiteTest, TheTitleBarMenuMovesSizesAndCloses)
{
    FourPaneSite* s = Open();
    CDockSiteFloat* f = FloatOut(s->panes[1], QPoint(60, 40));
    ASSERT_NE(f, nullptr);
    QWindow* window = f->windowHandle();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f, korvtest::kHangMs));
    const auto openedMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    const auto item = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == text)
                return a;
        return nullptr;
    };

    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(60, 10));
    QMenu* menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : QString(a->text()).remove(QLatin1Char('&')));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Move"), QStringLiteral("Size"), QStringLiteral("-"),
                                  QStringLiteral("Close")}));
    EXPECT_EQ(item(menu, QStringLiteral("Close"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    QRect before = f->geometry();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item(menu, QStringLiteral("Size"))).center());
    QApplication::processEvents();
    ASSERT_TRUE(f->IsKeyTracking());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Down);   // crossing: the bottom-right corner
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(f->IsKeyTracking());
    EXPECT_EQ(f->geometry(), before.adjusted(0, 0, 16, 8));

    before = f->geometry();
    QTest::keyClick(window, Qt::Key_Space, Qt::AltModifier);
    menu = openedMenu();
    ASSERT_NE(menu, nullptr) << "Alt+Space opens the menu";
    QTest::keyClick(menu, Qt::Key_M);
    QApplication::processEvents();
    ASSERT_TRUE(f->IsKeyTracking());
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(f->geometry(), before.translated(8, 8));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(f->IsKeyTracking());
    EXPECT_EQ(f->geometry(), before);

    QTest::keyClick(window, Qt::Key_Space, Qt::AltModifier);
    menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_M);
    QApplication::processEvents();
    // The mouse starts at the middle of the caption.
    const QPoint from(f->width() / 2, 12);
    const QPoint to = f->mapToGlobal(from + QPoint(10, 5));
    QTest::mouseMove(window, from + QPoint(10, 5));
    EXPECT_EQ(f->geometry(), before.translated(10, 5));
    QTest::mouseClick(window, Qt::LeftButton, {}, f->mapFromGlobal(to));
    EXPECT_FALSE(f->IsKeyTracking());
    EXPECT_EQ(f->geometry(), before.translated(10, 5));

    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(60, 10));
    menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item(menu, QStringLiteral("Close"))).center());
    QApplication::processEvents();
    EXPECT_TRUE(f->isHidden());
    EXPECT_EQ(s->HiddenFloatSites().size(), 1);
    EXPECT_FALSE(s->panes[1].IsDisplay());
}

// A pane's close button pressed and then robbed of the mouse shows no press any more, and the
// release over it closes nothing.
TEST_F(DockSiteTest, ThePaneCloseButtonLetsGoOfATakenMouse)
{
    QWidget other;
    other.setGeometry(600, 400, 100, 80);
    for (const testsupport::MouseTaker& taker : testsupport::MouseTakers(other)) {
        other.hide();
        FourPaneSite* s = Open();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), korvtest::kHangMs)) << taker.what;
        CDockPane& pane = s->panes[1];
        const QPoint close(pane.width() - 12, 9);
        ASSERT_EQ(pane.NcHitTest(close), HTCLOSE);
        const QPoint at = host->mapFromGlobal(pane.mapToGlobal(close));
        QTest::mouseMove(host->windowHandle(), at);
        QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, at);
        taker.take(&pane, close);
        QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_TRUE(pane.IsDisplay()) << taker.what;
        delete site;
        site = nullptr;
        host.reset();
    }
}

// The pane whose control takes the focus shows it in its title, by a click, by Tab or by the
// program; a right click on a pane's caption takes the focus into the pane.
TEST_F(DockSiteTest, ThePaneHoldingTheFocusShowsItInItsTitle)
{
    FourPaneSite* s = Open();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), korvtest::kHangMs));
    auto* list = s->panes[0].findChild<QListWidget*>();
    auto* properties = s->panes[1].findChild<QTextEdit*>();
    ASSERT_TRUE(list && properties);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(s->panes[0].IsHighlighted());
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_TRUE(properties->hasFocus());
    EXPECT_TRUE(s->panes[1].IsHighlighted()) << "Tab brought the focus";
    EXPECT_FALSE(s->panes[0].IsHighlighted());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(s->panes[0].IsHighlighted());
    CDockPane& page = s->panes[1];
    const QPoint caption(20, 9);
    ASSERT_EQ(page.NcHitTest(caption), HTCAPTION);
    QTest::mouseClick(&page, Qt::RightButton, {}, caption);
    EXPECT_TRUE(page.hasFocus()) << "a right click on the caption takes the focus";
    EXPECT_TRUE(page.IsHighlighted());
    EXPECT_FALSE(s->panes[0].IsHighlighted());
}

// A floating window's caption shows the focus as a pane's title does: highlighted while one of
// its panes is the active one, plain once the operator works in the site's panes again.
TEST_F(DockSiteTest, AFloatingCaptionShowsTheFocusAsATitleDoes)
{
    FourPaneSite* s = Open();
    CDockSiteFloat* f = FloatOut(s->panes[1], QPoint(60, 40));
    ASSERT_NE(f, nullptr);
    const auto captionColour = [f] { return f->grab().toImage().pixelColor(40, 8); };
    auto* floated = s->panes[1].findChild<QTextEdit*>();
    auto* list = s->panes[0].findChild<QListWidget*>();
    ASSERT_TRUE(floated && list);
    QTest::mouseClick(floated->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(s->panes[1].IsHighlighted());
    EXPECT_EQ(captionColour(), UiPaneTitleColor(1));
    // The window system hands the activation back to the site's window with the operator's click
    // there (this platform leaves it to the test).
    QApplication::setActiveWindow(host.get());
    ASSERT_EQ(QApplication::activeWindow(), host.get());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(s->panes[0].IsHighlighted());
    EXPECT_EQ(captionColour(), UiPaneTitleColor(0)) << "the floating window does not hold the focus";
}

} // namespace

