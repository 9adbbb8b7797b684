// With a snapshot target the event list leaves 97 pixels on its right, where a strip shows the
// pane's picture or, without one, text 50 or 51 of the details section on the window colour;
// without one the list fills the pane.
// Renders build/test-output/event-list-strip-*.png.
#include "access/monitor/live/DockLiveLists.h"
#include "MonitorTestSupport.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/UiServices.h"

#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// gtest prints rectangles by their numbers.
static void PrintTo(const QRect& r, std::ostream* out)
{
    *out << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}

namespace {

// Adds nothing to the interface: the tests need only a target that is not null.
struct SnapshotViewer : IAcSitePane {};

class EventListPaint : public ::testing::Test {
protected:
    // Before the pane is built: its column titles come from the texts.
    static void SetUpTestSuite() { LoadEnglishTexts(); }
    void SetUp() override { events.resize(640, 320); }
    QImage Render(const char* name)
    {
        // One fixed pixel format lets the shots be compared pixel by pixel with pictures made here
        // in the same format.
        return SaveAndGrabPicture(events, name).convertToFormat(QImage::Format_RGB32);
    }
    // The columns right of the list, in pane coordinates: the line and the strip.
    QRect Line() const { return QRect(Client().right() - 96, Client().top(), 1, Client().height()); }
    // QRect::right() is the last column inside the rectangle. For a client area from x = 2 and 640
    // wide it is 641, so the strip covers 546 to 641 and the line stands at 545.
    QRect Strip() const { return QRect(Client().right() - 95, Client().top(), 96, Client().height()); }
    QRect PictureArea() const { return QRect(Strip().topLeft(), QSize(96, 128)); }
    QRect Client() const { return events.ClientRect(); }
    QColor Window() const { return events.palette().color(QPalette::Base); }
    QColor Face() const { return events.palette().color(QPalette::Button); }

    CAcDockEventList events;
    SnapshotViewer snapshot;
};

// The text the picture area shows without a picture, drawn on its own.
QImage TextArea(const QString& text, const QPalette& colours)
{
    // Font, pen, alignment and wrapping must match what the pane paints, because the tests accept
    // no differing pixel.
    QImage image(96, 128, QImage::Format_RGB32);
    image.fill(colours.color(QPalette::Base));
    QPainter painter(&image);
    painter.setFont(UiFont());
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    return image;
}

// The pixels in which two pictures of one size differ.
int Differing(const QImage& shot, const QImage& expected)
{
    // Walks the size of the expected picture, so the shot must be at least that large. Each
    // differing pixel adds 1, and 0 means identical.
    int count = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            count += shot.pixel(x, y) != expected.pixel(x, y);
    return count;
}

} // namespace

TEST_F(EventListPaint, TheListLeaves97PixelsToTheStripOfASnapshotTargetElseFillsThePane)
{
    // The same pane goes through both cases, first without a target and then with one, so the list
    // has to give up its right side after having filled the pane.
    for (IAcSitePane* target : {static_cast<IAcSitePane*>(nullptr), static_cast<IAcSitePane*>(&snapshot)}) {
        SCOPED_TRACE(target ? "snapshot target" : "no target");
        events.SetTargets(nullptr, target);
        const QImage shot = Render(target ? "event-list-strip-text.png" : "event-list-strip-none.png");
        if (!target) {
            // Without a snapshot to show, no strip: the list fills the pane.
            EXPECT_EQ(events.View().geometry(), Client());
            continue;
        }
        // The 97 pixels are the line's 1 and the strip's 96.
        EXPECT_EQ(events.View().geometry(), QRect(Client().topLeft(), QSize(Client().width() - 97, Client().height())));
        // Moves only the top edge down by the picture's 128 rows, which leaves the part of the
        // strip under the picture.
        const QRect below = Strip().adjusted(0, 128, 0, 0);
        EXPECT_EQ(CountPixels(shot, Line(), Face()), Line().height());
        EXPECT_EQ(CountPixels(shot, below, Window()), below.width() * below.height());
        // No picture text has been set yet, so text 50 is expected; the next test sets one and
        // expects text 51.
        EXPECT_EQ(Differing(shot.copy(PictureArea()), TextArea(LangText(1, 0xD0000015, 50), events.palette())), 0);
    }
}

