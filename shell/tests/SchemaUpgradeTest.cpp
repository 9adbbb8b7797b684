// The upgrade chain on small databases of each older version, made here with the tables the
// steps touch; the columns a step adds must come out as a new database has them.
#include "shell/tests/ShellTestSupport.h"
#include "shell/upgrade/DlgUpdateDatabase.h"
#include "shell/upgrade/SchemaUpgrade.h"

#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "core/db/DbSchema.h"
#include "tests/support/PgTestCluster.h"
#include "ui/DialogFrame.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include <QDir>
#include <QLabel>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Builds databases of older schema versions from plain SQL, runs CSchemaUpgrade over them and
// checks the stored version, the columns, the references and the rows that come out. In the file
// tests MakeDatabase replays the shapes up to a version and writes its number, Run moves it along
// the chain, and RawDb reads the result without going through CDataBase. A database created by
// CDataBase itself is the yardstick for the columns. The last suite repeats the chain on a server,
// with the database kind in the shared version settings switched for each test and put back. Every
// round must start from an empty folder or an empty server schema.
const QString kFile = QStringLiteral("Property2.mdb");

// The schema as it stood at each version, as later versions changed it.
struct VersionShape {
    const char* version;
    // Statements run in this order on top of all earlier entries, so an entry holds just the
    // difference from the version before it.
    QStringList changes;
};

// The entries are cumulative and must stay in ascending order: a database at 136 is the entries
// 89, 93 and 136 run one after the other. The version the chain ends at has no entry, because the
// tests reach it by upgrading.
const QList<VersionShape>& Shapes()
{
    static const QList<VersionShape> shapes = {
        {"89",
         {"CREATE TABLE Version (VersionSN TEXT NOT NULL)",
          "CREATE TABLE WeekSchedule (WeekID INTEGER PRIMARY KEY, WeekName TEXT)",
          "CREATE TABLE HolidaySchedule (HolidayID INTEGER PRIMARY KEY, HolidayName TEXT)",
          "CREATE TABLE Controller (CtrlID INTEGER PRIMARY KEY, CtrlName TEXT NOT NULL)",
          "CREATE TABLE Employee (EmployeeID INTEGER PRIMARY KEY, EmployeeName TEXT NOT NULL, "
          "Password TEXT NOT NULL DEFAULT '')",
          "CREATE TABLE Reader (ReaderID INTEGER PRIMARY KEY)",
          "CREATE TABLE APGroup (APGroupID INTEGER PRIMARY KEY)",
          "CREATE TABLE Map (MapID INTEGER PRIMARY KEY)",
          "INSERT INTO WeekSchedule VALUES (0, 'Always'), (1, 'Never')",
          "INSERT INTO HolidaySchedule VALUES (0, 'No Holidays')",
          "INSERT INTO Controller VALUES (7, 'Front door')",
          "INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (3, 'Mara')",
          "INSERT INTO APGroup VALUES (1)"}},
        {"93",
         {"ALTER TABLE Controller ADD COLUMN ArmSchedule INTEGER NOT NULL DEFAULT 1",
          "ALTER TABLE Controller ADD COLUMN ArmHSchedule INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE Controller ADD COLUMN IsAlarmCtrl INTEGER NOT NULL DEFAULT 0"}},
        {"136",
         {"CREATE TABLE Lift (EmployeeID INTEGER NOT NULL, CtrlID INTEGER NOT NULL, LiftLvl1 INTEGER, "
          "LiftLvl2 INTEGER, PRIMARY KEY (EmployeeID, CtrlID))",
          "CREATE TABLE LiftTemp (CtrlID INTEGER NOT NULL PRIMARY KEY, LiftLvl1 INTEGER, LiftLvl2 INTEGER)"}},
        {"159",
         {"ALTER TABLE Controller ADD COLUMN MonPltIP INTEGER DEFAULT 2130706433",
          "ALTER TABLE Controller ADD COLUMN MonPltPort INTEGER DEFAULT 5901",
          "ALTER TABLE Controller ADD COLUMN MonPltID TEXT DEFAULT '000000000001'"}},
        {"208", {"CREATE TABLE MapVideos (MapID INTEGER, Video INTEGER, RelPos INTEGER)"}},
        {"218",
         {"ALTER TABLE Employee ADD COLUMN NFCHigh INTEGER DEFAULT -1",
          "ALTER TABLE Employee ADD COLUMN NFCLow INTEGER DEFAULT -1"}},
    };
    return shapes;
}

