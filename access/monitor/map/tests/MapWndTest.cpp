// The map window on the offscreen platform: gestures, links to cameras, double clicks, blinking
// and a picture of a monitoring map.
#include "access/monitor/map/MapCameraList.h"
#include "access/monitor/map/MapWnd.h"
#include "MapTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseTakers.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/PopupMenuChoice.h"
#include "tests/support/ScrollBarParts.h"

#include "core/Language.h"
#include "tests/support/HangLimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <map>

using namespace map_test;

namespace {

class MapWndTest : public ::testing::Test {
protected:
    // The texts are loaded before each test because one of them compares the dialog's title with
    // an entry of the language table.
    void SetUp() override { LoadEnglishTexts(); }

    // A window of 800 x 600 client pixels, shown offscreen.
    static void Show(CMapWnd& wnd)
    {
        wnd.resize(800, 600);
        wnd.show();
    }
    // The window takes over the door, so the pointer returned is only borrowed and lasts as long
    // as the window keeps the element. The pixel counts from the map's corner. The door number
    // also feeds the name and the three numbers before the reader texts: door 1 becomes "Door 2"
    // with 1, 2 and 3.
    static CMapElement2* PlaceDoor(CMapWnd& wnd, int door, QPoint pixel, int state = 1)
    {
        CMapElement2* e = wnd.AddElement(std::make_unique<CElemDoor>(&wnd, state, 1, door, 0,
                                                                     QStringLiteral("Door %1").arg(door + 1), door,
                                                                     2 * door, 2 * door + 1, QStringLiteral("In"),
                                                                     QStringLiteral("Out")));
        e->MoveTo(pixel.x(), pixel.y(), wnd.GetMapRect());
        return e;
    }
    // Works like PlaceDoor, with the window as the owner, but makes an element of kind kElemRelay,
    // the kind that the camera link test expects to be refused.
    static CMapElement2* PlaceRelay(CMapWnd& wnd, QPoint pixel)
    {
        CMapElement2* e = wnd.AddElement(std::make_unique<CElemRelay>(&wnd, 1, kElemRelay, 1, 0, 0, QStringLiteral("Siren")));
        e->MoveTo(pixel.x(), pixel.y(), wnd.GetMapRect());
        return e;
    }
    // The qualified call runs the base class's own version, so the result is the same whatever an
    // element type overrides. Calls made through the object, as in the blink test, can give a
    // different rectangle.
    static QRect Body(CMapWnd& wnd, const CMapElement2& e) { return e.CMapElement2::GetIconRectOnMap(wnd.GetMapRect()); }
    // Converts a pixel counted from the map's corner into the stored scale, where 65535 stands for
    // the full width or height. The division drops the fraction: on a map 800 wide, pixel 250
    // gives 250 * 65535 / 800 = 20479. A rounded expectation could differ from this by one.
    static QPoint PositionOf(const CMapWnd& wnd, QPoint pixel)
    {
        const QRect map = wnd.GetMapRect();
        return QPoint(pixel.x() * 65535 / map.width(), pixel.y() * 65535 / map.height());
    }
};

} // namespace

TEST_F(MapWndTest, ADragStoresThePositionAndMarksTheMapChangedOnce)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    CMapElement2* door = PlaceDoor(wnd, 0, QPoint(200, 150));
    CMapElement2* other = PlaceDoor(wnd, 1, QPoint(400, 150));
    const QRect body = Body(wnd, *door);
    // The spy is made after both doors are placed, so signals sent while placing them are not
    // counted. What it sees is the drag alone.
    QSignalSpy status(&wnd, &CMapWnd::statusTextChanged);

    QWidget* vp = wnd.viewport();
    Press(vp, body.center());
    EXPECT_EQ(wnd.Selected(), door);
    EXPECT_TRUE(door->IsSelected());
    EXPECT_EQ(wnd.CursorId(), kMapCursorGrab);
    // The steps are distances from the press point, not from one another. The door must therefore
    // end 50, 30 away from its start; adding the steps up would give 90, 55.
    for (QPoint step : {QPoint(10, 5), QPoint(30, 20), QPoint(50, 30)})
        DragTo(vp, body.center() + step);
    Release(vp, body.center() + QPoint(50, 30));

    // The pointer grabbed the centre, yet the stored position belongs to the icon's top left
    // corner. The body was measured before the press, so it still gives the starting corner here.
    EXPECT_EQ(door->MapPosition(), PositionOf(wnd, body.topLeft() + QPoint(50, 30)));
    EXPECT_TRUE(wnd.IsChanged());
    // Three moves and a release give one status change: the first real change sets the mark, and
    // the later moves find the map already changed.
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status.at(0).at(0).toString().contains(QStringLiteral(" *")));

    // Selecting the other door clears the first; a drag past the map's edge stops at it.
    const QRect second = Body(wnd, *other);
    Press(vp, second.center());
    EXPECT_FALSE(door->IsSelected());
    DragTo(vp, second.center() + QPoint(5000, 5000));
    Release(vp, second.center() + QPoint(5000, 5000));
    const QRect map = wnd.GetMapRect();
    // The limit lets the icon reach one pixel past the last column and row. With a body 40 wide on
    // a map 800 wide, the left edge stops at 761, so the right edge is at 800 while the map's last
    // column is 799.
    EXPECT_EQ(other->MapPosition(),
              PositionOf(wnd, QPoint(map.width() - second.width() + 1, map.height() - second.height() + 1)));
}

