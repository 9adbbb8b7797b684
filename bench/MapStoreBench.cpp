// Saving and loading a floor map of 100 doors and 400 inputs and relays (25 controllers of four
// doors) in a fresh program folder: median and 95th percentile of each.
//   build/bench/map_store [--rounds R] [--controllers C]

#include "access/monitor/map/MapStore.h"
#include "access/service/AcServer.h"
#include "controller/ControllerData.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Stored as CtrlType below, next to a DoorNum of 4; the two describe the same controller and have
// to change together.
constexpr quint32 kFourDoorType = 0x10144;
constexpr double kGoalMs = 150;

struct Timing {
    double median = 0, p95 = 0;
};

// Times run alone, once per round, with the clock restarted before each call. The first false ends
// the series, so the figures of a full series come from successful rounds only. rounds must be at
// least 1, since the indexes below need one sample; main raises smaller values.
Timing Measure(int rounds, const std::function<bool()>& run)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        if (!run()) {
            std::printf("  a round failed\n");
            return {};
        }
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Integer indexes into the sorted times: 20 rounds give ms[10] as the median and 20 * 95 / 100
    // = 19, the slowest round, as the 95th percentile. With one round both are ms[0].
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void Report(const char* what, const Timing& t)
{
    std::printf("  %-28s median %7.2f ms, 95th %7.2f ms (goal < %.0f ms: %s)\n", what, t.median, t.p95, kGoalMs,
                t.p95 < kGoalMs ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 20;
    int controllers = 25;
    // Arguments are read as name and value pairs: an unknown pair is passed over, and a last name
    // without a value is ignored. Text that is no number reads as 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--controllers"))
            controllers = std::max(1, std::atoi(argv[i + 1]));
    }
    // Declared before the server and the store, so the folder is removed after both are gone. The
    // program folder has to be set before the database is first opened.
    QTemporaryDir folder;
    SetProgramFolder(folder.path() + QStringLiteral("/"));
    {
        CDataBase db;
        if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0) {
            std::printf("map_store: the database could not be made\n");
            return 1;
        }
    }

    // Each controller: its four doors, four inputs, four extended inputs, four relays and four
    // extended relays on the map.
    MapSaveInput input;
    input.name = QStringLiteral("Bench");
    input.channelCount = 16;
    const QString picture = folder.path() + QStringLiteral("/plan.png");
    QImage(1600, 1000, QImage::Format_RGB32).save(picture);
    input.picturePath = picture;
    CAcServer server;
    int n = 0;
    for (int c = 0; c < controllers; ++c) {
        CControllerData controller;
        controller.CtrlName = QStringLiteral("Controller %1").arg(c + 1);
        controller.CtrlType = kFourDoorType;
        controller.DoorNum = 4;
        controller.CommMode = 1;
        controller.CommString = QStringLiteral("127.0.0.1");
        controller.CommData2 = 6000 + c;
        controller.CommAddress = 1;
        // The add has to come before the points: they take their ctrlId from controller.CtrlID,
        // which nothing in this loop sets.
        if (server.CtrlAdd(controller) < 0) {
            std::printf("map_store: controller %d could not be added\n", c + 1);
            return 1;
        }
        for (int type : {kElemDoor, kElemAlarmInput, kElemExtAlarmInput, kElemRelay, kElemExtRelay})
            for (int ordinal = 0; ordinal < 4; ++ordinal, ++n) {
                MapStoredPoint p;
                p.point.type = type;
                p.point.ctrlId = controller.CtrlID;
                p.point.ordinal = ordinal;
                // n runs on across controllers, 20 points each, so 25 controllers give 0 to 499.
                // The remainder keeps both coordinates in 0..65535: point 68 has y = 68 * 977 =
                // 66436, which wraps to 900.
                p.position = QPoint(n * 131 % 65536, n * 977 % 65536);
                // Doors take channels 0 to 15 in turn, matching channelCount; the second
                // controller's doors are points 20 to 23 and get 4 to 7.
                p.videoId = type == kElemDoor ? n % 16 : -1;
                input.points.push_back(p);
            }
    }

    MapStore store;
    MapSaveOutcome saved;
    // Left out of the timings. It creates the map whose id and picture path go back into input, so
    // that the rounds below save over that map.
    if (store.Save(input, saved) < 0) {
        std::printf("map_store: the first save failed\n");
        return 1;
    }
    input.mapId = saved.mapId;
    input.picturePath = saved.picturePath;
    std::printf("map_store: %d controllers, %zu points (%d doors), %d rounds\n", controllers, input.points.size(),
                controllers * 4, rounds);
    Report("save (existing map):", Measure(rounds, [&] { return store.Save(input, saved) == 0; }));
    MapContent content;
    // A round counts only if the point total matches too. content is reused, so points piling up
    // from one load to the next would fail the round.
    Report("load:", Measure(rounds, [&] {
               return store.Load(saved.mapId, 16, [](int channel) { return QStringLiteral("Channel %1").arg(channel + 1); },
                                 content) == 1
                      && content.points.size() == input.points.size();
           }));
    // Copied after the first save, so it carries the stored picture path. Each round deletes the
    // map it made, which keeps the number of maps the same for every round; the time covers both
    // steps.
    MapSaveInput fresh = input;
    fresh.mapId = -1;
    Report("new map saved and deleted:", Measure(rounds, [&] {
               MapSaveOutcome out;
               MapDeleteOutcome gone;
               return store.Save(fresh, out) == 0 && store.Delete(out.mapId, QString(), gone) == 1;
           }));
    return 0;
}
