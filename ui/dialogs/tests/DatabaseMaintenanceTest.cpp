// Backup, import and the two clear commands of the database maintenance.
#include "DialogTestSupport.h"

#include "core/db/DbBackup.h"
#include "core/db/DbSchema.h"
#include "ui/dialogs/DatabaseMaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <thread>

namespace {

// Runs the maintenance functions against a real database file: a backup into a dated folder, an
// import that replaces the live file, and clears of the whole database or of records within a
// range. The fixture tests start from the fresh program folder and open connection of DialogTest,
// call one function, and then read tables, files and the newest log row back through m_db or the
// file system. The two tests without the fixture check pure functions. Where the live file is
// damaged or raced for, m_db is closed first and opened again before anything is read.
class MaintenanceTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it replaces g_user with a blank CUser, so an id set before it
        // would be lost.
        DialogTest::SetUp();
        g_user.m_nUserID = 1;  // logged in, so that the commands write their log rows
    }
    QString LiveDatabase() const { return DatabaseFilePath(QStringLiteral("Property2.mdb")); }
    // A backup to import: controller 3 and face terminal 1, neither marked for a download. The
    // live database then loses the controller.
    QString UnmarkedBackup()
    {
        // Both tables are emptied first so that the fixed ids 3 and 1 can be inserted again. The
        // damaged-file test calls this once per loop round on the same database, where the import
        // of the round before has put both rows back.
        Exec(QStringLiteral("DELETE FROM Controller"));
        Exec(QStringLiteral("DELETE FROM BioDevice"));
        Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName) VALUES (3, 'Gate')"));
        // Sets the mark to 0 whatever the insert left in it, so that a 2 seen after an import can
        // only come from the import.
        Exec(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
        Exec(QStringLiteral("INSERT INTO BioDevice (BioID, BioName, ModifyFlag) VALUES (1, 'Face', 0)"));
        const QString source = Path(QStringLiteral("import.mdb"));
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // method returns a QString.
        EXPECT_EQ(CopyDatabaseFile(LiveDatabase(), source), 0);
        // From here on controller 3 exists only in the backup. A test that finds it in the live
        // file knows that the restored content is there; the test with the second program polls
        // for exactly that.
        Exec(QStringLiteral("DELETE FROM Controller"));
        return source;
    }

    // One row in every table that Clear touches, plus a custom week and holiday schedule and access group.
    void FillAccessSide()
    {
        // The custom ids lie above those of the built-in rows (weeks 0 and 1, holiday 0, groups 0
        // and 1). A clear that keeps the custom week therefore leaves three weeks, and one that
        // drops it leaves "0,1".
        Exec(QStringLiteral("INSERT INTO WeekSchedule (WeekID, WeekName) VALUES (5, 'Office')"));
        Exec(QStringLiteral("INSERT INTO HolidaySchedule (HolidayID, HolidayName) VALUES (3, 'Summer')"));
        Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (4, 'Staff')"));
        Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')"));
        // The following rows refer to those above and to each other: the controller to week 5,
        // employee 9 to department 2 and group 4, the event to employee 9 and controller 3. The
        // referenced rows go in first.
        Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, ArmSchedule) VALUES (3, 'Gate', 5)"));
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID, EmployeesID) "
                            "VALUES (9, 'Ann', 2, 4)"));
        Exec(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime) VALUES (1, 9, 3, '2024-05-09 08:00:00')"));
        Exec(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (1, '2024-05-09 08:00:00', 'x')"));
    }
};

TEST(BackupFolder, DatedFolderUnderTheChosenOneWithOneSeparator)
{
    const QDate day(2024, 5, 9);
    // A folder without a closing separator gets one before the date, while the root is itself a
    // separator and must not turn into "//2024-05-09/".
    EXPECT_EQ(BackupFolderPath(QStringLiteral("/media/usb"), day), QStringLiteral("/media/usb/2024-05-09/"));
    EXPECT_EQ(BackupFolderPath(QStringLiteral("/"), day), QStringLiteral("/2024-05-09/"));
}