TEST_F(MapWndTest, PanningKeepsTheMapOverTheClient)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    EXPECT_EQ(wnd.CursorId(), kMapCursorArrow);
    wnd.ToggleActualSize();
    // The margins follow from the sizes: (800 - 540) / 2 = 130 and (600 - 360) / 2 = 120. The map
    // fits the client here, so there is nothing to pan and the arrow stays.
    EXPECT_EQ(wnd.GetMapRect(), QRect(130, 120, 540, 360)) << "540 x 360 centred in 800 x 600";
    EXPECT_EQ(wnd.CursorId(), kMapCursorArrow);
    for (int i = 0; i < 3; ++i)
        wnd.ZoomIn();
    ASSERT_EQ(wnd.Viewport().Zoom(), 4.0);
    QCoreApplication::processEvents();  // the scroll bars take their room
    EXPECT_EQ(wnd.CursorId(), kMapCursorPan);
    QWidget* vp = wnd.viewport();
    // Read after the events have run, since visible scroll bars make the viewport smaller and the
    // lower limit of the offset is worked out from this size.
    const QSize client = vp->size();
    const QSize zoomed = wnd.GetZoomedSize(client);
    ASSERT_GT(zoomed.width(), client.width());

    // "by" moves the pointer on from where the previous step left it, while "offset" is the
    // absolute place expected afterwards. The steps therefore depend on their order.
    struct Step {
        QPoint by;
        QPoint offset;
    };
    // The first step overshoots and is held at 0, 0. The second shows that the overshoot is
    // forgotten: the pointer goes from 5400 back to 5370 and the map follows by -30 at once,
    // whereas a pan measured from the press would still be 4970 too far. The last step stops where
    // the map's right and bottom edges meet those of the client, at client size minus zoomed size.
    const Step steps[] = {
        {{5000, 5000}, {0, 0}},
        {{-30, -20}, {-30, -20}},
        {{-10000, -10000}, {client.width() - zoomed.width(), client.height() - zoomed.height()}},
    };
    QPoint at(400, 300);
    Press(vp, at);
    for (const Step& s : steps) {
        at += s.by;
        DragTo(vp, at);
        EXPECT_EQ(wnd.Viewport().Offset(), s.offset) << s.by.x();
        // A scroll bar counts up from 0 while the offset goes down from 0, so the two must stay
        // equal with opposite signs after each move.
        EXPECT_EQ(wnd.horizontalScrollBar()->value(), -s.offset.x()) << s.by.x();
    }
    Release(vp, at);
    EXPECT_FALSE(wnd.IsChanged()) << "panning changes no map";
}

