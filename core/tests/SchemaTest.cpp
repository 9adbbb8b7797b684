/*
 * Checks the schema that CreateSchema builds (tables, seeded rows, comparison of names, cascading
 * deletes, defaults) and the upgrade of older files. A test gets a fresh SQLite file on a
 * connection of its own, creates the schema and then questions the file with plain SQL, often
 * through sqlite_master, where SQLite keeps the text of tables, indexes and triggers. The upgrade
 * tests remove objects from a full schema to imitate an older file, then expect AddMissingIndexes
 * or AddMissingStamps to bring it back to the state recorded before.
 */
#include "core/db/DbSchema.h"
#include "core/db/SqliteExtensions.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A database file in a temporary folder, on a connection prepared as every connection of the
// system is: the Unicode collation installed before anything else runs.
class SchemaTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString connection;
    QSqlDatabase db;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Qt keeps connections by name for the whole process, and adding a name again replaces the
        // earlier connection; counting up keeps the names apart.
        static int counter = 0;
        connection = QStringLiteral("schema-test-%1").arg(++counter);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dir.filePath(QStringLiteral("Property2.mdb")));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // The variant holds a sqlite3 pointer, and data() gives the address of that pointer, hence
        // the cast to a pointer to pointer. The cast itself checks nothing, so the type name is
        // compared first.
        QVariant handle = db.driver()->handle();
        ASSERT_STREQ(handle.typeName(), "sqlite3*");
        ASSERT_EQ(InstallSqliteExtensions(*static_cast<sqlite3**>(handle.data())), 0);
    }

    void TearDown() override
    {
        db.close();
        // Qt cannot cleanly remove a connection while a QSqlDatabase still refers to it, so the
        // member is emptied before removeDatabase.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }

    // Keeps the error text for the caller's message, because the query is gone on return; the next
    // call overwrites it. Ending the query here also leaves no open statement to hinder a later
    // DROP, rollback or close.
    bool Exec(const QString& sql)
    {
        QSqlQuery query(db);
        const bool ok = query.exec(sql);
        lastError = query.lastError().text();
        return ok;
    }

    // Gives the first column of the first row. A failed statement or an empty result counts as a
    // test failure, but the test goes on with an invalid value, which reads as 0 or as empty text.
    QVariant Scalar(const QString& sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return {};
        }
        return query.value(0);
    }

    // In LIKE an underscore matches any character, so it is escaped to stand for itself;
    // unescaped, the filter would also drop a table named, say, sqliteX.
    QSet<QString> TablesInFile()
    {
        QSet<QString> names;
        QSqlQuery query(db);
        // SQLite's own tables (sqlite_sequence of AUTOINCREMENT) are not the schema's.
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (query.next())
            names.insert(query.value(0).toString());
        return names;
    }

    QString lastError;
};

} // namespace

TEST_F(SchemaTest, CreatesEveryTableUnderTheNamesTheStatementsUse)
{
    ASSERT_EQ(CreateSchema(db), 0);

    const QStringList names = SchemaTableNames();
    // The set swallows duplicates, so a smaller size than that of the list means a name was
    // declared twice. Comparing it with the file then finds a table absent on either side.
    const QSet<QString> declared(names.begin(), names.end());
    EXPECT_EQ(declared.size(), names.size()) << "a table is declared twice";
    EXPECT_EQ(TablesInFile(), declared);

    // The statements of the system name these tables, letter case included.
    const QStringList used = {
        "Version", "User", "Log", "WeekSchedule", "HolidaySchedule", "Controller", "Door", "Reader", "Alarm",
        "SerialPort", "Department", "Employees", "Employee", "Card", "EmpExtInfo", "EmployeesReader",
        "EmployeesReaderTemp", "Fingerprint", "BioDevice", "BioFeature", "Lift", "LiftTemp", "APGroup",
        "APGroupReader", "APRecord", "EventRecord", "EventRecordRT", "AlarmRecord", "AlarmRecordRT", "Video", "Map",
        "MapElement", "MapVideos", "SMTPServer", "AttGlobalRegular", "AttDayRegular", "AttHoliday", "AttShift",
        "AttLeave", "AttOvertime", "AttSignCard", "AttResult"};
    // SQLite ignores letter case in table names but this lookup does not, so a declared name that
    // differs just in case is caught.
    for (const QString& name : used)
        EXPECT_TRUE(declared.contains(name)) << name.toStdString();

    // The event tables grow: a time filter must not scan them.
    QSqlQuery plan(db);
    // The fourth column of the plan, value(3), is the readable step; a full scan would not say
    // USING INDEX. The times are text with the largest unit first, so text order is time order and
    // BETWEEN can use an index.
    ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM EventRecord WHERE AriseTime "
                                         "BETWEEN '2024-01-01 00:00:00' AND '2024-01-31 23:59:59'")));
    ASSERT_TRUE(plan.next());
    EXPECT_TRUE(plan.value(3).toString().contains(QStringLiteral("USING INDEX")))
        << plan.value(3).toString().toStdString();
}

