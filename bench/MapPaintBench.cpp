// A monitoring floor map with 500 points, offscreen: the time of a full repaint at zoom 1 and at
// zoom 4, and what one blink step repaints (only the elements that stepped).
//   build/bench/map_paint [--elements N] [--rounds R] [--size WxH] [--blinking B]

#include "access/monitor/map/MapWnd.h"
#include "access/monitor/map/tests/MapProbes.h"
#include "ui/skin/Picture.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Draws a plain background with wall-like lines every 160 pixels across and every 120 down; at
// 1600x1000 that makes 10 vertical and 9 horizontal lines.
QImage FloorPlan(QSize size)
{
    QImage plan(size, QImage::Format_RGB32);
    plan.fill(QColor(236, 244, 252));
    QPainter p(&plan);
    p.setPen(QPen(QColor(60, 70, 90), 4));
    for (int x = 0; x < size.width(); x += 160)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 120)
        p.drawLine(0, y, size.width(), y);
    return plan;
}

// 500 points in a lattice over the map: doors, inputs, relays and cameras in turn.
void Populate(CMapWnd& wnd, int count)
{
    // Makes the lattice wider than it is high, and rounds the rows up so that every point has a
    // cell: 500 points give 28 columns and 18 rows, 504 cells.
    const int columns = std::max(1, int(std::sqrt(count * 1.6)));
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        // Eight consecutive points share a controller: i = 17 becomes ordinal 1 on controller 3.
        // As the kind follows i % 4, doors get only the ordinals 0 and 4, and their last two
        // numbers are 0 and 1 or 8 and 9.
        const int ctrl = 1 + i / 8;
        const int ordinal = i % 8;
        std::unique_ptr<CMapElement2> e;
        const QString name = QStringLiteral("Point %1").arg(i + 1);
        switch (i % 4) {
        case 0:
            e = std::make_unique<CElemDoor>(&wnd, 1, ctrl, ordinal, 0, name, ordinal, 2 * ordinal, 2 * ordinal + 1,
                                            QStringLiteral("In"), QStringLiteral("Out"));
            break;
        case 1:
            e = std::make_unique<CElemAlarm>(&wnd, 1, kElemAlarmInput, ctrl, ordinal, 0, name);
            break;
        case 2:
            e = std::make_unique<CElemRelay>(&wnd, 1, kElemRelay, ctrl, ordinal, 0, name);
            break;
        default:
            e = std::make_unique<CElemVideo>(&wnd, i % 16, name);
            break;
        }
        // Positions are spread over a range of 65535 in both directions, whatever the picture's
        // size. Multiplying before dividing keeps the integer fraction: column 27 of 28 gives
        // 63194 + 200 = 63394.
        e->SetMapPosition(QPoint(65535 * (i % columns) / columns + 200, 65535 * (i / columns) / rows + 200));
        wnd.AddElement(std::move(e));
    }
}

// Milliseconds per repaint.
struct Timing {
    double median = 0, p95 = 0, worst = 0;
};

// Uses repaint(), which paints before it returns, where update() would only queue the work and
// leave the clock nothing to measure. `rounds` must be at least 1, since the result indexes the
// sorted times; 60 rounds take index 30 as the median and index 57 as the 95th percentile.
Timing Measure(QWidget* vp, int rounds)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        vp->repaint();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

} // namespace