TEST_F(MapWndTest, TheZoomToolZoomsIntoTheBandUpToTheLimit)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    wnd.ToggleZoomTool();
    EXPECT_EQ(wnd.CursorId(), kMapCursorZoom);
    QWidget* vp = wnd.viewport();
    // A zoom of 0 is no expected value but a marker that it has to be computed from the viewport's
    // width when the band is drawn.
    struct Band {
        QPoint from, to;
        double zoom;
    };
    // The bands build on one another, because each one multiplies the zoom reached before it. The
    // smaller of the two ratios decides: the second band is 600 x 400, and for a view somewhat
    // under 800 x 600 the width ratio is the lower one. The last band is only 20 pixels wide,
    // which would multiply the zoom by far more than the limit of 16 allows.
    const Band bands[] = {
        {{100, 100}, {500, 400}, 2.0},   // 800 / 400
        {{700, 500}, {100, 100}, 0},     // corners in any order: the client width over 600
        {{10, 10}, {30, 30}, 16.0},      // far past the limit
    };
    for (const Band& b : bands) {
        // Must be computed before the gesture, as the release changes the zoom. The width is read
        // anew each time because scroll bars that appear after a zoom take room from the viewport.
        const double expected = b.zoom ? b.zoom : vp->width() * wnd.Viewport().Zoom() / 600;
        Press(vp, b.from);
        DragTo(vp, b.to);
        Release(vp, b.to);
        EXPECT_NEAR(wnd.Viewport().Zoom(), expected, 0.001) << b.to.x();
    }
    EXPECT_EQ(wnd.CursorId(), kMapCursorZoomLimit);
    EXPECT_TRUE(wnd.StatusText().contains(QStringLiteral("(1600.00%)")));
}

TEST_F(MapWndTest, ElementsDraggedOntoTheCameraListAreLinkedExceptRelays)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    FakeCameraList cameras;
    wnd.SetCameraList(&cameras);
    CMapElement2* relay = PlaceRelay(wnd, QPoint(100, 400));
    CMapElement2* door = PlaceDoor(wnd, 0, QPoint(300, 200));
    QWidget* vp = wnd.viewport();

    // A relay over a channel keeps moving and is never linked.
    const QRect relayBody = Body(wnd, *relay);
    const QPoint relayStart = relay->MapPosition();
    // The test sets the channel by hand, so the drag can end at an ordinary place of the map and
    // still count as being over a camera.
    cameras.channelUnderMouse = 2;
    Press(vp, relayBody.center());
    DragTo(vp, relayBody.center() + QPoint(40, 0));
    EXPECT_NE(wnd.CursorId(), kMapCursorLink);
    Release(vp, relayBody.center() + QPoint(40, 0));
    EXPECT_NE(relay->MapPosition(), relayStart);
    EXPECT_EQ(relay->VideoId(), -1);
    EXPECT_TRUE(cameras.links.empty());

    // A door over a channel stays where it was and is linked at the drop; a drop on another
    // channel moves its link, a drop on its own channel changes nothing.
    struct Drop {
        int channel;
        int videoId;
    };
    // The third drop repeats the second to cover a door let go over the channel it is already
    // linked to, which must neither add nor renew a link.
    const Drop drops[] = {{2, 2}, {3, 3}, {3, 3}};
    const QPoint doorStart = door->MapPosition();
    for (const Drop& d : drops) {
        const QRect body = Body(wnd, *door);
        cameras.channelUnderMouse = d.channel;
        Press(vp, body.center());
        DragTo(vp, body.center() + QPoint(-250, 100));
        EXPECT_EQ(wnd.CursorId(), kMapCursorLink);
        EXPECT_EQ(cameras.selected, d.channel);
        Release(vp, body.center() + QPoint(-250, 100));
        EXPECT_EQ(door->MapPosition(), doorStart);
        EXPECT_EQ(door->VideoId(), d.videoId);
        // One link after every drop means that moving from channel 2 to channel 3 also removed the
        // old link. Were it left behind, the second round would find two.
        ASSERT_EQ(cameras.links.size(), 1u) << d.channel;
        // The element remembers the list's key for its link. That key is what lets a later move or
        // deletion find the right entry.
        EXPECT_EQ(cameras.links.begin()->first, door->LinkItem());
        EXPECT_EQ(cameras.links.begin()->second, d.channel);
    }
    EXPECT_EQ(cameras.next, 3u) << "two links made, the third drop made none";

    // Deleting the door takes its link item from the list.
    wnd.DeleteSelected();
    EXPECT_EQ(wnd.ElementCount(), 1);
    EXPECT_TRUE(cameras.links.empty());
    EXPECT_EQ(wnd.Selected(), nullptr);
}