TEST_F(SchemaTest, SeedsTheBuiltInRows)
{
    ASSERT_EQ(CreateSchema(db), 0);

    // Both sides are compared as text, so the number 1 and the string "1" are equal.
    struct Case { const char* sql; QVariant expected; };
    // A segment holds the end time in its upper 16 bits and the start in the lower: 23:59 is 59 *
    // 256 + 23 = 15127, and 15127 * 65536 = 991363072 with a start of 0. In SQL a NULL makes a
    // whole || or + expression NULL, so the joined and summed cases also fail if one of their
    // columns was left without a value.
    const Case cases[] = {
        {"SELECT VersionSN FROM Version", "229"},
        {"SELECT COUNT(*) FROM Version", 1},
        {"SELECT UserName FROM [User] WHERE UserID = 1", "Administrator"},
        {"SELECT UserPassword FROM [User] WHERE UserID = 1", ""},
        {"SELECT AcRight || AtRight FROM [User] WHERE UserID = 1", QString(40, u'F')},
        // Week 0 passes all day, every day (00:00-23:59 as minute * 256 + hour); week 1 never.
        {"SELECT COUNT(*) FROM WeekSchedule WHERE W0Seg1 = 991363072 AND W3Seg1 = 991363072 AND W6Seg1 = 991363072 "
         "AND W0Seg2 = 0 AND W6Seg3 = 0 AND WeekID = 0",
         1},
        {"SELECT W0Seg1 + W1Seg1 + W2Seg1 + W3Seg1 + W4Seg1 + W5Seg1 + W6Seg1 + W6Seg3 FROM WeekSchedule "
         "WHERE WeekID = 1",
         0},
        {"SELECT COUNT(*) FROM HolidaySchedule WHERE HolidayID = 0 AND Date1 = -1 AND Date16 = -1", 1},
        {"SELECT GROUP_CONCAT(EmployeesID) FROM Employees", "0,1"},
        {"SELECT COUNT(*) FROM EmpExtInfo WHERE ExtID BETWEEN 0 AND 3 AND ExtInfoName IS NULL", 4},
        {"SELECT Mode || ',' || FaultTime1 || ',' || FaultTime2 || ',' || FaultTime3 || ',' || AbsentMode || ',' || "
         "ShiftDayOTFlag || ',' || ShiftDayOTRate || ',' || RestDayOTFlag || ',' || RestDayOTRate || ',' || "
         "HolidayOTFlag || ',' || HolidayOTRate || ',' || DefaultTimes || ',' || OTLimit || ',' || AbsentMode2 "
         "FROM AttGlobalRegular WHERE GRegularID = 1",
         "0,10,30,60,0,0,15,0,20,0,30,480,5,0"},
        {"SELECT Port || ',' || EnableEvent || ',' || EnableAlarm || ',' || EnableCare || ',' || ArriveTime || ',' || "
         "Server || Account || Password FROM SMTPServer WHERE SmtpID = 1",
         "25,0,0,0,2304,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scalar(QString::fromUtf8(c.sql)).toString(), c.expected.toString()) << c.sql;
}

TEST_F(SchemaTest, NamesCompareWithoutRegardToCaseInEveryScript)
{
    ASSERT_EQ(CreateSchema(db), 0);
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code) VALUES (7, 'Jürgen', 'ä-12')")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (3, 'Éclairage')")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName) VALUES (4, 'Дверь Север')")));

    struct Case { const char* sql; int expected; };
    // SQLite's built-in NOCASE folds ASCII letters alone, so Ü, É and Cyrillic depend on the
    // installed collation. Case is ignored but accents are not: 'Jurgen' must not find 'Jürgen'.
    // The LIKE case is separate, because LIKE does not use a column's collation and by default
    // folds ASCII alone too.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM Employee WHERE EmployeeName = 'JÜRGEN' AND Code = 'Ä-12'", 1},
        {"SELECT COUNT(*) FROM Employee WHERE EmployeeName = 'Jurgen'", 0},
        {"SELECT COUNT(*) FROM Department WHERE DepartmentName = 'éCLAIRAGE'", 1},
        {"SELECT COUNT(*) FROM Controller WHERE CtrlName = 'дверь север'", 1},
        {"SELECT COUNT(*) FROM [User] WHERE UserName = 'ADMINISTRATOR'", 1},
        {"SELECT COUNT(*) FROM Employee WHERE EmployeeName LIKE '%ÜRG%'", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scalar(QString::fromUtf8(c.sql)).toInt(), c.expected) << c.sql;
}