// Arguments are read in pairs; an unknown name is skipped with its value, and a last name without
// a value is ignored. The goals are only printed, so the exit code is 0 even when one is missed.
int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int elements = 500;
    int rounds = 60;
    int blinking = 25;
    int width = 1280;
    int height = 900;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--elements"))
            elements = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--blinking"))
            blinking = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--size"))
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }
    GetGlobalPicture()->Load(QStringLiteral(KORVEL_PROGRAM_DIR "/ioskin.dat"));
    if (!GetGlobalPicture()->HasLoad())
        std::printf("note: no skin picture at %s; elements draw nothing\n", KORVEL_PROGRAM_DIR "/ioskin.dat");

    // The window loads its background by path, so the plan goes through a file in the system's
    // temporary folder; the next run overwrites it.
    const QString planPath = QDir::tempPath() + QStringLiteral("/korvel_map_paint_plan.png");
    FloorPlan(QSize(1600, 1000)).save(planPath);
    auto timer = std::make_unique<map_test::ManualBlinkTimer>();
    // Taken before the window receives ownership of the timer. Moving the pointer leaves the timer
    // object in place, so the reference can fire blink steps by hand later.
    map_test::ManualBlinkTimer& tick = *timer;
    map_test::RecordingMapWnd wnd(CMapWnd::Mode::Monitoring, nullptr, std::move(timer));
    wnd.resize(width, height);
    wnd.show();
    wnd.SetName(QStringLiteral("Bench"));
    wnd.LoadBackground(planPath);
    Populate(wnd, elements);
    // Handles the events pending from showing and filling the window, so they do not fall into the
    // first timing.
    app.processEvents();

    std::printf("map_paint: %d elements, window %dx%d, %d rounds\n", elements, width, height, rounds);
    // The verdict uses the 95th percentile, so a good median does not hide frequent slow repaints.
    auto report = [&](const char* what) {
        const Timing t = Measure(wnd.viewport(), rounds);
        std::printf("  full repaint at %-24s median %6.2f ms, 95th %6.2f ms, worst %6.2f ms (goal < 16 ms: %s)\n", what,
                    t.median, t.p95, t.worst, t.p95 < 16 ? "met" : "missed");
    };
    report("zoom 1 (fit):");
    wnd.ToggleActualSize();
    for (int i = 0; i < 3; ++i)
        wnd.ZoomIn();
    app.processEvents();
    report("zoom 4 (actual size x4):");
    wnd.ToggleActualSize();
    app.processEvents();

    // One blink step with a few elements alarmed: what it repaints and how long that takes.
    const int spacing = std::max(1, wnd.ElementCount() / std::max(1, blinking)) | 1;  // odd: every kind in turn
    // Cameras are passed over without counting, so the list can end before `blinking` elements are
    // set. With 500 elements and 25 wanted, the spacing is 20 | 1 = 21, which visits 24 indexes; 6
    // of them are cameras and 18 elements are alarmed.
    for (int i = 0, set = 0; i < wnd.ElementCount() && set < blinking; i += spacing)
        if (wnd.Element(i)->Type() != kElemCamera) {
            wnd.Element(i)->SetState(2, false);  // doors and relays redraw once, inputs blink
            ++set;
        }
    // Counted before the timer fires, because a step may end an element's blinking; this is the
    // number the repainted rectangles are compared with.
    int alarmed = 0;
    for (int i = 0; i < wnd.ElementCount(); ++i)
        alarmed += wnd.Element(i)->BlinkCounter() >= 0;
    // Drops the rectangles recorded during setup and by SetState, so that what follows belongs to
    // the one step.
    wnd.invalidated.clear();
    tick.Fire();
    QRegion region;
    double area = 0;
    // The region merges overlapping rectangles for the repaint, while the area adds each in full,
    // so the printed percentage counts overlaps twice.
    for (const QRect& r : wnd.invalidated) {
        region += r;
        area += double(r.width()) * r.height();
    }
    QElapsedTimer clock;
    clock.start();
    wnd.viewport()->repaint(region);
    const double stepMs = clock.nsecsElapsed() / 1e6;
    // The goal compares numbers only: one recorded rectangle for each element that was blinking.
    std::printf("  blink step: %d elements stepped, %zu rectangles repainted (%.1f%% of the window), %.2f ms (goal: "
                "only the stepped elements: %s)\n",
                alarmed, wnd.invalidated.size(), 100.0 * area / (double(width) * height), stepMs,
                int(wnd.invalidated.size()) == alarmed ? "met" : "missed");
    // The list is not cleared between the two steps, so the printed number is their sum.
    wnd.invalidated.clear();
    tick.Fire();
    tick.Fire();
    std::printf("  the next two steps repaint %zu rectangles (the inputs that still blink)\n", wnd.invalidated.size());
    return 0;
}