// A gesture ends when the mouse is taken away before the release: the rubber band goes without a
// zoom, a door dragged over a camera stays where the drag began and is linked to nothing, a
// pan ends; a release that arrives afterwards changes nothing.
TEST_F(MapWndTest, AGestureEndsWhenTheMouseIsTakenAway)
{
    QWidget other;
    enum Gesture { Band, DoorOverCamera, Pan };
    for (const testsupport::MouseTaker& taker : testsupport::MouseTakers(other)) {
        // A fresh window and camera list are made for each pairing of taker and gesture, so a
        // zoom, link or selection left by one cannot hide a failure in the next.
        for (const Gesture gesture : {Band, DoorOverCamera, Pan}) {
            SCOPED_TRACE(std::string(taker.what) + ", gesture " + std::to_string(gesture));
            CMapWnd wnd(CMapWnd::Mode::Editing);
            Show(wnd);
            wnd.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd, korvtest::kHangMs));
            FakeCameraList cameras;
            cameras.channelUnderMouse = 2;
            wnd.SetCameraList(&cameras);
            CMapElement2* door = PlaceDoor(wnd, 0, QPoint(300, 200));
            QPoint from(400, 300);
            if (gesture == Band)
                wnd.ToggleZoomTool();
            if (gesture == DoorOverCamera)
                from = Body(wnd, *door).center();
            // Without zooming in, the map fits the client and a drag on empty map would have
            // nothing to pan.
            if (gesture == Pan) {
                wnd.ZoomIn();
                wnd.ZoomIn();
                QCoreApplication::processEvents();  // the scroll bars take their room
            }
            QWidget* vp = wnd.viewport();
            // The state to return to is recorded once the tool and zoom are set but before the
            // press, so it contains neither the band nor a gesture's cursor.
            const QImage before = vp->grab().toImage();
            const QPoint doorAt = door->MapPosition();
            const double zoom = wnd.Viewport().Zoom();
            const int cursor = wnd.CursorId();

            Press(vp, from);
            DragTo(vp, from + QPoint(-150, 80));
            // Taken after the drag and not before it: the distance already panned is kept when the
            // mouse is lost, and only further movement must be ignored.
            const QPoint offset = wnd.Viewport().Offset();
            const QImage dragged = vp->grab().toImage();
            taker.take(vp, from + QPoint(-140, 90));
            EXPECT_EQ(wnd.CursorId(), cursor);
            // The band is drawn only while the gesture lives, so its picture must go back to the
            // one before the press. The other two gestures keep what the drag had produced, such
            // as the panned map.
            EXPECT_EQ(vp->grab().toImage(), gesture == Band ? before : dragged) << "no band left, the rest as it was";
            // The release comes at a different point from the drag's end and from the place where
            // the mouse was taken. A gesture still alive would zoom, pan or link here and show up
            // in the checks below.
            Release(vp, from + QPoint(-100, 100));
            EXPECT_EQ(wnd.Viewport().Zoom(), zoom);
            EXPECT_EQ(wnd.Viewport().Offset(), offset);
            EXPECT_EQ(door->MapPosition(), doorAt);
            EXPECT_EQ(door->VideoId(), -1);
            EXPECT_TRUE(cameras.links.empty());
        }
    }
}

// The wheel and the keys reach the map's pane, not its scroll bars.
TEST_F(MapWndTest, NeitherTheWheelNorKeysMoveTheMap)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    wnd.ZoomIn();
    wnd.ZoomIn();
    QCoreApplication::processEvents();  // the scroll bars take their room
    QWidget* vp = wnd.viewport();
    // This pan moves the map off its first place before the wheel and keys are tried. At an offset
    // of zero, a scroll towards the start would have nowhere to go and would pass unnoticed.
    Press(vp, QPoint(400, 300));
    DragTo(vp, QPoint(300, 200));
    Release(vp, QPoint(300, 200));
    const QPoint offset = wnd.Viewport().Offset();
    ASSERT_NE(offset, QPoint());
    wnd.setFocus();
    for (const QPoint wheel : {QPoint(0, -120), QPoint(0, 120), QPoint(-120, 0)}) {
        // The empty point is the pixel delta and the next argument the angle delta, where 120 is
        // one notch of an ordinary wheel. sendEvent delivers the event before it returns, so the
        // offset can be compared right away.
        QWheelEvent e(QPointF(400, 300), vp->mapToGlobal(QPointF(400, 300)), QPoint(), wheel, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
        EXPECT_EQ(wnd.Viewport().Offset(), offset) << wheel.x() << "," << wheel.y();
    }
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home}) {
        QTest::keyClick(&wnd, key);
        EXPECT_EQ(wnd.Viewport().Offset(), offset) << key;
    }
}

