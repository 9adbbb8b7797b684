#include "ui/dialogs/DatabaseMaintenance.h"

#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/SafeFileWrite.h"
#include "core/VersionControl.h"
#include "core/crypto/StoredSecrets.h"
#include "core/db/DataBase.h"
#include "core/db/DbBackup.h"
#include "core/db/DbFault.h"
#include "ui/dialogs/DlgMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString kMaintenanceDatabase = QStringLiteral("Property2.mdb");
// A face terminal at 1 is cleared and sent every person by the next download.
const QString kAllTerminalsInFull = QStringLiteral("UPDATE BioDevice SET ModifyFlag = 1");

QString DeleteAll(const char* table) { return QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)); }

QStringList DeleteAll(std::initializer_list<const char*> tables)
{
    QStringList statements;
    for (const char* table : tables)
        statements << DeleteAll(table);
    return statements;
}

RecordKind Kind(const char* table, const char* column, unsigned label)
{
    return {QLatin1String(table), QLatin1String(column), label};
}

// Runs the statements in one transaction on a fresh connection to the database file of that name
// (the system database by default); the first failure rolls back.
int RunInTransaction(const QList<QPair<QString, QVariantList>>& statements, const QString& file = kMaintenanceDatabase)
{
    CDataBase db;
    int rc = db.Open(file, 1, GetDBType());
    if (rc < 0)
        return rc;
    if (rc = db.TransBegin(); rc < 0)
        return rc;
    for (const auto& [sql, params] : statements) {
        if (rc = db.Excute(sql, params); rc < 0) {
            db.TransRollback();
            return rc;
        }
    }
    if (rc = db.TransCommit(); rc < 0) {
        db.TransRollback();
        return rc;
    }
    return 0;
}

// The copy's change stamps go on this far above the last one the live file handed out: a
// download running meanwhile (in another program) clears only rows stamped up to the number it
// took from the live file, and the live file may still hand out numbers, a save of many rows at
// once too, until the copy replaces it.
constexpr qint64 kImportStampGap = qint64(1) << 32;

// The live file as the import finds it: whole, or damaged (cut short, not a database, emptied, or
// failing when read), which the import replaces all the same.
bool IsDamage(DbCause cause)
{
    return cause == DbCause::Damaged || cause == DbCause::NotADatabase || cause == DbCause::EmptyFile;
}

// At least the last stamp a damaged file can have handed out. What is left of its sequence may
// lack the last numbers, so the stamp is lifted to a clock floor too: a file hands out fewer
// stamps than microseconds pass (each one is a written row).
qint64 DamagedFileStamp(const QString& path)
{
    const qint64 read = LargestReadableValue(
        path, {QStringLiteral("SELECT MAX(Stamp) FROM ModifyStamps"),
               QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ModifyStamps'")});
    return std::max(read, QDateTime::currentMSecsSinceEpoch() * 1000);
}

// The last change stamp the live file handed out (0: none): 0 or the database error. A damaged
// live file sets `damaged` and gives what DamagedFileStamp finds.
int LiveModifyStamp(qint64& stamp, bool& damaged)
{
    stamp = 0;
    damaged = false;
    const QString path = DatabaseFilePath(kMaintenanceDatabase);
    if (!QFileInfo::exists(path))
        return 0;
    damaged = IsDamage(DatabaseFileCause(path));
    if (!damaged) {
        CDataBase db;
        int rc = db.Open(kMaintenanceDatabase, 1, GetDBType());
        if (rc >= 0 && (rc = db.Query(QStringLiteral("SELECT COALESCE(MAX(Stamp), 0) FROM ModifyStamps"))) >= 0) {
            stamp = db.HasData() ? db.GetField(0).toLongLong() : 0;
            return 0;
        }
        if (!IsDamage(LastDbFault(rc).cause))
            return rc;
        damaged = true;
    }
    stamp = DamagedFileStamp(path);
    return 0;
}

// What an imported database must carry, whichever workspace imported it (both feed the same
// doors): the controllers and the face terminals hold the records of the database it replaces, so
// the next download sends each of them in full. The marks are stamped above every stamp the live
// file handed out (`liveStamp`), so that no download that read the live file clears them.
QList<QPair<QString, QVariantList>> ImportMarks(qint64 liveStamp)
{
    const qint64 above = liveStamp + kImportStampGap;
    return {{QStringLiteral("INSERT INTO ModifyStamps (Stamp) SELECT ? "
                            "WHERE ? > (SELECT COALESCE(MAX(Stamp), 0) FROM ModifyStamps)"),
             {above, above}},
            {QStringLiteral("UPDATE Controller SET ModifyFlag = 2"), {}},
            {kAllTerminalsInFull, {}}};
}

QString RangeText(const QDateTime& time, int seconds)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return Fmt(QStringLiteral("%04d-%02d-%02d %02d:%02d:%02d"), d.year(), d.month(), d.day(), t.hour(), t.minute(),
               seconds);
}

// The copy an import marks before it replaces the live content, named by the program's process.
const QString kStagedImportPrefix = kMaintenanceDatabase + QStringLiteral(".import-");
QString StagedImportName(qint64 pid) { return kStagedImportPrefix + QString::number(pid); }

// Removes the copies of imports whose program ended during them (killed, a power cut); the copy
// of a program that still runs is its own.
void RemoveStaleImports()
{
    const QString& prefix = kStagedImportPrefix;
    const QDir folder = QFileInfo(DatabaseFilePath(kMaintenanceDatabase)).dir();
    QSet<qint64> ended;
    for (const QString& name : folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).section(u'-', 0, 0).toLongLong(&ok);  // also "-wal" and the like
        if (ok && pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ended.insert(pid);
    }
    for (const qint64 pid : ended)
        RemoveDatabaseFile(folder.filePath(StagedImportName(pid)));
}

} // namespace