TEST_F(EventListPaint, TheStripShowsThePictureOrWhetherThePaneHasAText)
{
    events.SetTargets(nullptr, &snapshot);
    events.SetPictureText(QStringLiteral("Photos/4711.jpg"));
    QImage shot = Render("event-list-strip-text-set.png");
    EXPECT_EQ(Differing(shot.copy(PictureArea()), TextArea(LangText(1, 0xD0000015, 51), events.palette())), 0);

    // A picture of two halves, stretched over the 96 x 128 pixels.
    QTemporaryDir dir;
    QImage halves(8, 4, QImage::Format_RGB32);
    halves.fill(QColor(0x20, 0x40, 0xC0));
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is saved.
    QPainter(&halves).fillRect(0, 0, 4, 4, QColor(0xC0, 0x30, 0x20));
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(halves.save(path));
    // Asserted, since the pixel counts below would mean nothing without a loaded picture.
    ASSERT_EQ(events.Picture().Load(path), 1);
    shot = Render("event-list-strip-picture.png");
    // The 8 x 4 picture is stretched by 12 across and 32 down, without keeping its proportions, so
    // its colour border at column 4 falls on column 48. Counting full halves also demands a sharp
    // border with no blended pixels.
    const QRect left(PictureArea().topLeft(), QSize(48, 128));
    EXPECT_EQ(CountPixels(shot, left, QColor(0xC0, 0x30, 0x20)), 48 * 128);
    EXPECT_EQ(CountPixels(shot, left.translated(48, 0), QColor(0x20, 0x40, 0xC0)), 48 * 128);
    EXPECT_EQ(CountPixels(shot, Strip().adjusted(0, 128, 0, 0), Window()), 96 * (Strip().height() - 128));
}

// Checks the arithmetic alone, without a widget. A client area 97 wide leaves a list of width 0
// with the line at its left edge. At 40 wide the line moves to 40 - 97 = -57 while the list's
// width stops at 0 instead of going negative. The picture keeps its 128 rows even where the area
// is only 10 high.
TEST(EventListLayout, TheListLeaves97PixelsOfAnyClientArea)
{
    struct Case {
        QRect client;
        QRect list, line, strip, picture;
    };
    const Case cases[] = {
        {{2, 20, 640, 300}, {2, 20, 543, 300}, {545, 20, 1, 300}, {546, 20, 96, 300}, {546, 20, 96, 128}},
        {{0, 0, 97, 100}, {0, 0, 0, 100}, {0, 0, 1, 100}, {1, 0, 96, 100}, {1, 0, 96, 128}},
        {{0, 0, 40, 10}, {0, 0, 0, 10}, {-57, 0, 1, 10}, {-56, 0, 96, 10}, {-56, 0, 96, 128}},  // the paint clips
    };
    for (const Case& c : cases) {
        const EventListLayout parts = LayOutEventList(c.client);
        EXPECT_EQ(parts.list, c.list) << c.client.width();
        EXPECT_EQ(parts.line, c.line) << c.client.width();
        EXPECT_EQ(parts.strip, c.strip) << c.client.width();
        EXPECT_EQ(parts.picture, c.picture) << c.client.width();
    }
}

TEST(LiveListRows, RowsOfTheirOwnColourCanBeReadInTheLightAndTheDarkPalette)
{
    LoadEnglishTexts();
    const QStringList event = {QStringLiteral("Granted"), QStringLiteral("4711"), QStringLiteral("Ann"),
                               QStringLiteral("A-1"), QStringLiteral("2026-12-15 08:01:00"), QStringLiteral("Hall"),
                               QStringLiteral("Front"), QStringLiteral("Front in")};
    const QStringList alarm = {QStringLiteral("Door open too long"), QStringLiteral("2026-12-15 08:01:00"),
                               QStringLiteral("Hall"), QStringLiteral("Front")};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        // New lists for each palette, so no rows or colours carry over from the light round to the
        // dark one.
        CAcDockEventList events;
        CAcDockAlarmList alarms;
        for (CAcDockLiveList* list : {static_cast<CAcDockLiveList*>(&events), static_cast<CAcDockLiveList*>(&alarms)}) {
            if (dark)
                list->setPalette(monitor_test::DarkPalette());
            list->resize(900, 200);
            list->show();
        }
        // The event list gets both row colours and the alarm list one, with a colour repeated on
        // neighbouring rows in each.
        events.AddRow(event, RefusedRowColour());
        events.AddRow(event, GrantedRowColour());
        events.AddRow(event, GrantedRowColour());
        alarms.AddRow(alarm, GrantedRowColour());
        alarms.AddRow(alarm, GrantedRowColour());
        // The helper returns the rows it finds unreadable, so an empty vector is the pass, and a
        // failure prints which rows they are.
        EXPECT_EQ(monitor_test::UnreadableRows(events.View()), std::vector<int>{}) << "events";
        EXPECT_EQ(monitor_test::UnreadableRows(alarms.View()), std::vector<int>{}) << "alarms";
        SaveWidgetPicture(events, dark ? "event-list-rows-dark.png" : "event-list-rows.png");
    }
}