TEST(ManageDatabase, ReplacedWinsOverCleared)
{
    // The four pairs are the whole truth table. The caller gets a single number, so when both
    // happened the clear goes unreported and the result is 1.
    EXPECT_EQ(ManageDatabaseResult(true, true), 1);
    EXPECT_EQ(ManageDatabaseResult(true, false), 1);
    EXPECT_EQ(ManageDatabaseResult(false, true), 2);
    EXPECT_EQ(ManageDatabaseResult(false, false), 0);
}

TEST_F(MaintenanceTest, BackupReplacesAnEarlierCopyAndLeavesNoWorkingFiles)
{
    const QString folder = BackupFolderPath(Path(QStringLiteral("backups")), QDate(2024, 5, 9));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Success is 1 here, whereas CopyDatabaseFile, ImportDatabase and ClearDatabase report it with
    // 0.
    ASSERT_EQ(BackupDatabaseTo(folder), 1);
    // Added between the two backups, so that finding department 2 in the copy proves that the
    // second backup replaced the first.
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')"));
    ASSERT_EQ(BackupDatabaseTo(folder), 1) << "a second backup on the same day";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Property2.mdb")});
    {
        // The inner block ends the life of the connection object and its query before
        // removeDatabase is called, which Qt requires: a connection still referenced there would
        // be reported as in use.
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-check"));
        copy.setDatabaseName(folder + QStringLiteral("Property2.mdb"));
        ASSERT_TRUE(copy.open());
        QSqlQuery q(QStringLiteral("SELECT DepartmentName FROM Department WHERE DepartmentID = 2"), copy);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Sales"));
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("backup-check"));
    EXPECT_EQ(LastLogText(), LangText(0, 3, 68));
}

TEST_F(MaintenanceTest, ALeftOverSecondFileMakesTheReplacementFailWithTheTargetUnchanged)
{
    const QString target = Path(QStringLiteral("Property2.mdb"));
    for (const QString& name : {target, target + u'2'}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // 0 means failure here. The file with 2 appended is in the way, so the target must keep its
    // bytes and the copy, made under the name with 1 appended, must not stay behind.
    EXPECT_EQ(ReplaceFileByCopy(target, LiveDatabase()), 0);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(target + u'1')) << "the copy is deleted";
    EXPECT_EQ(ReplaceFileByCopy(Path(QStringLiteral("other.mdb")), Path(QStringLiteral("missing.mdb"))), 0);
}

// The controllers and the face terminals hold the records of the replaced database: the import
// sends every one of them in full again, whichever workspace ran it.
TEST_F(MaintenanceTest, ImportReplacesTheContentAndMarksEveryControllerAndTerminal)
{
    const QString source = UnmarkedBackup();
    // Controller 4 is only in the live file and controller 3 only in the backup, so the two
    // lookups after the import tell which content is live. m_db stays open across the import and
    // has to see the new content.
    Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName) VALUES (4, 'Lift')"));

    ASSERT_EQ(ImportDatabase(source), 0);
    EXPECT_EQ(Count(QStringLiteral("Controller"), QStringLiteral("CtrlID = 4")), 0) << "the old content is gone";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM Controller WHERE CtrlID = 3")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM BioDevice WHERE BioID = 1")).toInt(), 1);
    EXPECT_EQ(LastLogText(), LangText(0, 3, 75));
}