// The columns each step adds, by its source version.
const QMap<QString, QList<QPair<QString, QString>>>& AddedColumns()
{
    // A step's key is the version it starts from, while the SQL in Shapes() stands under the
    // version it leads to: the arm columns are under 89 here and under 93 there. The lookup gives
    // an empty list for an unknown key, so a new step needs an entry here to have its columns
    // compared.
    static const QMap<QString, QList<QPair<QString, QString>>> added = {
        {"89", {{"Controller", "ArmSchedule"}, {"Controller", "ArmHSchedule"}, {"Controller", "IsAlarmCtrl"}}},
        {"93",
         {{"Lift", "EmployeeID"}, {"Lift", "CtrlID"}, {"Lift", "LiftLvl1"}, {"Lift", "LiftLvl2"},
          {"LiftTemp", "CtrlID"}, {"LiftTemp", "LiftLvl1"}, {"LiftTemp", "LiftLvl2"}}},
        {"136", {{"Controller", "MonPltIP"}, {"Controller", "MonPltPort"}, {"Controller", "MonPltID"}}},
        {"159", {{"MapVideos", "MapID"}, {"MapVideos", "Video"}, {"MapVideos", "RelPos"}}},
        {"208", {{"Employee", "NFCHigh"}, {"Employee", "NFCLow"}}},
        {"218", {{"Lift", "LiftLvl3"}, {"LiftTemp", "LiftLvl3"}, {"Employee", "PinKey"}}},
    };
    return added;
}

// A raw connection to a database file, closed with the object.
class RawDb {
public:
    // Qt keeps connections by name and adding a name again replaces the old one. The counter gives
    // each object its own name, so several can be open at once, as when a new and an upgraded
    // database are compared.
    explicit RawDb(const QString& path) : m_name(QStringLiteral("upgrade-test-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << path.toStdString();
    }
    ~RawDb()
    {
        // The handle is a temporary that is gone by the end of the statement. Qt wants no handle
        // or query alive when removeDatabase runs, which is why the class keeps the name and not a
        // QSqlDatabase.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool Run(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        const bool ok = q.exec(sql);
        // A failing statement marks the test as failed but does not stop it; the later statements
        // still run.
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }
    QString Value(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // type | not null | default | primary key position of a column, or empty when it is absent.
    QString ColumnShape(const QString& table, const QString& column)
    {
        // table_info gives one row per column: 1 is the name, 2 the type, 3 the not-null flag, 4
        // the default, 5 the key position. ArmSchedule as declared for version 93 comes out as
        // "INTEGER|1|1|0". The name is compared with its case.
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next())
            if (q.value(1).toString() == column)
                return QStringLiteral("%1|%2|%3|%4").arg(q.value(2).toString(), q.value(3).toString(),
                                                          q.value(4).toString(), q.value(5).toString());
        return {};
    }
    bool HasTable(const QString& table)
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table))
               == QLatin1String("1");
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

struct SchemaUpgradeTest : ::testing::Test {
    // The program folder for tests that need one database only. Tests with several rounds make a
    // further one inside each round, so the CREATE TABLE statements meet an empty file.
    ShellProgramFolder folder;

    // Asked for on each call and not stored, because the rounds of a test change the program
    // folder.
    QString Path() const { return DatabaseFilePath(kFile); }