// Rows of another table that hang on the removed records go with them: the schema cascades most
// (doors, readers, rights, lift floors, fingerprints, passages, attendance rows); the face rows
// and the map points name their employee or controller without a reference, so a Clear names them.
// Ids are handed out again from the start, and a left-over row would pass to the next owner.
const MaintenanceVariant& AccessMaintenance()
{
    static const MaintenanceVariant variant{
        DeleteAll({"EventRecord", "EventRecordRT", "AlarmRecord", "AlarmRecordRT", "Log", "BioDevice", "SerialPort",
                   "Video", "Map", "APGroup", "Card", "Employee", "BioFeature", "Department", "Controller"})
            << QStringLiteral("DELETE FROM Employees WHERE EmployeesID NOT IN (0, 1)")
            << QStringLiteral("DELETE FROM HolidaySchedule WHERE HolidayID <> 0")
            << QStringLiteral("DELETE FROM WeekSchedule WHERE WeekID NOT IN (0, 1)"),
        {Kind("Log", "LogTime", 41), Kind("EventRecord", "AriseTime", 42), Kind("AlarmRecord", "AriseTime", 43),
         Kind("EventRecordRT", "AriseTime", 44), Kind("AlarmRecordRT", "AriseTime", 45)}};
    return variant;
}

const MaintenanceVariant& AttendanceMaintenance()
{
    static const MaintenanceVariant variant{
        DeleteAll({"AttDayRegular", "AttHoliday", "AttLeave", "AttOvertime", "AttResult", "AttSignCard", "AttShift",
                   "APGroup", "Card", "EventRecord", "EventRecordRT", "AlarmRecord", "AlarmRecordRT", "Employee",
                   "BioFeature", "Department", "Controller", "MapElement", "Log"})
            // The kept face terminals still hold the removed persons: each is sent in full again.
            << kAllTerminalsInFull,
        {Kind("Log", "LogTime", 41), Kind("EventRecord", "AriseTime", 46), Kind("AttResult", "CauseDate", 47)}};
    return variant;
}

QString BackupFolderPath(const QString& chosen, const QDate& today)
{
    QString folder = chosen;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + today.toString(QStringLiteral("yyyy-MM-dd")) + u'/';
}

int ReplaceFileByCopy(const QString& target, const QString& source, QString* why)
{
    const QString copy = target + u'1';
    const QString previous = target + u'2';
    auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return 0;
    };
    // SQLite writes the copy into the safe write's temporary file (and syncs it itself); the
    // temporary becomes the "1" copy only once it is whole on the disk.
    SafeFileWrite written(copy);
    if (!written.Begin())
        return failed(written.ErrorText());
    if (const int rc = CopyDatabaseFile(source, written.TemporaryPath()); rc < 0) {
        written.Cancel();
        return failed(DbFaultText(LastDbFault(rc)));
    }
    if (!written.Commit())
        return failed(written.ErrorText());
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget && !QFile::rename(target, previous)) {
        RemoveDatabaseFile(copy);
        return failed(QString());
    }
    if (!QFile::rename(copy, target)) {
        if (hadTarget)
            QFile::rename(previous, target);
        RemoveDatabaseFile(copy);
        return failed(QString());
    }
    if (hadTarget)
        RemoveDatabaseFile(previous);
    return 1;
}