// The case a restore is for: the live file is damaged. It takes the backup's content, and the
// marks are stamped above every stamp the damaged file handed out, so that no download that
// read it clears them.
TEST_F(MaintenanceTest, DamagedLiveFileIsReplacedByTheBackup)
{
    // Three kinds of damage: a valid header with pages missing behind it, a ruined header
    // (SQLite's takes the first 100 bytes), and a file of length zero, which SQLite by itself
    // would open as a new, empty database.
    enum class Damage { CutToHalf, HeaderOverwritten, Emptied };
    for (const Damage damage : {Damage::CutToHalf, Damage::HeaderOverwritten, Damage::Emptied}) {
        SCOPED_TRACE(int(damage));
        const QString source = UnmarkedBackup();
        Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName) VALUES (4, 'Lift')"));
        for (int i = 0; i < 200; ++i) {  // stamps handed out, and pages beyond the first ones
            Exec(QStringLiteral("UPDATE Controller SET CtrlName = ? WHERE CtrlID = 4"), {QStringLiteral("Lift %1").arg(i)});
            Exec(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (1, '2024-05-09 08:00:00', ?)"),
                 {QString(200, QChar(u'a' + i % 26))});
        }
        // Has to be read before the damage, since the table may be unreadable afterwards. The
        // restored controller's stamp is later compared with this value.
        const qint64 handedOut = Scalar(QStringLiteral("SELECT MAX(Stamp) FROM ModifyStamps")).toLongLong();
        // Moves what is still in the write-ahead log into the main file and empties the log.
        // Otherwise the log could hold intact pages, and the damage would not reach the newest
        // content.
        ASSERT_GE(m_db.Query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), 0);
        m_db.Close();
        {
            QFile file(LiveDatabase());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            switch (damage) {
            case Damage::CutToHalf: ASSERT_TRUE(file.resize(file.size() / 2)); break;
            case Damage::HeaderOverwritten: ASSERT_EQ(file.write(QByteArray(100, 'x')), 100); break;
            case Damage::Emptied: ASSERT_TRUE(file.resize(0)); break;
            }
        }

        ASSERT_EQ(ImportDatabase(source), 0);
        ASSERT_EQ(Open(m_db), 0);
        EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(Count(QStringLiteral("Controller"), QStringLiteral("CtrlID = 4")), 0) << "the damaged content is gone";
        EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM Controller WHERE CtrlID = 3")).toInt(), 2);
        EXPECT_GT(Scalar(QStringLiteral("SELECT ModifyStamp FROM Controller WHERE CtrlID = 3")).toLongLong(), handedOut);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM BioDevice WHERE BioID = 1")).toInt(), 1);
        EXPECT_EQ(LastLogText(), LangText(0, 3, 75));
    }
}

// A second program takes the write lock the moment the restored content shows and keeps it until
// the import has ended: the restored controllers and terminals must be marked all the same.
TEST_F(MaintenanceTest, ASecondProgramsLockRightAfterTheRestoreLeavesNoRestoredControllerUnmarked)
{
    const QString source = UnmarkedBackup();
    m_db.Close();

    // The flag is atomic because this thread polls it while the import thread sets it. rc can be a
    // plain int: it is read only after join, which orders the write before the read.
    std::atomic<bool> done{false};
    int rc = 1;
    std::thread import([&] {
        rc = ImportDatabase(source);
        done = true;
    });
    bool held = false;
    {
        // Opened in this thread because a Qt database connection may be used only in the thread
        // that created it.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second-program"));
        other.setDatabaseName(LiveDatabase());
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
        ASSERT_TRUE(other.open());
        // Ends once the lock is held or the import is over. A query or BEGIN that fails just leads
        // to another round. If the import finishes first, held stays false and the checks below
        // still apply.
        while (!done && !held) {
            QSqlQuery restored(QStringLiteral("SELECT COUNT(*) FROM Controller WHERE CtrlID = 3"), other);
            if (restored.next() && restored.value(0).toInt() == 1) {
                // Ends the read before the write transaction begins; a read left active could tie
                // the connection to an older snapshot, from which SQLite refuses to write.
                restored.finish();
                held = QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE"));
            }
        }
        import.join();
        // The lock is given up only after the join, so the import had to finish while it was held.
        if (held)
            QSqlQuery(other).exec(QStringLiteral("COMMIT"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second-program"));
    ASSERT_EQ(Open(m_db), 0);

    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM Controller WHERE CtrlID = 3")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ModifyFlag FROM BioDevice WHERE BioID = 1")).toInt(), 1);
    EXPECT_EQ(QDir(QFileInfo(LiveDatabase()).absolutePath()).entryList({QStringLiteral("*.import-*")}), QStringList())
        << "the marked copy is gone";
}