    // A database at version, made from the shapes up to it; extra statements run last.
    void MakeDatabase(const QString& version, bool readerReference = true, const QStringList& extra = {})
    {
        // SQLite creates a missing file but not a missing folder. A failure here leaves this
        // helper only; the calling test goes on.
        ASSERT_TRUE(QDir().mkpath(ProgramFolder() + QStringLiteral("Database")));
        RawDb db(Path());
        for (const VersionShape& shape : Shapes()) {
            for (const QString& change : shape.changes)
                db.Run(change);
            // Done once, with the first shape, so databases of all later versions carry the
            // passage table as well.
            if (QLatin1String(shape.version) == QLatin1String("89")) {
                // The passage table with or without the old reference of ReaderID to Reader; the
                // stored passage holds direction 1, not a reader.
                db.Run(QStringLiteral("CREATE TABLE APRecord (EmployeeID INTEGER NOT NULL, APGroupID INTEGER NOT NULL, "
                                      "ReaderID INTEGER NOT NULL DEFAULT 0, %1PRIMARY KEY (EmployeeID, APGroupID))")
                           .arg(readerReference ? QStringLiteral("CONSTRAINT ReaderAPRecord FOREIGN KEY (ReaderID) "
                                                                 "REFERENCES Reader (ReaderID), ")
                                                : QString()));
                // Reader has no rows, so this passage names a reader that does not exist. It goes
                // in because SQLite checks foreign keys only on connections that ask for it, and
                // RawDb does not.
                db.Run(QStringLiteral("INSERT INTO APRecord VALUES (3, 1, 1)"));
            }
            // Tested after the shape has run, so the wanted version's own changes are included. A
            // version without a shape would get all of them.
            if (QLatin1String(shape.version) == version)
                break;
        }
        // The Version table comes from the first shape and gets its single row here, whatever the
        // version.
        db.Run(QStringLiteral("INSERT INTO Version VALUES ('%1')").arg(version));
        for (const QString& statement : extra)
            db.Run(statement);
    }

    QString StoredVersion() { return RawDb(Path()).Value(QStringLiteral("SELECT VersionSN FROM Version")); }
};

TEST_F(SchemaUpgradeTest, EveryOlderVersionReachesTheCurrentOneWithTheColumnsOfANewDatabase)
{
    // A new database to compare with.
    ShellProgramFolder freshFolder;
    {
        // The scope closes this connection before the raw one opens the same file.
        CDataBase fresh;
        ASSERT_EQ(fresh.Open(kFile, 1, DbKind::SystemFile), 0);
    }
    // Stays open on the first folder's file for the whole test, while each round below works in a
    // folder of its own.
    RawDb fresh(DatabaseFilePath(kFile));

    const QStringList versions = {"89", "93", "136", "159", "208", "218"};
    for (const QString& version : versions) {
        SCOPED_TRACE(version.toStdString());
        ShellProgramFolder own;
        MakeDatabase(version);
        CSchemaUpgrade upgrade;
        QStringList shown;
        // Records the steps as "from>to" in the order they are announced, to be held against the
        // chain.
        upgrade.SetStepNotice([&](const SchemaUpgradeStep& step) { shown << step.from + u'>' + step.to; });
        QString current = version;
        ASSERT_EQ(upgrade.Run(current), 0);
        EXPECT_EQ(current, kCurrentSchemaVersion);

        QStringList expected;
        bool reached = false;
        for (const SchemaUpgradeStep& step : SchemaUpgradeChain()) {
            // Stays true once the starting version is met, so that step and all after it are
            // expected: from 208 these are 208>218 and 218>229.
            reached = reached || step.from == version;
            if (reached)
                expected << step.from + u'>' + step.to;
        }
        EXPECT_EQ(shown, expected);

        RawDb db(Path());
        EXPECT_EQ(db.Value(QStringLiteral("SELECT VersionSN FROM Version")), kCurrentSchemaVersion);
        for (const QString& step : expected) {
            // Takes the part before the ">" as the key. Only columns of steps that ran are
            // compared; the others came from the shapes.
            for (const auto& [table, column] : AddedColumns().value(step.section(u'>', 0, 0))) {
                const QString shape = db.ColumnShape(table, column);
                // Checked apart from the comparison, since a column absent from both databases
                // would give two equal empty shapes.
                EXPECT_FALSE(shape.isEmpty()) << table.toStdString() << "." << column.toStdString();
                EXPECT_EQ(shape, fresh.ColumnShape(table, column)) << table.toStdString() << "." << column.toStdString();
            }
        }
        // The rows stay; a controller added now takes the defaults of the added columns.
        EXPECT_EQ(db.Value(QStringLiteral("SELECT CtrlName FROM Controller WHERE CtrlID = 7")), QStringLiteral("Front door"));
        // Names none of the added columns. From 89 the defaults read back come from the upgrade
        // steps, from 159 on they come from the shapes. The text type keeps the leading zeros of
        // MonPltID.
        db.Run(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName) VALUES (8, 'Garage')"));
        EXPECT_EQ(db.Value(QStringLiteral("SELECT MonPltID || '/' || MonPltPort || '/' || ArmSchedule FROM Controller "
                                          "WHERE CtrlID = 8")),
                  QStringLiteral("000000000001/5901/1"));
    }
}