// The scroll bars move the map by a line, a page or the held thumb; their menu's "Scroll here",
// Top and Bottom and the wheel over them move nothing.
TEST_F(MapWndTest, TheScrollBarsMoveTheMapByLinesPagesAndTheHeldThumbOnly)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    for (int i = 0; i < 3; ++i)
        wnd.ZoomIn();
    QCoreApplication::processEvents();  // the scroll bars take their room
    QScrollBar* bar = wnd.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const int page = wnd.viewport()->height();
    // The furthest the bar can go is the zoomed height less the part in view.
    const int last = wnd.GetZoomedSize(wnd.viewport()->size()).height() - page;
    // More than two pages of travel leave room for a full page down even from the middle of the
    // map, and keep Bottom well away from where the steps stand, so that a move there would be
    // seen.
    ASSERT_GT(last, 2 * page);
    // A function and not a stored rectangle, because the thumb changes its place with each scroll.
    auto thumb = [bar] { return ScrollBarPart(bar, QStyle::SC_ScrollBarSlider); };
    // A right click low on the bar and a click on the item of its menu.
    auto menuItem = [bar](const QString& item) {
        // The point matters for "Scroll here", which in Qt goes to the place that was clicked.
        const QPoint at(bar->width() / 2, bar->height() - 40);
        EXPECT_TRUE(popupmenu::Choose([&] { popupmenu::RightClick(bar, at); }, popupmenu::ByText(item))) << item.toStdString();
    };
    auto wheel = [bar](int delta) {
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
    };
    auto dragThumb = [bar, &thumb](int by) {
        const QPoint from = thumb().center();
        SendMouseSteps(bar, MouseDrag(Qt::LeftButton, from, {from + QPoint(0, by / 2), from + QPoint(0, by)}));
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        int moves;  // the change of the bar's place (the map's offset moves the other way)
    };
    // The order is part of the test. The steps that must not move anything run one page below the
    // start, where both Top and Bottom would be a visible jump. The final page up undoes the first
    // step, so the thumb is dragged from the starting place.
    const Step steps[] = {
        {"Page down", [&] { menuItem(QStringLiteral("Page down")); }, page},
        {"Scroll down", [&] { menuItem(QStringLiteral("Scroll down")); }, 1},
        {"Scroll up", [&] { menuItem(QStringLiteral("Scroll up")); }, -1},
        {"Scroll here", [&] { menuItem(QStringLiteral("Scroll here")); }, 0},
        {"Bottom", [&] { menuItem(QStringLiteral("Bottom")); }, 0},
        {"Top", [&] { menuItem(QStringLiteral("Top")); }, 0},
        {"wheel down", [&] { wheel(-120); }, 0},
        {"wheel up", [&] { wheel(120); }, 0},
        {"Page up", [&] { menuItem(QStringLiteral("Page up")); }, -page},
    };
    // The start is read from the window and not assumed to be 0, and then carried along by each
    // step's change. An offset of -300, for instance, means the bar stands at 300.
    int expected = -wnd.Viewport().Offset().y();
    for (const Step& s : steps) {
        s.act();
        expected += s.moves;
        EXPECT_EQ(-wnd.Viewport().Offset().y(), expected) << s.what;
        EXPECT_EQ(bar->value(), expected) << s.what << ": the bar shows where the map is";
    }
    // The held thumb takes the map with it.
    dragThumb(60);
    // Only the direction is checked, because a pixel of thumb travel stands for a larger distance
    // on the map. The next line then requires the bar and the map to agree on the result.
    EXPECT_GT(-wnd.Viewport().Offset().y(), expected);
    EXPECT_EQ(bar->value(), -wnd.Viewport().Offset().y());
}

TEST_F(MapWndTest, DoubleClicksReachOnlyMonitoringWindows)
{
    struct Case {
        CMapWnd::Mode mode;
        int doubleClicks;
    };
    for (const Case c : {Case{CMapWnd::Mode::Editing, 0}, Case{CMapWnd::Mode::Monitoring, 1}}) {
        // The timer handed in fires only when told to, so a monitoring window does not blink by
        // itself during the clicks.
        CMapWnd wnd(c.mode, nullptr, std::make_unique<ManualBlinkTimer>());
        Show(wnd);
        CMapElement2* door = PlaceDoor(wnd, 0, QPoint(200, 200));
        QSignalSpy doubles(&wnd, &CMapWnd::elementDoubleClicked);
        const QPoint at = Body(wnd, *door).center();
        Hover(wnd.viewport(), at);
        EXPECT_EQ(wnd.Hover(), door);
        // This is the order in which Qt reports a double click: the second press arrives as the
        // double click event itself, and its release follows as usual.
        Press(wnd.viewport(), at);
        Release(wnd.viewport(), at);
        DoubleClick(wnd.viewport(), at);
        Release(wnd.viewport(), at);
        EXPECT_EQ(doubles.count(), c.doubleClicks) << wnd.IsEditing();
        // Only an editing window selects what is pressed.
        EXPECT_EQ(wnd.Selected() == door, wnd.IsEditing());
    }
}

