// Stored passwords and the owners of PIN events through what used to lose them: a damaged
// profile at start, the schema upgrade of a database of the oldest version, and a backup taken to
// a fresh installation. The shell's own start-up and upgrade, and the upload's own store of an
// event, which finds a PIN's owner by its lookup key.
#include "tests/system/faults/RecordingRuntime.h"

#include "access/service/AcServer.h"
#include "access/service/EventUpload.h"
#include "access/service/MailSettings.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/crypto/DataProtection.h"
#include "core/db/DataBase.h"
#include "core/db/SqliteExtensions.h"
#include "shell/app/KorvelApp.h"
#include "shell/upgrade/SchemaUpgrade.h"
#include "ui/dialogs/DatabaseMaintenance.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

constexpr int kGate = 7;  // the controller the PIN events come from

void Exec(const QString& sql, const QVariantList& params = {})
{
    CDataBase db;
    ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
    ASSERT_EQ(db.Excute(sql, params), 0) << sql.toStdString();
}

int AddEmployee(const QString& name, const QString& pin)
{
    CEmployeeData e;
    e.EmployeeName = name;
    e.CardNumber = -1;
    e.Password = pin;
    EXPECT_EQ(CAcServer().EmployeeAdd(e), 0) << name.toStdString();
    return e.EmployeeID;
}

// Stores a PIN event of the gate as an upload does; the EmployeeID it was stored with, -1 for none.
int PinEventOwner(const QString& pin)
{
    static int second = 0;
    CDataBase db;
    EXPECT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
    CControllerData gate;
    gate.CtrlID = kGate;
    EventStore store(db, gate, false);
    EXPECT_EQ(store.Begin(), 0);
    // The keyed digits arrive one to a hex nibble.
    const quint64 value = pin.toULongLong(nullptr, 16);
    CtrlEventRecord event{};
    event.type = 2;
    event.index = 0;
    event.cardLow = quint32(value);
    event.cardHigh = quint32(value >> 32);
    ++second;
    event.time = {2024, 5, 0, 9, 8, quint16(second / 60 % 60), quint16(second % 60), 0};
    CEventRecordData shown;
    EXPECT_EQ(store.Store(event, shown), 0);
    EXPECT_EQ(store.Flush(), 0);
    EXPECT_EQ(db.Query(QStringLiteral("SELECT EmployeeID FROM EventRecord ORDER BY rowid DESC LIMIT 1")), 0);
    return db.HasData() && !db.IsNullField(0) ? db.GetField(0).toInt() : -1;
}

// The texts of the build, which the service names its default rows with; a program folder and
// a key file of the test's own (one "installation").
class StoredSecrets : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_language.GetLanguageCount() == 0) {
            SetProgramFolder(TestProgramDir());
            ASSERT_EQ(g_language.Initialize(), 1);
        }
        SetProgramFolder(m_previous);
        Enter(m_home.path());
    }
    void TearDown() override
    {
        SetDataProtectionKeyFile(QString());
        SetProgramFolder(m_previous);
    }

    // Makes `folder` the program folder, with its own key file.
    static void Enter(const QString& folder)
    {
        SetProgramFolder(folder);
        SetDataProtectionKeyFile(QString());
    }
    static void MakeDatabase()
    {
        {
            CDataBase db;
            ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        }
        Exec(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName) VALUES (?, 'Gate')"), {kGate});
    }
    QString Home() const { return m_home.path(); }

private:
    QString m_previous = ProgramFolder();
    QTemporaryDir m_home;
};

// ---- a damaged profile at start --------------------------------------------------------------