// A program killed during an import leaves its marked copy: the next import removes it, and
// leaves the copy of a program that still runs.
TEST_F(MaintenanceTest, AnImportRemovesTheCopiesOfImportsWhoseProgramEnded)
{
    const QDir folder = QFileInfo(LiveDatabase()).dir();
    const QString ended = QStringLiteral("Property2.mdb.import-999999999");  // above any process id
    const QString running = QStringLiteral("Property2.mdb.import-1");
    // The number at the end of a name is a process id. Process 1 runs on a Unix-like system for as
    // long as the system does, so its copy has to stay. The -wal companion of the ended program's
    // copy has to go too.
    for (const QString& name : {ended, ended + QStringLiteral("-wal"), running}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(ImportDatabase(UnmarkedBackup()), 0);
    // An exact list: it also shows that this import left no marked copy of its own.
    EXPECT_EQ(folder.entryList({QStringLiteral("*.import-*")}, QDir::Files), QStringList{running});
}

TEST_F(MaintenanceTest, ImportOfAFileThatIsNoDatabaseKeepsTheOldOne)
{
    const QString bogus = Path(QStringLiteral("Property2.txt"));
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    // Closed before the import so that the 8192 bytes are really in the file and it is refused for
    // its content, not for being empty.
    f.close();
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (2, 'Sales')"));
    EXPECT_LT(ImportDatabase(bogus), 0);
    EXPECT_EQ(Count(QStringLiteral("Department"), QStringLiteral("DepartmentID = 2")), 1);
}

TEST_F(MaintenanceTest, AccessClearKeepsTheBuiltInRowsOnly)
{
    FillAccessSide();
    ASSERT_EQ(ClearDatabase(AccessMaintenance()), 0);
    for (const char* table : {"EventRecord", "Controller", "Employee", "Department", "Door"})
        EXPECT_EQ(Count(QLatin1String(table)), 0) << table;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(WeekID) FROM WeekSchedule")).toString(), QStringLiteral("0,1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(HolidayID) FROM HolidaySchedule")).toString(), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(EmployeesID) FROM Employees")).toString(), QStringLiteral("0,1"));
    EXPECT_EQ(Count(QStringLiteral("\"User\"")), 1) << "operators are not the database's records";
    // The row 'x' from FillAccessSide is gone, and the clear's own entry has to be written after
    // the table is emptied to be found here.
    EXPECT_EQ(Count(QStringLiteral("Log")), 1) << "only the clear's own entry";
    EXPECT_EQ(LastLogText(), LangText(0, 3, 69));
}

TEST_F(MaintenanceTest, AttendanceClearKeepsSchedulesGroupsAndDevices)
{
    FillAccessSide();
    Exec(QStringLiteral("INSERT INTO AttResult (CauseDate, EmployeeID) VALUES ('2024-05-09 00:00:00', 9)"));
    ASSERT_EQ(ClearDatabase(AttendanceMaintenance()), 0);
    for (const char* table : {"AttResult", "EventRecord", "Controller", "Employee", "Department"})
        EXPECT_EQ(Count(QLatin1String(table)), 0) << table;
    // Built-in rows 0 and 1 plus the custom one of FillAccessSide; the access clear would leave
    // two.
    EXPECT_EQ(Count(QStringLiteral("WeekSchedule")), 3);
    EXPECT_EQ(Count(QStringLiteral("Employees")), 3);
}

TEST_F(MaintenanceTest, AFailingClearChangesNothing)
{
    FillAccessSide();
    MaintenanceVariant broken = AccessMaintenance();
    // Placed at index 3, so three statements have already run when this one fails, and only a
    // rollback brings their rows back. The variant is a copy, which keeps the shared one intact
    // for other tests.
    broken.clearStatements.insert(3, QStringLiteral("DELETE FROM NoSuchTable"));
    EXPECT_LT(ClearDatabase(broken), 0);
    EXPECT_EQ(Count(QStringLiteral("EventRecord")), 1) << "rolled back";
    EXPECT_EQ(Count(QStringLiteral("Controller")), 1);
}