TEST_F(SchemaUpgradeTest, TheFirstStepSetsTheArmSchedulesAndDropsTheOldPassageReference)
{
    for (const bool readerReference : {true, false}) {
        SCOPED_TRACE(readerReference);
        ShellProgramFolder own;
        MakeDatabase(QStringLiteral("89"), readerReference);
        QString version = QStringLiteral("89");
        ASSERT_EQ(CSchemaUpgrade().Run(version), 0);

        RawDb db(Path());
        // The three values joined for the one controller: arm schedule 1, holiday schedule 0, no
        // alarm controller.
        EXPECT_EQ(db.Value(QStringLiteral("SELECT ArmSchedule || ArmHSchedule || IsAlarmCtrl FROM Controller")),
                  QStringLiteral("100"));
        // One row per referencing column, so 2 means that both schedule columns got their
        // reference. The name table is an SQL keyword and has to be quoted.
        EXPECT_EQ(db.Value(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_list('Controller') "
                                          "WHERE \"table\" IN ('WeekSchedule', 'HolidaySchedule')")),
                  QStringLiteral("2"));
        // The stored passage is kept, and direction bits are no longer checked against readers.
        EXPECT_EQ(db.Value(QStringLiteral("SELECT ReaderID FROM APRecord WHERE EmployeeID = 3")), QStringLiteral("1"));
        EXPECT_EQ(db.Value(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_list('APRecord') "
                                          "WHERE \"table\" = 'Reader'")),
                  QStringLiteral("0"));
    }
}

TEST_F(SchemaUpgradeTest, VersionsOffTheChainAreRefusedAndLeftAlone)
{
    // 100 lies between two steps and 230 past the end. 229 is where the last step leads, so no
    // step starts there. "0229" and "229 " show that versions are matched as exact text, not as
    // numbers or trimmed.
    for (const char* version : {"100", "230", "229", "0229", "229 ", ""}) {
        SCOPED_TRACE(version);
        ShellProgramFolder own;
        // The tables are those of 218, so the last step could run on them; only the version text
        // written next keeps it from doing so.
        MakeDatabase(QStringLiteral("218"));
        RawDb(Path()).Run(QStringLiteral("UPDATE Version SET VersionSN = '%1'").arg(QLatin1String(version)));
        CSchemaUpgrade upgrade;
        int notices = 0;
        upgrade.SetStepNotice([&](const SchemaUpgradeStep&) { ++notices; });
        QString current = QLatin1String(version);
        EXPECT_EQ(upgrade.Run(current), kUpgradeOffChain);
        EXPECT_EQ(notices, 0);
        EXPECT_EQ(current, QLatin1String(version));
        EXPECT_EQ(StoredVersion(), QLatin1String(version));
        // LiftLvl3 is what the last step would have added to the Lift table.
        EXPECT_TRUE(RawDb(Path()).ColumnShape(QStringLiteral("Lift"), QStringLiteral("LiftLvl3")).isEmpty());
    }
}

TEST_F(SchemaUpgradeTest, AFailedStepKeepsWhatTheEarlierStepsCommitted)
{
    // MonPltID already there: the third statement of 136 -> 159 fails after two columns were added.
    MakeDatabase(QStringLiteral("93"), true, {QStringLiteral("ALTER TABLE Controller ADD COLUMN MonPltID TEXT")});
    // Starting at 93 puts one step that succeeds before the one that fails: 93 to 136 is
    // committed, 136 to 159 is undone.
    QString version = QStringLiteral("93");
    SchemaUpgradeStep failed;
    EXPECT_EQ(CSchemaUpgrade().Run(version, &failed), kUpgradeStepFailed);
    EXPECT_EQ(failed.from, QStringLiteral("136"));
    EXPECT_EQ(failed.to, QStringLiteral("159"));
    // Run moves the caller's version on with each finished step, so after a failure it names the
    // version the database is really at, the same as the stored one.
    EXPECT_EQ(version, QStringLiteral("136"));

    RawDb db(Path());
    EXPECT_EQ(db.Value(QStringLiteral("SELECT VersionSN FROM Version")), QStringLiteral("136"));
    EXPECT_TRUE(db.HasTable(QStringLiteral("Lift")));
    EXPECT_TRUE(db.HasTable(QStringLiteral("LiftTemp")));
    // These two were added before the failing statement, so their absence shows that a step is
    // undone as a whole.
    EXPECT_TRUE(db.ColumnShape(QStringLiteral("Controller"), QStringLiteral("MonPltIP")).isEmpty());
    EXPECT_TRUE(db.ColumnShape(QStringLiteral("Controller"), QStringLiteral("MonPltPort")).isEmpty());
}