TEST_F(SchemaTest, DeletesTakeDependentRowsAlongAndKeepRecords)
{
    ASSERT_EQ(CreateSchema(db), 0);
    // One controller with a door, a reader and its alarm row; employee 5 in group 2 with
    // every kind of dependent row; anti-passback group 3; map 7.
    const char* setup[] = {
        "INSERT INTO Controller (CtrlID, CtrlName) VALUES (1, 'C1')",
        "INSERT INTO Alarm (CtrlID) VALUES (1)",
        "INSERT INTO Door (DoorID, CtrlID, Ordinal, DoorName) VALUES (10, 1, 0, '1')",
        "INSERT INTO Reader (ReaderID, DoorID, Ordinal, ReaderName) VALUES (20, 10, 0, 'In')",
        "INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (2, 'Staff')",
        "INSERT INTO EmployeesReader (EmployeesID, ReaderID) VALUES (1, 20), (2, 20)",
        "INSERT INTO EmployeesReaderTemp (ReaderID) VALUES (20)",
        "INSERT INTO Employee (EmployeeID, EmployeeName, EmployeesID) VALUES (5, 'Ann', 2)",
        "INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (1234, 0, 5)",
        "INSERT INTO Fingerprint (EmpID, Template) VALUES (5, '0AF0')",
        "INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey) VALUES (5, 'f', 'k')",
        "INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1) VALUES (5, 1, -1)",
        "INSERT INTO LiftTemp (CtrlID, LiftLvl1) VALUES (1, -1)",
        "INSERT INTO APGroup (APGroupID, APGroupName) VALUES (3, 'Lobby')",
        "INSERT INTO APGroupReader (ReaderID, APGroupID) VALUES (20, 3)",
        "INSERT INTO APRecord (EmployeeID, APGroupID, ReaderID) VALUES (5, 3, 1)",
        "INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime) VALUES (0, 5, 1, '2024-05-09 08:00:00')",
        "INSERT INTO AttSignCard (EmployeeID, AriseTime) VALUES (5, '2024-05-09 08:00:00')",
        "INSERT INTO AttLeave (LeaveID, EmployeeID, LDateStart, LDateEnd) VALUES "
        "(1, 5, '2024-05-10 00:00:00', '2024-05-10 00:00:00')",
        "INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd) VALUES "
        "(5, '2024-05-09 18:00:00', '2024-05-09 20:00:59')",
        "INSERT INTO AttShift (EmployeeID, SessionDate) VALUES (5, '2024-05-01 00:00:00')",
        "INSERT INTO AttResult (CauseDate, EmployeeID) VALUES ('2024-05-09 00:00:00', 5)",
        "INSERT INTO Map (MapID, MapName) VALUES (7, 'Ground floor')",
        "INSERT INTO MapElement (MapID, CtrlID, AlarmSource, Type, RelPos) VALUES (7, 1, 0, 1, 0)",
        "INSERT INTO MapVideos (MapID, Video, RelPos) VALUES (7, 0, 0)",
    };
    // The order of the list matters: a row comes after those it refers to, such as door after
    // controller and reader after door, since foreign keys would refuse it otherwise.
    for (const char* sql : setup)
        ASSERT_TRUE(Exec(QString::fromUtf8(sql))) << sql << ": " << lastError.toStdString();

    // One delete and the rows expected to be left afterwards in the tables it may touch.
    struct Case {
        const char* remove;
        std::vector<std::pair<const char*, int>> counts; // table, rows left
    };
    // The first case reaches over several levels: the controller takes its door, the door its
    // reader, and the reader its rows in the group tables. In the third, EmployeesReader starts
    // with a row for group 1 and one for group 2, so removing group 2 leaves 1; the employee of
    // that group stays.
    const Case cases[] = {
        // A controller's rows go with it (its rebuild and delete rely on that); its events,
        // which the code has detached, and its map points stay.
        {"DELETE FROM Controller WHERE CtrlID = 1",
         {{"Door", 0}, {"Reader", 0}, {"Alarm", 0}, {"EmployeesReader", 0}, {"EmployeesReaderTemp", 0},
          {"APGroupReader", 0}, {"Lift", 0}, {"LiftTemp", 0}, {"EventRecord", 1}, {"MapElement", 1}}},
        // An employee's keyed rows go with him; cards, events and the face feature stay for the
        // code to release or to remove from the terminals.
        {"DELETE FROM Employee WHERE EmployeeID = 5",
         {{"Fingerprint", 0}, {"Lift", 0}, {"APRecord", 0}, {"AttSignCard", 0}, {"AttLeave", 0}, {"AttOvertime", 0},
          {"AttShift", 0}, {"AttResult", 0}, {"Card", 1}, {"EventRecord", 1}, {"BioFeature", 1}}},
        {"DELETE FROM Employees WHERE EmployeesID = 2", {{"EmployeesReader", 1}, {"Employee", 1}}},
        {"DELETE FROM APGroup WHERE APGroupID = 3", {{"APGroupReader", 0}, {"APRecord", 0}}},
        {"DELETE FROM Map WHERE MapID = 7", {{"MapElement", 0}, {"MapVideos", 0}}},
    };
    for (const Case& c : cases) {
        // Each delete runs in a transaction that is rolled back, so the next case starts from the
        // full setup and the order of the cases does not matter.
        ASSERT_TRUE(db.transaction());
        EXPECT_TRUE(Exec(QString::fromUtf8(c.remove))) << c.remove << ": " << lastError.toStdString();
        for (const auto& [table, rows] : c.counts)
            EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(table))).toInt(), rows)
                << c.remove << " -> " << table;
        ASSERT_TRUE(db.rollback());
    }

    // A schedule still in use cannot go: the deletes re-point its users first.
    EXPECT_FALSE(Exec(QStringLiteral("DELETE FROM WeekSchedule WHERE WeekID = 1")));
    EXPECT_FALSE(Exec(QStringLiteral("DELETE FROM HolidaySchedule WHERE HolidayID = 0")));
    // Both seeded weeks, 0 and 1, are still there after the refused delete.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM WeekSchedule")).toInt(), 2);
}

