// face_download_bench: the download of N registered faces (2,000 by default) to one face terminal,
// from a fresh database through the face-terminal pane's download walk and the access data
// service to the face-terminal stub on loopback. The goal is under 30 s for 2,000 faces.
//   face_download_bench [--faces N]
#include "access/personnel/face/FaceWalks.h"
#include "access/service/AcServer.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"
#include "tools/ctrlsim/face/FaceTerminalSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The default count is also the base the time goal is scaled from, so changing it moves the goal
// for every other count.
constexpr int kDefaultFaces = 2000;
constexpr double kGoalSeconds = 30.0;
// The stub is constructed with this value and the terminal record carries it, so both ends of the
// connection hold the same password.
constexpr const char* kPassword = "be4c4";

// The walk needs a sink for its status lines; this one drops them, so the measured time holds no
// display or logging work.
class NoLines : public record_frame::StatusSink {
public:
    void toTop() override {}
    void line(const record_frame::StatusLine&) override {}
    void operatorLog(const record_frame::TextRef&, const QString&) override {}
};

// Gives each person an employee row, a card and a face feature, all in one transaction. The ids
// run from 1 to `faces` without gaps, which main relies on when it asks the stub for each person.
// The first negative result ends the loop and skips the commit.
bool FillDatabase(int faces)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0)
        return false;
    int r = 0;
    for (int i = 1; i <= faces && r >= 0; ++i) {
        r = db.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (?, ?)"),
                      {i, QStringLiteral("Face %1").arg(i)});
        if (r >= 0)
            r = db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (?, 0, ?)"),
                          {30000000 + i, i});
        if (r >= 0)
            r = db.Excute(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) "
                                         "VALUES (?, ?, ?, 1)"),
                          {i, QStringLiteral("AQIDBAUGBwgJ%1").arg(i), QStringLiteral("key-%1").arg(i)});
    }
    return r >= 0 && db.TransCommit() >= 0;
}

} // namespace

// Exits with 2 on a wrong argument and with 1 when the setup fails, the walk reports an error or a
// face is absent from the terminal. A missed time goal is only printed and leaves the exit code
// alone.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int faces = kDefaultFaces;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--faces") == 0 && i + 1 < argc) {
            faces = std::atoi(argv[++i]);
        } else {
            std::printf("face_download_bench [--faces N]: the download of N registered faces to one terminal\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    // The program folder is set before anything opens the database, so the run works on files in a
    // temporary folder that is deleted when main returns.
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    g_property.Initialize(folder.filePath(QStringLiteral("profile.xml")));
    SetDataProtectionKeyFile(QDir(folder.path()).filePath(QStringLiteral("datakey.bin")));

    facesim::FaceTerminalSim stub(kPassword);
    if (!stub.Start()) {
        std::fprintf(stderr, "face_download_bench: the stub could not listen\n");
        return 1;
    }
    CMirovDeviceData terminal;
    terminal.BioName = QStringLiteral("Bench");
    terminal.IPAddress = QStringLiteral("127.0.0.1");
    // The port is read from the stub, so this has to come after a successful Start().
    terminal.IPPort = stub.Port();
    terminal.BioPassWord = QString::fromLatin1(kPassword);
    CAcServer server;
    if (server.MirovDeviceAdd(terminal) < 0 || !FillDatabase(faces)) {
        std::fprintf(stderr, "face_download_bench: the database could not be filled\n");
        return 1;
    }

    std::atomic<int> stop{0};
    NoLines sink;
    std::vector<CMirovDeviceData> terminals{terminal};
    const auto start = Clock::now();
    // The walk calls back with a terminal, and the callback makes a service object sharing the
    // walk's stop flag. Nothing here sets that flag, so the walk runs to its end.
    const int result = face::runTerminalWalk(face::DownloadTexts(), stop, sink, terminals, [&](CMirovDeviceData& t) {
        return CAcServer(&stop).BioDownload(t, nullptr, nullptr);
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Counted on the stub after the clock has stopped, so the check adds nothing to the time and
    // does not depend on the walk's own result.
    int registered = 0;
    for (int i = 1; i <= faces; ++i)
        registered += stub.HasPerson(i) ? 1 : 0;
    // The goal grows with the count: 500 faces have to finish in 30 * 500 / 2000 = 7.5 s. The
    // product starts with a double, so small counts are not rounded down to zero.
    std::printf("faces %d, result %d, on the terminal %d, %.2f s (goal under %.0f s for 2,000: %s)\n", faces, result,
                registered, seconds, kGoalSeconds, seconds < kGoalSeconds * faces / kDefaultFaces ? "met" : "missed");
    stub.Stop();
    return result < 0 || registered != faces ? 1 : 0;
}