TEST_F(SchemaUpgradeTest, AReferenceTheFirstStepCannotSatisfyFailsIt)
{
    // No week schedule 1 for the controllers' arm schedule to name.
    MakeDatabase(QStringLiteral("89"), true, {QStringLiteral("DELETE FROM WeekSchedule WHERE WeekID = 1")});
    QString version = QStringLiteral("89");
    // The first step gives controller 7 the arm schedule 1, whose row is gone, so the new
    // reference cannot hold.
    EXPECT_EQ(CSchemaUpgrade().Run(version), kUpgradeStepFailed);
    EXPECT_EQ(StoredVersion(), QStringLiteral("89"));
    // The column must go together with the reference; otherwise a second try would fail on a
    // column that is already there.
    EXPECT_TRUE(RawDb(Path()).ColumnShape(QStringLiteral("Controller"), QStringLiteral("ArmSchedule")).isEmpty());
}

TEST_F(SchemaUpgradeTest, TheDialogShowsEachStepAndEndsWithTheOutcome)
{
    // Two steps remain from 208, so the text checked below has been replaced at least once.
    MakeDatabase(QStringLiteral("208"));
    CDlgUpdateDatabase dialog(QStringLiteral("208"));
    testsupport::ModalAnswer closes("the upgrade dialog, closing by itself", testsupport::IsWindowOf<CDlgUpdateDatabase>,
                                    testsupport::LeaveOpen);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.Version(), kCurrentSchemaVersion);
    EXPECT_EQ(StoredVersion(), kCurrentSchemaVersion);
    // The last step's text stays up.
    EXPECT_TRUE(dialog.ProgressText().contains(QLatin1String("218")));
    EXPECT_TRUE(dialog.ProgressText().contains(QLatin1String("229")));
    // A box without its close button: the chain ends it.
    EXPECT_TRUE(IsFixedBox(&dialog));
    // Qt adds the default title bar buttons unless CustomizeWindowHint is set, so the missing
    // close button depends on that flag as well.
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);

    // Off the chain: the operator is told which version, the dialog ends refused.
    RawDb(Path()).Run(QStringLiteral("UPDATE Version SET VersionSN = '100'"));
    QString told;
    ModalAnswerer answer([&](QWidget* modal) {
        auto* box = dynamic_cast<CExMessageBox*>(modal);
        // The upgrade dialog is modal too and may turn up here; only the message box is read and
        // answered.
        if (!box)
            return true;
        told = box->Text();
        box->done(IDOK);
        return false;
    });
    CDlgUpdateDatabase refused(QStringLiteral("100"));
    EXPECT_EQ(refused.exec(), QDialog::Rejected);
    EXPECT_TRUE(told.contains(QLatin1String("100"))) << told.toStdString();
}

} // namespace

namespace {

// The chain on the server kind of the database, in a throw-away cluster.
class SchemaUpgradeServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_cluster = std::make_unique<PgTestCluster>();
        // Start leaves its reason in s_skip when it fails. SetUp goes by that text alone before it
        // uses the cluster, so the two must agree.
        if (!s_cluster->Start(s_skip))
            s_cluster.reset();
    }
    static void TearDownTestSuite() { s_cluster.reset(); }

    void SetUp() override
    {
        // Leaves SetUp before the settings are touched. GoogleTest still calls TearDown for a
        // skipped test.
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
        m_setting.emplace(*s_cluster);
        // The kind is shared by the whole program, so it is kept here and put back in TearDown for
        // the tests that follow.
        m_kind = GetVersionControl()->m_nDBType;
        GetVersionControl()->m_nDBType = DbKind::Server;
    }
    void TearDown() override
    {
        // Empty when SetUp skipped; nothing was changed then and m_kind holds no saved value.
        if (!m_setting)
            return;
        GetVersionControl()->m_nDBType = m_kind;
        m_setting.reset();
    }

    static inline std::unique_ptr<PgTestCluster> s_cluster;
    static inline QString s_skip;
    // Optional because it needs the started cluster, and so can be made only in SetUp.
    std::optional<PgServerSetting> m_setting;
    int m_kind = DbKind::SystemFile;
};

} // namespace