TEST_F(MapWndTest, TheHoverElementGivesTheCursorAndATipOfAtMost79Characters)
{
    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    // The text is 15 characters long, so eight copies make 120, clearly over the limit. The tip
    // keeps 79 of them: five whole copies and "Nort".
    const QString longName = QStringLiteral("North entrance ").repeated(8);
    CMapElement2* door = wnd.AddElement(std::make_unique<CElemDoor>(&wnd, 1, 1, 0, 0, longName, 0, 0, -1,
                                                                    QStringLiteral("In"), QString()));
    door->MoveTo(300, 200, wnd.GetMapRect());
    QWidget* vp = wnd.viewport();
    const QPoint over = Body(wnd, *door).center();

    Hover(vp, over);
    EXPECT_EQ(wnd.Hover(), door);
    EXPECT_EQ(wnd.CursorId(), kMapCursorOverElement);
    // The event is sent directly, which spares the wait for Qt's own tooltip delay.
    QHelpEvent tip(QEvent::ToolTip, over, vp->mapToGlobal(over));
    QCoreApplication::sendEvent(vp, &tip);
    EXPECT_EQ(QToolTip::text(), longName.left(79));

    Hover(vp, QPoint(20, 20));
    EXPECT_EQ(wnd.Hover(), nullptr);
    EXPECT_EQ(wnd.CursorId(), kMapCursorArrow);
    // Leaving the element is not what is tested here: a second tooltip request, over empty map, is
    // what has to take the old tip away.
    QHelpEvent none(QEvent::ToolTip, QPoint(20, 20), vp->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(vp, &none);
    // Qt's own expiry would hide a tip this long after 10 s; hideText() hides it after a 300 ms fade.
    // A window between the two tells them apart however loaded the machine: due timers fire in order
    // of their due times, and events are processed once more after the window before the look.
    QElapsedTimer window;
    window.start();
    bool gone = false;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        gone = QToolTip::text().isEmpty();
    } while (!gone && window.elapsed() < 2000);
    EXPECT_TRUE(gone) << "the tip goes";
}

TEST_F(MapWndTest, MonitoringBlinkRepaintsOnlyTheSteppedElements)
{
    auto timer = std::make_unique<ManualBlinkTimer>();
    // The reference is taken before the pointer is moved into the window. Moving a unique_ptr
    // leaves the object where it is, so the reference stays good for as long as the window lives.
    ManualBlinkTimer& tick = *timer;
    RecordingMapWnd wnd(CMapWnd::Mode::Monitoring, nullptr, std::move(timer));
    Show(wnd);
    EXPECT_TRUE(tick.active);
    EXPECT_EQ(tick.interval, 700);
    CMapElement2* alarmed = PlaceDoor(wnd, 0, QPoint(100, 100), 1);
    CMapElement2* quiet = PlaceDoor(wnd, 1, QPoint(500, 300), 1);
    const QRect quietBounds = quiet->GetBoundsOnMap(wnd.GetMapRect());

    alarmed->SetState(5, false);
    std::vector<int> pictures;
    for (int step = 0; step < 12; ++step) {
        // Cleared before each tick, so the list holds only the areas repainted by that tick.
        wnd.invalidated.clear();
        tick.Fire();
        pictures.push_back(alarmed->Picture());
        if (step < 11) {
            // One area per tick has to cover the whole icon and stay clear of the quiet door,
            // which rules out repainting the full map.
            ASSERT_EQ(wnd.invalidated.size(), 1u) << step;
            EXPECT_TRUE(wnd.invalidated[0].contains(alarmed->GetIconRectOnMap(wnd.GetMapRect()))) << step;
            EXPECT_FALSE(wnd.invalidated[0].intersects(quietBounds)) << step;
        } else {
            EXPECT_TRUE(wnd.invalidated.empty()) << "at rest";
        }
    }
    // The door alternates between its resting picture and the alarm picture, beginning with the
    // resting one. The eleventh tick returns it to picture 1 and still repaints; the twelfth finds
    // it at rest and repaints nothing, which is why the loop treats step 11 apart.
    EXPECT_EQ(pictures, (std::vector<int>{1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 1}));

    CMapWnd editing(CMapWnd::Mode::Editing, nullptr, std::make_unique<ManualBlinkTimer>());
    // The cast is valid because the timer passed in on the line before is of this very type.
    EXPECT_FALSE(static_cast<ManualBlinkTimer&>(editing.BlinkTimer()).active) << "editing maps do not blink";
}