TEST_F(SchemaTest, RowsInsertedWithoutOptionalColumnsTakeTheDefaultsTheCodeReadsAsState)
{
    ASSERT_EQ(CreateSchema(db), 0);
    // As the attendance build adds a controller and the Excel import adds an employee.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, CtrlType, DoorNum, ProgCard) "
                                    "VALUES (2, 'C2', 66070, 4, '0')")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, EmployeesID, ModifyFlag) "
                                    "VALUES (0, 'Bo', 1, 1)")));
    // Just the key and the name are given, so ModifyFlag and UseType must come from the column
    // defaults.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO BioDevice (BioID, BioName) VALUES (1, 'Gate')")));

    struct Case { const char* sql; const char* expected; };
    // ProgCard was inserted as the text '0', yet typeof gives integer: SQLite converts the value
    // to the column's type affinity when storing it. The queries without WHERE rely on their table
    // holding the single row inserted above. A column without a default would be NULL and would
    // turn the joined text into NULL.
    const Case cases[] = {
        // Sent in full by the next download, not the enrolment controller, armed by week 1.
        {"SELECT ModifyFlag || ',' || UseType || ',' || ArmSchedule || ',' || ArmHSchedule || ',' || IsAlarmCtrl "
         "FROM Controller WHERE CtrlID = 2",
         "2,2,1,0,0"},
        {"SELECT MonPltIP || ',' || MonPltPort || ',' || MonPltID || ',' || typeof(ProgCard) FROM Controller", 
         "2130706433,5901,000000000001,integer"},
        // No NFC number, an empty PIN, no card options.
        {"SELECT NFCHigh || ',' || NFCLow || ',[' || Password || '],' || Flag FROM Employee", "-1,-1,[],0"},
        {"SELECT ModifyFlag || ',' || UseType FROM BioDevice", "1,2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scalar(QString::fromUtf8(c.sql)).toString().toStdString(), c.expected) << c.sql;
}

TEST_F(SchemaTest, RefusesAnOccupiedDatabaseAndLeavesNothingHalfCreated)
{
    // A table late in the creation order exists already: every table made before it is rolled back.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE AttResult (Other INTEGER)")));

    // The CREATE of AttResult fails on the table already there, and the error comes back after the
    // rollback.
    EXPECT_EQ(CreateSchema(db), -3001);

    // SQLite rolls back CREATE statements like other changes, so the foreign table is left alone
    // and neither tables nor indexes of the schema remain.
    EXPECT_EQ(TablesInFile(), QSet<QString>{QStringLiteral("AttResult")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'")).toInt(), 0);
}

TEST_F(SchemaTest, AnOlderFileGainsTheIndexesItLacksAsANewFileHasThem)
{
    ASSERT_EQ(CreateSchema(db), 0);
    // Returns the CREATE statement SQLite keeps for the index. Comparing that text checks table,
    // columns and their order, not merely that an index of this name exists. Scalar reports a
    // failure if there is none.
    auto indexSql = [this](const QString& name) {
        return Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '%1'").arg(name))
            .toString();
    };
    const QStringList lacking = {QStringLiteral("EventRecordPlaceIdx"), QStringLiteral("EventRecordTypeIdx")};
    QStringList made;
    for (const QString& name : lacking) {
        // The definition has to be read before the index is dropped, as it goes with it.
        made << indexSql(name);
        ASSERT_FALSE(made.last().isEmpty()) << name.toStdString();
        ASSERT_TRUE(Exec(QStringLiteral("DROP INDEX %1").arg(name))) << lastError.toStdString();
    }
    // A table the file does not have: its indexes stay out, the others are made.
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE AttResult")));

    // The result counts what was made: the two dropped indexes. Those of AttResult went with their
    // table and must not be counted or raise an error.
    EXPECT_EQ(AddMissingIndexes(db), 2);
    for (int i = 0; i < lacking.size(); ++i)
        EXPECT_EQ(indexSql(lacking[i]), made[i]);
    // tbl_name is the table an entry belongs to, for the table itself as well as for its indexes,
    // so 0 means that neither came back.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'AttResult'")).toInt(), 0);
    EXPECT_EQ(AddMissingIndexes(db), 0) << "nothing more to make";
}

TEST_F(SchemaTest, AnOlderFileEndsWithTheIndexesOfANewFile)
{
    ASSERT_EQ(CreateSchema(db), 0);
    auto indexes = [this] {
        QSqlQuery query(db);
        QSet<QString> found;
        // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY have no SQL text. They
        // cannot be dropped or created by statement, so they are left out.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' "
                                              "AND sql IS NOT NULL")));
        while (query.next())
            found << query.value(0).toString();
        return found;
    };
    const QSet<QString> fresh = indexes();
    // The leave, card, employee and daily result indexes as a file had them before the lists
    // read their pages by key.
    for (const char* name : {"AttLeaveListIdx", "AttLeaveDayIdx", "AttLeaveSpanIdx", "CardNumberIdx", "EmployeeStateIdx",
                             "EmployeePresentIdx", "AttResultOvertimeBackIdx"})
        ASSERT_TRUE(Exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(name)))) << name << ": " << lastError.toStdString();
    // Two indexes under names the current schema does not have. They must disappear in the
    // upgrade.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE INDEX AttLeaveEmployeeIdx ON AttLeave (EmployeeID, LDateStart)")));
    ASSERT_TRUE(Exec(QStringLiteral("CREATE INDEX AttLeaveStartIdx ON AttLeave (LDateStart)")));

    // Seven indexes were dropped and seven are made; removing the two old ones is not part of the
    // count. The comparison below fails if an old one is left as well as if a new one is absent.
    EXPECT_EQ(AddMissingIndexes(db), 7);
    EXPECT_EQ(indexes(), fresh);
}