// The drop of the old passage reference may find nothing to drop; on a server a failed statement
// would end the whole step, so the drop runs apart from it.
TEST_F(SchemaUpgradeServerTest, TheChainRunsOnTheServerWhetherThePassageReferenceIsThereOrNot)
{
    for (const bool readerReference : {true, false}) {
        SCOPED_TRACE(readerReference);
        CDataBase db;
        ASSERT_EQ(db.Open(kFile, 1, DbKind::Server), 0);
        // Keeps the server from sending a notice for the objects that the cascading drop takes
        // along.
        ASSERT_EQ(db.Excute(QStringLiteral("SET client_min_messages = warning")), 0);
        // Both rounds share one cluster. This clears what opening the database or the round before
        // left, so the old tables can be created afresh.
        ASSERT_EQ(db.Excute(QStringLiteral("DROP SCHEMA public CASCADE")), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("CREATE SCHEMA public")), 0);
        // Version 89 only, so that the whole chain runs.
        for (const QString& change : Shapes().first().changes)
            ASSERT_EQ(db.Excute(change), 0) << change.toStdString();
        ASSERT_EQ(db.Excute(QStringLiteral("CREATE TABLE APRecord (EmployeeID INTEGER NOT NULL, APGroupID INTEGER NOT NULL, "
                                           "ReaderID INTEGER NOT NULL DEFAULT 0, %1PRIMARY KEY (EmployeeID, APGroupID))")
                                .arg(readerReference ? QStringLiteral("CONSTRAINT ReaderAPRecord FOREIGN KEY (ReaderID) "
                                                                      "REFERENCES Reader (ReaderID), ")
                                                     : QString())),
                  0);
        // Unlike the raw SQLite connections, the server checks the reference at once, so reader 1
        // must exist before the passage that names it.
        ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO Reader VALUES (1)")), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO APRecord VALUES (3, 1, 1)")), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("INSERT INTO Version VALUES ('89')")), 0);

        QString version = QStringLiteral("89");
        SchemaUpgradeStep failed;
        EXPECT_EQ(CSchemaUpgrade().Run(version, &failed), 0) << failed.from.toStdString();
        EXPECT_EQ(version, kCurrentSchemaVersion);
        ASSERT_EQ(db.Query(QStringLiteral("SELECT VersionSN FROM Version")), 0);
        EXPECT_EQ(db.GetField(0).toString(), kCurrentSchemaVersion);
        ASSERT_EQ(db.Query(QStringLiteral("SELECT ArmSchedule, ArmHSchedule, IsAlarmCtrl FROM Controller")), 0);
        // Puts the three values into one number as digits: 1 * 100 + 0 * 10 + 0 = 100.
        EXPECT_EQ(db.GetField(0).toInt() * 100 + db.GetField(1).toInt() * 10 + db.GetField(2).toInt(), 100);
        ASSERT_EQ(db.Query(QStringLiteral("SELECT ReaderID FROM APRecord WHERE EmployeeID = 3")), 0);
        EXPECT_EQ(db.GetField(0).toInt(), 1) << "the stored passage is kept";
        // The server folds unquoted names to lower case, so ReaderAPRecord is stored as
        // readeraprecord, the text joined here.
        ASSERT_EQ(db.Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.table_constraints "
                                          "WHERE constraint_name = 'readerap' || 'record'")),
                  0);
        EXPECT_EQ(db.GetField(0).toInt(), 0);
        // That the query succeeds is the whole check: it can run only if both columns exist. No
        // row is needed, and none is read.
        ASSERT_EQ(db.Query(QStringLiteral("SELECT LiftLvl3, PinKey FROM Lift, Employee")), 0) << "the last step ran";
    }
}