TEST_F(StoredSecrets, ADamagedProfileIsKeptAndNamedOnceAtStartAndPinOwnersStillMatch)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray& good)> damage;
    };
    const Case cases[] = {
        {"cut", [](const QByteArray& good) { return good.left(good.size() / 2); }},
        {"garbage", [](const QByteArray&) { return QByteArray("\x01\x7Fnot a profile at all\xFE", 23); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"cut inside a UTF-16 unit", [](const QByteArray& good) { return good.left(good.size() / 2 + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        Enter(folder.path());
        ASSERT_TRUE(CopyFrameworkFiles(folder.path()));
        MakeDatabase();
        const int mara = AddEmployee(QStringLiteral("Mara"), QStringLiteral("135790"));
        ASSERT_EQ(PinEventOwner(QStringLiteral("135790")), mara);

        const QString profile = folder.filePath(QStringLiteral("profile.xml"));
        CPropertiesManager settings;
        ASSERT_EQ(settings.Initialize(profile), 1);
        settings.FindContainer(QStringLiteral("System"), 1);
        settings.SetProperty(QStringLiteral("LastSystem"), QStringLiteral("53248"));
        ASSERT_EQ(settings.Flush(), 1);
        const QByteArray damaged = c.damage(FileBytes(profile));
        {
            QFile file(profile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }

        RecordingRuntime runtime;
        CKorvelApp app(runtime, {}, folder.path());
        testing::internal::CaptureStderr();
        app.InitInstance();
        const QString errors = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
        const QString kept = g_property.KeptDamagedFile();
        app.ExitInstance();

        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(FileBytes(kept), damaged);
        const QString keptName = QDir::toNativeSeparators(kept);
        EXPECT_EQ(runtime.shown.filter(keptName).size(), 1) << runtime.shown.join(u'|').toStdString();
        EXPECT_EQ(errors.count(keptName), 1) << errors.toStdString();
        EXPECT_TRUE(QFile::exists(profile)) << "the profile is written anew at the end";
        // The lookup keys do not hang on the profile.
        EXPECT_EQ(PinEventOwner(QStringLiteral("135790")), mara);
    }
}

// ---- the upgrade of a database of the oldest version -----------------------------------------

// Takes columns out of a table of a new database, rebuilt without them (SQLite cannot drop a
// column that a reference or an index uses). The schema writes one column to a line, a comma at
// its end.
void RemoveColumns(sqlite3* db, const QString& table, const QStringList& columns)
{
    auto rows = [db](const QString& sql) {
        QStringList found;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return found;
    };
    auto run = [db](const QString& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << sql.toStdString() << ": " << (message ? message : "");
        sqlite3_free(message);
    };
    const QString create = rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table)).value(0);
    const qsizetype open = create.indexOf(u'(');
    QStringList kept;
    QStringList names;
    for (const QString& part : create.mid(open + 1, create.lastIndexOf(u')') - open - 1).split(QStringLiteral(",\n"))) {
        const QString text = part.trimmed();
        const QString first = text.section(u' ', 0, 0);
        bool removed = false;  // the column itself, or a constraint on it
        for (const QString& column : columns)
            removed = removed || text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(column)));
        if (removed)
            continue;
        kept << text;
        if (!QStringList{"CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE", "CHECK"}.contains(first))
            names << first;
    }
    const QStringList indexes =
        rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' AND sql IS NOT NULL").arg(table));
    run(QStringLiteral("CREATE TABLE %1_old (%2)").arg(table, kept.join(u',')));
    run(QStringLiteral("INSERT INTO %1_old (%2) SELECT %2 FROM %1").arg(table, names.join(u',')));
    run(QStringLiteral("DROP TABLE %1").arg(table));
    run(QStringLiteral("ALTER TABLE %1_old RENAME TO %1").arg(table));
    for (const QString& index : indexes) {
        bool uses = false;
        for (const QString& column : columns)
            uses = uses || index.contains(column);
        if (!uses)
            run(index);
    }
}

