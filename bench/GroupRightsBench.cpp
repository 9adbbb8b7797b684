// group_rights_bench: the access-group page over many readers, offscreen.
//   group_rights_bench [--readers N] [--runs K]
// N readers (1,000) on N / 4 four-door controllers and a group with a right on every one. Load:
// the page shows the group (its rights read and put into the grid; goal under 100 ms). Save:
// another group without rights takes every right by Copy to All, then Save writes them through
// the scratch rights (goal under 2 s). Best and median of K runs (5). With KEEP set the
// temporary program folder stays.
#include "BenchProgram.h"
#include "access/personnel/group/GroupSite.h"
#include "access/shell/AcSites.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"
#include "ui/skin/Picture.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Run(CDataBase& db, const QString& sql, const QVariantList& params = {})
{
    if (db.Excute(sql, params) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(sql));
        std::exit(1);
    }
}

// Controllers 1.. with four doors and a reader each; group 7 may pass them all, group 8 none.
void Fill(int readers)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0) {
        std::fprintf(stderr, "cannot open the database\n");
        std::exit(1);
    }
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) ");
    Run(db, numbers + QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, CtrlType, DoorNum, CommMode, CommString, "
                                     "CommData2, CommAddress) SELECT i + 1, printf('Controller %04d', i), 65860, 4, 1, "
                                     "'127.0.0.1', 5005, 1 FROM n"),
        {(readers + 3) / 4});
    Run(db, numbers + QStringLiteral("INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName) SELECT i + 1, i / 4 + 1, i % 4, "
                                     "'Door ' || i FROM n"),
        {readers});
    Run(db, numbers + QStringLiteral("INSERT INTO Reader (ReaderID, DoorID, Ordinal, ReaderName) SELECT i + 1, i + 1, i % 4, "
                                     "'Reader ' || i FROM n"),
        {readers});
    Run(db, QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (7, 'All readers'), (8, 'Copies')"));
    Run(db, QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID, ModifyFlag) "
                           "SELECT 7, ReaderID, 0, 0, 0 FROM Reader"));
    if (db.TransCommit() < 0) {
        std::fprintf(stderr, "fill failed\n");
        std::exit(1);
    }
}

void Wait(CAcDockEmployeesPane& pane)
{
    while (pane.Slot().busy())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Select(CAcDockEmployeesPane& pane, const QString& name)
{
    pane.Tree()._SendSelChangingNotify();
    for (int i = 0; i < pane.Root()->childCount(); ++i)
        pane.Tree().SetSelectSilence(pane.Root()->child(i), pane.Root()->child(i)->text(0) == name);
    pane.Tree()._SendSelChangeNotify();
}

void Report(const char* name, std::vector<double> times, const char* goal)
{
    std::sort(times.begin(), times.end());
    std::printf("%-48s best %8.1f ms  median %8.1f ms  (goal: %s)\n", name, times.front(), times[times.size() / 2], goal);
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    int readers = 1000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--readers") && i + 1 < argc) {
            readers = std::max(2, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::printf("group_rights_bench [--readers N (1000)] [--runs K (5)]\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    const BenchProgram program;
    Fill(readers);

    std::unique_ptr<CAcSite> site = CreateAcSite(12);
    site->resize(1000, 700);
    if (site->Create(nullptr, 12) != 1) {
        std::fprintf(stderr, "the access-group site did not open\n");
        return 1;
    }
    auto* pane = dynamic_cast<CAcDockEmployeesPane*>(site->Pane(1));
    auto* page = dynamic_cast<CAcDockEmployeesProp*>(site->Pane(2));
    if (!pane || !page) {
        std::fprintf(stderr, "the site has no group pane and page\n");
        return 1;
    }
    Wait(*pane);
    if (page->RowCount() != readers) {
        std::fprintf(stderr, "the grid holds %d rows, not %d\n", page->RowCount(), readers);
        return 1;
    }

    std::vector<double> load, save;
    QElapsedTimer timer;
    for (int r = 0; r < runs; ++r) {
        Select(*pane, QStringLiteral("Copies"));
        timer.start();
        Select(*pane, QStringLiteral("All readers"));
        load.push_back(double(timer.nsecsElapsed()) / 1e6);

        // Group 8 takes every right of row 0 by Copy to All, then saves them; afterwards the
        // rights go again for the next run.
        Select(*pane, QStringLiteral("Copies"));
        page->SetMenuRow(0);
        page->Grid().Cells().CommitOption(0, group_rights::kRight, 1);
        page->OnGridEndEdit(0, group_rights::kRight);
        page->OnCmdMsg(record_frame::kCmdCopyToAll);
        timer.start();
        page->OnSave();
        Wait(*pane);
        save.push_back(double(timer.nsecsElapsed()) / 1e6);
        CDataBase db;
        db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile);
        if (db.Query(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE EmployeesID = 8")) < 0 || !db.HasData()
            || db.GetField(0).toInt() != readers) {
            std::fprintf(stderr, "the save did not write every right\n");
            return 1;
        }
        db.Excute(QStringLiteral("DELETE FROM EmployeesReader WHERE EmployeesID = 8"));
    }
    char name[64];
    std::snprintf(name, sizeof name, "load a group with %d rights", readers);
    Report(name, load, "under 100 ms");
    std::snprintf(name, sizeof name, "save %d granted rights (Copy to All)", readers);
    Report(name, save, "under 2 s");
    site->DestroySite();
    return 0;
}