TEST_F(SchemaTest, AnOlderFileGainsTheChangeStampsOfANewFileAndEveryWriteMovesThem)
{
    ASSERT_EQ(CreateSchema(db), 0);
    const QStringList stamped = {"WeekSchedule", "HolidaySchedule", "Controller",      "Door",      "Reader",
                                 "Alarm",        "Employee",        "EmployeesReader", "BioDevice", "BioFeature"};
    auto triggers = [this] {
        QSqlQuery query(db);
        QSet<QString> found;
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'trigger'")));
        while (query.next())
            found << query.value(0).toString();
        return found;
    };
    const QSet<QString> fresh = triggers();
    // Two triggers per table, one for INSERT and one for UPDATE, give 20 for the ten tables. The
    // schema has no others, so the cascading deletes tested above come from foreign keys and not
    // from triggers.
    EXPECT_EQ(fresh.size(), 2 * stamped.size());
    // A file made before the stamps, with a row in it.
    for (const QString& table : stamped) {
        // The triggers go before the column: SQLite refuses to drop a column that a trigger still
        // uses.
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER %1InsertStamp").arg(table))) << lastError.toStdString();
        ASSERT_TRUE(Exec(QStringLiteral("DROP TRIGGER %1UpdateStamp").arg(table))) << lastError.toStdString();
        ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN ModifyStamp").arg(table))) << lastError.toStdString();
    }
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE ModifyStamps")));
    // Inserted while no trigger exists, so the row has no stamp of its own.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (7, 'Old', 3)")));

    // For ten tables this is 1 + 3 * 10 = 31: the ModifyStamps table, then a column and two
    // triggers for each table.
    EXPECT_EQ(AddMissingStamps(db), 1 + 3 * int(stamped.size()));
    // The triggers are compared by name and text, so an upgraded file stamps its rows just as a
    // new one does.
    EXPECT_EQ(triggers(), fresh);
    EXPECT_EQ(AddMissingStamps(db), 0) << "nothing more to make";
    auto stamp = [this](int id) {
        return Scalar(QStringLiteral("SELECT ModifyStamp FROM Employee WHERE EmployeeID = %1").arg(id)).toLongLong();
    };
    EXPECT_EQ(stamp(7), 0) << "not written since";

    // Whatever a write changes, even nothing, moves the row's stamp past every stamp before it; a
    // row deleted and inserted again under its key is a new one.
    const QStringList writes[] = {
        {"UPDATE Employee SET Remark = 'x' WHERE EmployeeID = 7"},
        {"UPDATE Employee SET ModifyFlag = ModifyFlag WHERE EmployeeID = 7"},
        {"INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (8, 'New')"},
        {"DELETE FROM Employee WHERE EmployeeID = 7",
         "INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (7, 'Old', 3)"},
    };
    qint64 last = 0;
    // A write is a list because the last one takes two statements, DELETE and INSERT, and counts
    // as one change. The second write sets a column to its own value; an UPDATE trigger still
    // fires for a row that was matched.
    for (const QStringList& write : writes) {
        for (const QString& statement : write)
            ASSERT_TRUE(Exec(statement)) << statement.toStdString() << ": " << lastError.toStdString();
        const qint64 now = Scalar(QStringLiteral("SELECT MAX(Stamp) FROM ModifyStamps")).toLongLong();
        // The number has to grow strictly. Whoever remembers the highest stamp seen can then find
        // later writes by looking for greater ones.
        EXPECT_GT(now, last) << write.join(u';').toStdString();
        last = now;
    }
    // Row 7 was written last and carries the newest number, even though it was deleted and
    // inserted again; row 8 keeps the lower one from the write before.
    EXPECT_EQ(stamp(7), last);
    EXPECT_LT(stamp(8), last);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ModifyStamps")).toInt(), 1) << "only the last number is kept";
}