// A new database taken back to the first version of the upgrade chain: without the tables and
// columns the chain adds.
void MakeOldestVersion(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(InstallSqliteExtensions(db), 0);  // the collation of the name columns
    sqlite3_exec(db, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
    for (const char* sql : {"DROP TABLE Lift", "DROP TABLE LiftTemp", "DROP TABLE MapVideos"})
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    RemoveColumns(db, QStringLiteral("Controller"),
                  {"ArmSchedule", "ArmHSchedule", "IsAlarmCtrl", "MonPltIP", "MonPltPort", "MonPltID"});
    RemoveColumns(db, QStringLiteral("Employee"), {"NFCHigh", "NFCLow", "PinKey"});
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Version SET VersionSN = '89'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(StoredSecrets, TheUpgradeOfTheOldestVersionGivesEveryStoredPinItsOwner)
{
    MakeDatabase();
    MakeOldestVersion(DatabaseFilePath(QStringLiteral("Property2.mdb")));
    // PINs as the old versions stored them: the six keyed digits.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, Password) VALUES "
                        "(3, 'Mara', 'E3', '135790'), (4, 'Ivo', 'E4', '246801'), (5, 'Lea', 'E5', '')"));

    QString version = QStringLiteral("89");
    SchemaUpgradeStep failed;
    ASSERT_EQ(CSchemaUpgrade().Run(version, &failed), 0) << failed.from.toStdString();
    EXPECT_EQ(version, kCurrentSchemaVersion);

    EXPECT_EQ(PinEventOwner(QStringLiteral("135790")), 3);
    EXPECT_EQ(PinEventOwner(QStringLiteral("246801")), 4);
    EXPECT_EQ(PinEventOwner(QStringLiteral("999999")), -1);
}

// ---- a backup taken to another installation --------------------------------------------------

TEST_F(StoredSecrets, ABackupImportedOnAFreshInstallationNamesItsKeyFileAndReadsBackWithIt)
{
    // The installation that makes the backup.
    MakeDatabase();
    const int mara = AddEmployee(QStringLiteral("Mara"), QStringLiteral("135790"));
    CMailSettings mail;
    mail.Server = QStringLiteral("mail.example.org");
    mail.Account = QStringLiteral("gate");
    mail.Password = QStringLiteral("s3cret mail");
    ASSERT_EQ(mail.MailSettingsSave(), 0);
    const QString backups = Home() + QStringLiteral("/backups/2024-05-09");
    ASSERT_TRUE(QDir().mkpath(backups));
    ASSERT_EQ(BackupDatabaseTo(backups), 1);
    const QString homeKey = DataProtectionKeyFile();
    EXPECT_FALSE(FileBytes(backups + QStringLiteral("/Property2.mdb")).contains("s3cret mail"));

    // A fresh installation with a key of its own, which imports it.
    QTemporaryDir fresh;
    Enter(fresh.path());
    MakeDatabase();
    ASSERT_FALSE(ProtectSecret(QStringLiteral("its own")).isEmpty());
    const QString freshKey = DataProtectionKeyFile();
    ASSERT_NE(FileBytes(freshKey), FileBytes(homeKey));
    ASSERT_EQ(ImportDatabase(backups + QStringLiteral("/Property2.mdb")), 0);

    // The import and every start name the key file to bring and where it goes.
    RecordingRuntime runtime;
    for (const QString& notice : {ImportedSecretsNotice(), runtime.CheckStoredSecrets()}) {
        EXPECT_TRUE(notice.contains(QStringLiteral("datakey.bin")) && notice.contains(QDir::toNativeSeparators(freshKey))
                    && notice.startsWith(QStringLiteral("2 ")))
            << notice.toStdString();
    }
    EXPECT_EQ(PinEventOwner(QStringLiteral("135790")), -1);

    // The operator brings it.
    ASSERT_TRUE(QFile::remove(freshKey));
    ASSERT_TRUE(QFile::copy(homeKey, freshKey));
    EXPECT_EQ(runtime.CheckStoredSecrets(), QString());
    EXPECT_EQ(ImportedSecretsNotice(), QString());
    CMailSettings read;
    ASSERT_EQ(MailSettingsGet(read), 0);
    EXPECT_EQ(read.Password, QStringLiteral("s3cret mail"));
    EXPECT_EQ(PinEventOwner(QStringLiteral("135790")), mara);
}

} // namespace