int BackupDatabaseTo(const QString& folder, QString* why)
{
    QString target = folder;
    if (!target.endsWith(u'/'))
        target += u'/';
    if (!ReplaceFileByCopy(target + kMaintenanceDatabase, DatabaseFilePath(kMaintenanceDatabase), why))
        return 0;
    InsertLog(LangText(0, 3, 68));
    return 1;
}

int ImportDatabase(const QString& source)
{
    const QString live = DatabaseFilePath(kMaintenanceDatabase);
    // The copy carries the marks before it replaces the live content in one transaction: whatever
    // cuts the import (a kill, a lock, a full disk), the live file holds either its old content or
    // the new one marked, never restored cards the controllers are believed to hold.
    RemoveStaleImports();
    const QString staged = StagedImportName(::getpid());
    const QString stagedPath = DatabaseFilePath(staged);
    qint64 liveStamp = 0;
    bool damaged = false;
    int rc = CopyDatabaseFile(source, stagedPath);
    if (rc >= 0)
        rc = LiveModifyStamp(liveStamp, damaged);
    if (rc >= 0)
        rc = RunInTransaction(ImportMarks(liveStamp), staged);
    if (rc >= 0 && !QFileInfo::exists(live))
        rc = CopyDatabaseFile(stagedPath, live);
    else if (rc >= 0)
        rc = damaged ? RestoreOverDamagedFile(stagedPath, live) : RestoreDatabaseFile(stagedPath, live);
    RemoveDatabaseFile(stagedPath);
    if (rc < 0)
        return rc;
    InsertLog(LangText(0, 3, 75));
    return 0;
}

QString ImportedSecretsNotice()
{
    CDataBase db;
    if (db.Open(kMaintenanceDatabase, 1, GetDBType()) < 0)
        return {};
    return UnreadableSecretsNotice(CountUnreadableSecrets(db));
}

int ClearDatabase(const MaintenanceVariant& variant)
{
    QList<QPair<QString, QVariantList>> statements;
    for (const QString& sql : variant.clearStatements)
        statements.append({sql, {}});
    const int rc = RunInTransaction(statements);
    if (rc == 0)
        InsertLog(LangText(0, 3, 69));
    return rc;
}

QString RangeStartText(const QDateTime& start) { return RangeText(start, 0); }

QString RangeEndText(const QDateTime& end) { return RangeText(end, 59); }

int ClearRecords(const MaintenanceVariant& variant, unsigned kinds, const RecordRange& range)
{
    QList<QPair<QString, QVariantList>> statements;
    for (int i = 0; i < variant.recordKinds.size(); ++i) {
        if ((kinds >> i & 1u) == 0)
            continue;
        const RecordKind& kind = variant.recordKinds[i];
        if (range.all)
            statements.append({QStringLiteral("DELETE FROM %1").arg(kind.table), {}});
        else
            statements.append({QStringLiteral("DELETE FROM %1 WHERE %2 BETWEEN ? AND ?").arg(kind.table, kind.timeColumn),
                               {RangeStartText(range.start), RangeEndText(range.end)}});
    }
    const int rc = RunInTransaction(statements);
    if (rc == 0)
        InsertLog(ClearRecordsLogText(variant, kinds, range));
    return rc;
}

QString ClearRecordsLogText(const MaintenanceVariant& variant, unsigned kinds, const RecordRange& range)
{
    QStringList labels;
    for (int i = 0; i < variant.recordKinds.size(); ++i) {
        if (kinds >> i & 1u)
            labels << LangText(1, 15, variant.recordKinds[i].labelId);
    }
    const QString list = labels.join(u'|');
    if (range.all)
        return FormatLangText(0, 3, 70, {list});
    return FormatLangText(0, 3, 71, {list, RangeStartText(range.start), RangeEndText(range.end)});
}

int ManageDatabaseResult(bool databaseReplaced, bool recordsCleared)
{
    return databaseReplaced ? 1 : recordsCleared ? 2 : 0;
}