TEST_F(MapWndTest, APictureThatCannotBeLoadedLeavesNoPicture)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("plan.png"));
    QImage plan(1200, 800, QImage::Format_RGB32);
    plan.fill(QColor(250, 240, 200));
    ASSERT_TRUE(plan.save(good));
    const QString bad = dir.filePath(QStringLiteral("broken.png"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .png but the bytes are no image, so the load has to fail on the content and
    // not on a missing file or an unknown extension.
    file.write("not a picture");
    file.close();

    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    ASSERT_TRUE(wnd.LoadBackground(good));
    EXPECT_EQ(wnd.Viewport().BaseSize(), QSize(1200, 800));
    EXPECT_TRUE(wnd.StatusText().endsWith(QStringLiteral(":1200x800")));
    // A failed load does not bring back the picture shown before: the good plan is gone afterwards
    // and the map counts as changed.
    EXPECT_FALSE(wnd.LoadBackground(bad));
    EXPECT_FALSE(wnd.HasPicture());
    EXPECT_TRUE(wnd.IsChanged());
    wnd.RemoveBackground();
    // Without a picture the map falls back to a base size of 540 x 360, the same size the panning
    // test sees at actual size.
    EXPECT_EQ(wnd.Viewport().BaseSize(), QSize(540, 360));
}

// The picture dialog offers the formats by their own names, starts at the picture on screen and
// lists what the chosen format names whatever the case of the extension.
TEST_F(MapWndTest, ThePictureDialogOffersTheFormatsByTheirNamesAndStartsAtThePicture)
{
    QTemporaryDir dir;
    for (const char* name : {"old.jpg", "PLAN.PNG"}) {
        QImage plan(300, 200, QImage::Format_RGB32);
        plan.fill(QColor(250, 240, 200));
        ASSERT_TRUE(plan.save(dir.filePath(QString::fromLatin1(name)), name[0] == 'o' ? "JPG" : "PNG"));
    }
    // A file that no picture format names. It must be absent from the list compared at the end.
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    CMapWnd wnd(CMapWnd::Mode::Editing);
    Show(wnd);
    ASSERT_TRUE(wnd.LoadBackground(dir.filePath(QStringLiteral("old.jpg"))));
    QStringList filters;
    QString title, folder, startName;
    QStringList listed;
    // Has to exist before ChooseBackground is called, since that call does not return until the
    // dialog is closed. The function runs while the dialog is open and answers false as long as it
    // cannot yet do its work, so it may be entered several times.
    testsupport::ModalAnswer files("the picture dialog", testsupport::IsWindowOf<QFileDialog>, [&](QWidget* window) {
        auto* dialog = static_cast<QFileDialog*>(window);
        // These are the object names inside Qt's own file dialog. A native dialog of the platform
        // would have no such child widgets.
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!view || !edit || !view->model())
            return false;
        // Emptied on each entry, as an earlier try may have collected part of the folder.
        listed.clear();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        if (!listed.contains(QStringLiteral("PLAN.PNG")))
            return false;  // the folder is still being read
        // Everything is read before the file is chosen, because choosing changes the name field
        // and closes the dialog.
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        startName = edit->text();
        return testsupport::ChooseFile(window, dir.filePath(QStringLiteral("PLAN.PNG")));
    });
    wnd.ChooseBackground();
    ASSERT_EQ(files.Seen(), 1);
    EXPECT_EQ(filters.join(u'|').toStdString(),
              "All Supported Formats(*.jpg *.bmp *.gif *.png *.tif *.emf *.wmf)|JPEG Files(*.jpg)|"
              "Bitmap Files(*.bmp)|GIF Files(*.gif)|Portable Network Graphic Files(*.png)|"
              "Tagged Image File Format(TIFF)(*.tif)|Meta Files(*.emf *.wmf)");
    EXPECT_EQ(title, LangText(1, kMapTexts, 5));
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(startName, QStringLiteral("old.jpg"));
    // Sorting makes the comparison independent of the dialog's own order. It is case sensitive, so
    // "PLAN.PNG" comes before "old.jpg".
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("PLAN.PNG"), QStringLiteral("old.jpg")}));
    EXPECT_EQ(wnd.PicturePath(), dir.filePath(QStringLiteral("PLAN.PNG")));
    EXPECT_EQ(wnd.Viewport().BaseSize(), QSize(300, 200));
}

