#include "shell/upgrade/SchemaUpgrade.h"

#include "core/VersionControl.h"
#include "core/crypto/PinSecret.h"
#include "core/db/DataBase.h"

namespace {

const QString kUpgradeDatabase = QStringLiteral("Property2.mdb");

// What one step changes. dropReaderAPRecord: first drop the old reference of the passage table,
// whose failure does not fail the step. checkReferences: a table whose references must all hold
// before the step commits. fillPinKeys: the PIN lookup keys are filled in from the stored PINs.
struct StepChanges {
    QStringList statements;
    bool dropReaderAPRecord = false;
    QString checkReferences;
    bool fillPinKeys = false;
};

// The passage table once held a reference from ReaderID to Reader, named ReaderAPRecord; the
// column holds a direction bit, not a reader. SQLite cannot drop a constraint, so a table that
// still has it is rebuilt without it, with the definition of version 93 on.

QString RebuildAPRecord()
{
    return QStringLiteral(
        "CREATE TABLE APRecord_upgrade (\n"
        "    EmployeeID INTEGER NOT NULL REFERENCES Employee (EmployeeID) ON DELETE CASCADE,\n"
        "    APGroupID INTEGER NOT NULL REFERENCES APGroup (APGroupID) ON DELETE CASCADE,\n"
        "    ReaderID INTEGER NOT NULL DEFAULT 0,\n"
        "    PRIMARY KEY (EmployeeID, APGroupID))");
}

// A step of plain statements.
StepChanges Plain(const QStringList& statements)
{
    return {statements, false, {}, false};
}

StepChanges ChangesOf(const QString& from)
{
    if (from == QLatin1String("89"))
        return {{QStringLiteral("ALTER TABLE Controller ADD COLUMN ArmSchedule INTEGER NOT NULL DEFAULT 1 "
                                "CONSTRAINT ArmSchlWeekSchlFK REFERENCES WeekSchedule (WeekID)"),
                 QStringLiteral("ALTER TABLE Controller ADD COLUMN ArmHSchedule INTEGER NOT NULL DEFAULT 0 "
                                "CONSTRAINT ArmHSchlHolidaySchlFK REFERENCES HolidaySchedule (HolidayID)"),
                 QStringLiteral("ALTER TABLE Controller ADD COLUMN IsAlarmCtrl INTEGER NOT NULL DEFAULT 0"),
                 QStringLiteral("CREATE INDEX ControllerArmIdx ON Controller (ArmSchedule)"),
                 QStringLiteral("CREATE INDEX ControllerArmHIdx ON Controller (ArmHSchedule)"),
                 QStringLiteral("UPDATE Controller SET ArmSchedule = 1, ArmHSchedule = 0, IsAlarmCtrl = 0")},
                true,
                QStringLiteral("Controller"),
                false};
    if (from == QLatin1String("93"))
        return Plain({QStringLiteral(
                     "CREATE TABLE Lift (\n"
                     "    EmployeeID INTEGER NOT NULL REFERENCES Employee (EmployeeID) ON DELETE CASCADE,\n"
                     "    CtrlID INTEGER NOT NULL REFERENCES Controller (CtrlID) ON DELETE CASCADE,\n"
                     "    LiftLvl1 INTEGER, LiftLvl2 INTEGER,\n"
                     "    CONSTRAINT LiftPK PRIMARY KEY (EmployeeID, CtrlID))"),
                 QStringLiteral("CREATE INDEX LiftIdx1 ON Lift (EmployeeID)"),
                 QStringLiteral("CREATE INDEX LiftIdx2 ON Lift (CtrlID)"),
                 QStringLiteral("CREATE TABLE LiftTemp (\n"
                                "    CtrlID INTEGER NOT NULL REFERENCES Controller (CtrlID) ON DELETE CASCADE,\n"
                                "    LiftLvl1 INTEGER, LiftLvl2 INTEGER,\n"
                                "    CONSTRAINT LiftTempPK PRIMARY KEY (CtrlID))")});
    if (from == QLatin1String("136"))
        // The identifier's default is the text of twelve digits (a bare number would store "1").
        return Plain({QStringLiteral("ALTER TABLE Controller ADD COLUMN MonPltIP INTEGER DEFAULT 2130706433"),
                 QStringLiteral("ALTER TABLE Controller ADD COLUMN MonPltPort INTEGER DEFAULT 5901"),
                 QStringLiteral("ALTER TABLE Controller ADD COLUMN MonPltID TEXT DEFAULT '000000000001'")});
    if (from == QLatin1String("159"))
        return Plain({QStringLiteral("CREATE TABLE MapVideos (\n"
                                "    MapID INTEGER NOT NULL REFERENCES Map (MapID) ON DELETE CASCADE,\n"
                                "    Video INTEGER, RelPos INTEGER)"),
                 QStringLiteral("CREATE INDEX MapVideosMapIdx ON MapVideos (MapID)")});
    if (from == QLatin1String("208"))
        return Plain({QStringLiteral("ALTER TABLE Employee ADD COLUMN NFCHigh INTEGER DEFAULT -1"),
                 QStringLiteral("ALTER TABLE Employee ADD COLUMN NFCLow INTEGER DEFAULT -1")});
    if (from == QLatin1String("218")) {
        // Keyed hash of the door PIN, to find a PIN's owner: filled in for every stored PIN, or
        // the PIN events of those employees would be stored without an owner.
        StepChanges changes = Plain({QStringLiteral("ALTER TABLE Lift ADD COLUMN LiftLvl3 INTEGER"),
                                     QStringLiteral("ALTER TABLE LiftTemp ADD COLUMN LiftLvl3 INTEGER"),
                                     QStringLiteral("ALTER TABLE Employee ADD COLUMN PinKey TEXT NOT NULL DEFAULT ''"),
                                     QStringLiteral("CREATE INDEX IF NOT EXISTS EmployeePinIdx ON Employee (PinKey)")});
        changes.fillPinKeys = true;
        return changes;
    }
    return {};
}

bool IsSqlite()
{
    return GetDBType() == DbKind::SystemFile;
}

// Runs statements under a savepoint of the step's transaction: a failure takes back what they did
// and nothing else. On a server a failed statement would otherwise spoil the whole transaction, and
// every later statement of the step would fail with it.
int UnderSavepoint(CDataBase& db, const QStringList& statements)
{
    if (db.Excute(QStringLiteral("SAVEPOINT DropReaderAPRecord")) < 0)
        return DbError::Failed;
    for (const QString& statement : statements) {
        if (db.Excute(statement) < 0) {
            db.Excute(QStringLiteral("ROLLBACK TO SAVEPOINT DropReaderAPRecord"));
            db.Excute(QStringLiteral("RELEASE SAVEPOINT DropReaderAPRecord"));
            return DbError::Failed;
        }
    }
    return db.Excute(QStringLiteral("RELEASE SAVEPOINT DropReaderAPRecord"));
}

// Drops the old reference of the passage table; 0 also when there is none to drop. A failure
// leaves nothing behind.
int DropReaderAPRecord(CDataBase& db)
{
    if (!IsSqlite())
        return UnderSavepoint(db, {QStringLiteral("ALTER TABLE APRecord DROP CONSTRAINT ReaderAPRecord")});
    if (db.Query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'APRecord'")) < 0)
        return DbError::Failed;
    const bool present = db.HasData() && db.GetField(0).toString().contains(QLatin1String("ReaderAPRecord"));
    db.MoveNext();  // ends the read, which would keep the table from being dropped
    if (!present)
        return 0;
    return UnderSavepoint(db, {
                                  RebuildAPRecord(),
                                  QStringLiteral("INSERT INTO APRecord_upgrade (EmployeeID, APGroupID, ReaderID) "
                                                 "SELECT EmployeeID, APGroupID, ReaderID FROM APRecord"),
                                  QStringLiteral("DROP TABLE APRecord"),
                                  QStringLiteral("ALTER TABLE APRecord_upgrade RENAME TO APRecord"),
                                  QStringLiteral("CREATE INDEX APRecordGroupIdx ON APRecord (APGroupID)"),
                              });
}

int RunStatements(CDataBase& db, const StepChanges& changes)
{
    if (changes.dropReaderAPRecord)
        DropReaderAPRecord(db);  // a failure leaves the table as it was and the step goes on
    for (const QString& statement : changes.statements) {
        if (const int rc = db.Excute(statement); rc < 0)
            return rc;
    }
    if (changes.fillPinKeys) {
        if (const int rc = RefreshPinKeys(db); rc < 0)
            return rc;
    }
    if (!changes.checkReferences.isEmpty() && IsSqlite()) {
        // Column names come from the chain's own table, never from outside.
        if (db.Query(QStringLiteral("PRAGMA foreign_key_check(%1)").arg(changes.checkReferences)) < 0)
            return DbError::Failed;
        if (db.HasData())
            return DbError::Failed;
    }
    return 0;
}

} // namespace

const QList<SchemaUpgradeStep>& SchemaUpgradeChain()
{
    static const QList<SchemaUpgradeStep> chain = {
        {QStringLiteral("89"), QStringLiteral("93")},   {QStringLiteral("93"), QStringLiteral("136")},
        {QStringLiteral("136"), QStringLiteral("159")}, {QStringLiteral("159"), QStringLiteral("208")},
        {QStringLiteral("208"), QStringLiteral("218")}, {QStringLiteral("218"), kCurrentSchemaVersion},
    };
    return chain;
}

int RunSchemaUpgradeStep(const SchemaUpgradeStep& step)
{
    const StepChanges changes = ChangesOf(step.from);
    if (changes.statements.isEmpty())
        return kUpgradeStepUnknown;
    CDataBase db;
    if (db.Open(kUpgradeDatabase, 1, GetDBType()) < 0)
        return kUpgradeStepFailed;
    // SQLite refuses to add a referencing column with a default while references are enforced;
    // the step checks the references it adds itself before it commits. The switch only works
    // outside a transaction.
    if (IsSqlite() && db.Excute(QStringLiteral("PRAGMA foreign_keys = OFF")) < 0)
        return kUpgradeStepFailed;
    if (db.TransBegin() < 0)
        return kUpgradeStepFailed;
    if (RunStatements(db, changes) < 0
        || db.Excute(QStringLiteral("UPDATE Version SET VersionSN = ?"), {step.to}) < 0 || db.TransCommit() < 0) {
        db.TransRollback();
        return kUpgradeStepFailed;
    }
    return 0;
}

int CSchemaUpgrade::Run(QString& version, SchemaUpgradeStep* failed) const
{
    const QList<SchemaUpgradeStep>& chain = SchemaUpgradeChain();
    auto runStep = [&](const SchemaUpgradeStep& step) {
        if (m_notice)
            m_notice(step);
        if (m_runner(step) < 0) {
            if (failed)
                *failed = step;
            return false;
        }
        version = step.to;
        return true;
    };
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        if (version == chain[i].from && !runStep(chain[i]))
            return kUpgradeStepFailed;
    }
    const SchemaUpgradeStep& last = chain.last();
    if (version != last.from)
        return kUpgradeOffChain;
    return runStep(last) ? 0 : kUpgradeStepFailed;
}