TEST_F(MaintenanceTest, ClearRecordsByRangeIncludesBothBoundMinutes)
{
    struct Row {
        const char* time;
        bool deleted;
    };
    const Row rows[] = {{"2024-05-09 07:59:59", false}, {"2024-05-09 08:00:00", true},
                        {"2024-05-09 17:30:59", true}, {"2024-05-09 17:31:00", false}};
    for (const Row& r : rows) {
        Exec(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (NULL, ?, 'l')"), {QLatin1String(r.time)});
        Exec(QStringLiteral("INSERT INTO AlarmRecord (AlarmType, AriseTime) VALUES (1, ?)"), {QLatin1String(r.time)});
    }
    // The seconds 42 and 5 must not count: the range runs from 08:00:00 to 17:30:59. Taken
    // literally, it would leave the rows of 08:00:00 and 17:30:59 in place.
    const RecordRange range{false, QDateTime(QDate(2024, 5, 9), QTime(8, 0, 42)), QDateTime(QDate(2024, 5, 9), QTime(17, 30, 5))};
    ASSERT_EQ(ClearRecords(AccessMaintenance(), 0x1, range), 0);  // the log only
    for (const Row& r : rows) {
        EXPECT_EQ(Count(QStringLiteral("Log"), QStringLiteral("LogTime = ?"), {QLatin1String(r.time)}), r.deleted ? 0 : 1)
            << r.time;
    }
    EXPECT_EQ(Count(QStringLiteral("AlarmRecord")), 4) << "kinds not selected stay";
    EXPECT_EQ(LastLogText(), ClearRecordsLogText(AccessMaintenance(), 0x1, range));
}

TEST_F(MaintenanceTest, ClearRecordsLogTextJoinsTheLabelsInBitOrder)
{
    const RecordRange all;
    QStringList labels;
    for (unsigned id : {41u, 42u, 43u, 44u, 45u})
        labels << LangText(1, 15, id);
    // 0x1F has bits 0 to 4 set, which gives the five labels 41 to 45. A default range means all
    // records, so this text carries no dates.
    EXPECT_EQ(ClearRecordsLogText(AccessMaintenance(), 0x1F, all), FormatLangText(0, 3, 70, {labels.join(u'|')}));
    const RecordRange range{false, QDateTime(QDate(2024, 1, 2), QTime(3, 4)), QDateTime(QDate(2024, 1, 2), QTime(5, 6))};
    // 0x6 has bits 1 and 2 set, hence two labels. The bounds are logged as they are applied, from
    // second 00 of the first minute to second 59 of the last.
    EXPECT_EQ(ClearRecordsLogText(AttendanceMaintenance(), 0x6, range),
              FormatLangText(0, 3, 71,
                             {LangText(1, 15, 46) + u'|' + LangText(1, 15, 47), QStringLiteral("2024-01-02 03:04:00"),
                              QStringLiteral("2024-01-02 05:06:59")}));
    for (const MaintenanceVariant* variant : {&AccessMaintenance(), &AttendanceMaintenance()}) {
        for (const RecordKind& kind : variant->recordKinds)
            EXPECT_FALSE(LangText(1, 15, kind.labelId).isEmpty()) << kind.labelId;
    }
}

TEST_F(MaintenanceTest, AttendanceResultsAreClearedByTheirDay)
{
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (9, 'Ann')"));
    for (const char* day : {"2024-05-08 00:00:00", "2024-05-09 00:00:00", "2024-05-10 00:00:00"})
        Exec(QStringLiteral("INSERT INTO AttResult (CauseDate, EmployeeID) VALUES (?, 9)"), {QLatin1String(day)});
    // CauseDate holds midnight of its day, so the range from 00:00 to 23:59 matches the 9th alone;
    // midnight of the 10th lies just past its end.
    const RecordRange range{false, QDateTime(QDate(2024, 5, 9), QTime(0, 0)), QDateTime(QDate(2024, 5, 9), QTime(23, 59))};
    ASSERT_EQ(ClearRecords(AttendanceMaintenance(), 0x4, range), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(substr(CauseDate, 9, 2)) FROM AttResult")).toString(),
              QStringLiteral("08,10"));
}

} // namespace