TEST_F(MapWndTest, AMonitoringMapShowsItsPictureLabelsBlinkingDoorAndSelectedCamera)
{
    SkinPicture skin;
    ASSERT_TRUE(skin.Loaded());
    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.png"));
    // The plan has exactly the size of the map's rectangle at actual size, so a pixel of the plan
    // lands on one pixel of the map.
    QImage plan(540, 360, QImage::Format_RGB32);
    plan.fill(QColor(236, 244, 252));
    {
        QPainter p(&plan);
        p.setPen(QPen(QColor(60, 70, 90), 6));
        p.drawRect(20, 20, 500, 320);
        p.drawLine(270, 20, 270, 150);
        p.drawLine(20, 180, 200, 180);
    }
    ASSERT_TRUE(plan.save(planPath));

    auto timer = std::make_unique<ManualBlinkTimer>();
    ManualBlinkTimer& tick = *timer;
    CMapWnd wnd(CMapWnd::Mode::Monitoring, nullptr, std::move(timer));
    wnd.resize(800, 600);
    wnd.show();
    wnd.SetName(QStringLiteral("Hall"));
    ASSERT_TRUE(wnd.LoadBackground(planPath));
    wnd.ToggleActualSize();
    const QRect map = wnd.GetMapRect();
    ASSERT_EQ(map, QRect(130, 120, 540, 360));

    CMapElement2* door = PlaceDoor(wnd, 0, QPoint(120, 60), 1);
    CMapElement2* idle = PlaceDoor(wnd, 1, QPoint(330, 60), 1);
    auto* camera = wnd.AddElement(std::make_unique<CElemVideo>(&wnd, 2, QStringLiteral("Lobby camera")));
    camera->MoveTo(400, 240, map);
    auto* input = wnd.AddElement(std::make_unique<CElemAlarm>(&wnd, 2, kElemAlarmInput, 1, 0, 0, QStringLiteral("Hall-Smoke")));
    input->MoveTo(90, 250, map);
    // Selecting by call works in a monitoring window, although a press there selects nothing.
    wnd.Select(camera);
    door->SetState(5, false);
    tick.Fire(2);  // partner first, then the alarm picture
    ASSERT_EQ(door->Picture(), 5);

    const QImage shot = SaveAndGrabPicture(wnd, "map_monitor.png");
    ASSERT_FALSE(shot.isNull());
    const QRect body = Body(wnd, *door);
    EXPECT_TRUE(ShowsSkinPiece(shot, body.topLeft(), door->PictureSource())) << "door at its alarm picture";
    EXPECT_TRUE(ShowsSkinPiece(shot, Body(wnd, *idle).topLeft(), idle->PictureSource()));
    EXPECT_EQ(camera->PictureSource().left(), 19 + 165) << "the selected picture";
    EXPECT_TRUE(ShowsSkinPiece(shot, Body(wnd, *camera).topLeft(), camera->PictureSource()));
    // The plan is stretched into the map; the name is written below the door.
    EXPECT_EQ(shot.pixelColor(map.left() + 100, map.top() + 100), QColor(236, 244, 252));
    const QRect label(body.left(), body.bottom() + 3, 40, 14);
    // Dark pixels are counted and not compared with a fixed picture, since the exact shape of the
    // letters depends on the font.
    EXPECT_GT(DarkPixels(shot, label), 10);
    // Outside the map the checker shows.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(180, 180, 180));
    // Both points lie outside the map, which begins at 130, 120. Eight pixels apart in the same
    // row, they fall into squares of different colour.
    EXPECT_EQ(shot.pixelColor(10, 2), QColor(255, 255, 255));
}
