// Controllers: table Controller and the rows that belong to a controller, and the one-shot
// device commands on one controller.
#include "access/service/ControllerDates.h"
#include "access/service/ControllerRules.h"
#include "access/service/ControllerLink.h"
#include "access/service/DataService.h"
#include "access/service/DownloadRecords.h"
#include "access/service/ModifyFlag.h"
#include "access/service/RecordIds.h"
#include "access/service/ServiceStop.h"
#include "controller/ControllerData.h"
#include "controller/ControllerFactory.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/db/DataBase.h"

#include <vector>

namespace {

// The columns of a controller record, in statement order, with how each is read from a row and
// written from the record. CtrlType and DoorNum change only with a rebuild. The attendance build
// neither reads nor shows the access-only columns, so it never writes them: a save writes back
// only what it read.
struct CtrlColumn {
    const char* name;
    // Gives the value that the insert and the update bind for this column.
    QVariant (*value)(const CControllerData&);
    // Fills the record's member from the current row of a query.
    void (*read)(CDataBase&, CControllerData&);
    bool accessOnly;
    // Left out by UpdateControllerRow; the column reaches the table only through InsertController.
    bool rebuildOnly;
};

QVariant Field(CDataBase& db, const char* name) { return db.GetField(QString::fromLatin1(name)); }
bool IsNull(CDataBase& db, const char* name) { return db.IsNullField(QString::fromLatin1(name)); }

// This one list drives reading, inserting, updating and the choice of what a rebuild keeps, so a
// new column is entered here once. Unsigned 32-bit members are stored as signed numbers and cast
// back on reading: 0xFFFFFFFF is written as -1 and read as 0xFFFFFFFF again. The reads run in list
// order, which CommData1 relies on.
const std::vector<CtrlColumn>& CtrlColumns()
{
    using C = const CControllerData&;
    using D = CDataBase&;
    using R = CControllerData&;
    static const std::vector<CtrlColumn> columns = {
        {"CtrlName", [](C c) { return QVariant(c.CtrlName); },
         [](D db, R c) { c.CtrlName = Field(db, "CtrlName").toString(); }, false, false},
        {"CtrlType", [](C c) { return QVariant(qint32(c.CtrlType)); },
         [](D db, R c) { c.CtrlType = quint32(Field(db, "CtrlType").toLongLong()); }, false, true},
        {"DoorNum", [](C c) { return QVariant(c.DoorNum); }, [](D db, R c) { c.DoorNum = Field(db, "DoorNum").toInt(); },
         false, true},
        {"ReaderProtocol", [](C c) { return QVariant(qint32(c.ReaderProtocol)); },
         [](D db, R c) { c.ReaderProtocol = quint32(Field(db, "ReaderProtocol").toLongLong()); }, false, false},
        {"ProgCard", [](C c) { return QVariant(int(c.ProgCard)); },
         [](D db, R c) { c.ProgCard = quint8(Field(db, "ProgCard").toInt()); }, true, false},
        {"CommMode", [](C c) { return QVariant(c.CommMode); },
         [](D db, R c) { c.CommMode = Field(db, "CommMode").toInt(); }, false, false},
        {"CommString", [](C c) { return QVariant(c.CommString); },
         [](D db, R c) { c.CommString = Field(db, "CommString").toString(); }, false, false},
        // Read after CommMode: a TCP/IP controller carries no COM index.
        {"CommData1", [](C c) { return QVariant(c.CommData1); },
         [](D db, R c) { c.CommData1 = c.CommMode == 1 ? -1 : Field(db, "CommData1").toInt(); }, false, false},
        {"CommData2", [](C c) { return QVariant(c.CommData2); },
         [](D db, R c) { c.CommData2 = Field(db, "CommData2").toInt(); }, false, false},
        {"CommAddress", [](C c) { return QVariant(c.CommAddress); },
         [](D db, R c) { c.CommAddress = Field(db, "CommAddress").toInt(); }, false, false},
        {"Interlock", [](C c) { return QVariant(int(c.Interlock)); },
         [](D db, R c) { c.Interlock = quint16(Field(db, "Interlock").toInt()); }, false, false},
        {"Passback", [](C c) { return QVariant(int(c.Passback)); },
         [](D db, R c) { c.Passback = quint16(Field(db, "Passback").toInt()); }, false, false},
        {"AtReader", [](C c) { return QVariant(int(c.AtReader)); },
         [](D db, R c) { c.AtReader = quint8(Field(db, "AtReader").toInt()); }, false, false},
        {"LED", [](C c) { return QVariant(c.LED); }, [](D db, R c) { c.LED = Field(db, "LED").toString(); }, true, false},
        {"IsAlarmCtrl", [](C c) { return QVariant(int(c.IsAlarmCtrl)); },
         [](D db, R c) { c.IsAlarmCtrl = quint8(Field(db, "IsAlarmCtrl").toInt()); }, true, false},
        {"ArmSchedule", [](C c) { return QVariant(c.ArmSchedule); },
         [](D db, R c) { c.ArmSchedule = Field(db, "ArmSchedule").toInt(); }, true, false},
        {"ArmHSchedule", [](C c) { return QVariant(c.ArmHSchedule); },
         [](D db, R c) { c.ArmHSchedule = Field(db, "ArmHSchedule").toInt(); }, true, false},
        {"MonPltIP", [](C c) { return QVariant(qint32(c.MonPltIP)); },
         [](D db, R c) {
             // Only a null column takes the default; a stored 0 stays 0.
             c.MonPltIP = IsNull(db, "MonPltIP") ? kDefaultMonPltIP : quint32(Field(db, "MonPltIP").toLongLong());
         },
         true, false},
        {"MonPltPort", [](C c) { return QVariant(c.MonPltPort); },
         [](D db, R c) { c.MonPltPort = IsNull(db, "MonPltPort") ? kDefaultMonPltPort : Field(db, "MonPltPort").toInt(); },
         true, false},
        {"MonPltID", [](C c) { return QVariant(c.MonPltID); },
         [](D db, R c) { c.MonPltID = Field(db, "MonPltID").toString(); }, true, false},
    };
    return columns;
}

// The access flavour owns all columns, another flavour only the shared ones. Reading, inserting
// and updating all ask here, and KeptByRebuild asks for the opposite, so the two sets together
// always cover the list.
bool Owns(const CtrlColumn& column, ServiceFlavour flavour)
{
    return !column.accessOnly || flavour == ServiceFlavour::Access;
}

// The column of the fingerprint reader use, which no controller page reads: a rebuild keeps it
// while the controller stays a fingerprint controller.
const char* const kUseTypeColumn = "UseType";

// The tables whose rows keep a controller's id after it is gone.
const char* const kRecordTables[] = {"EventRecord", "EventRecordRT", "AlarmRecord", "AlarmRecordRT"};

// The text, like its fallback, has a place for the number, which counts from 1 as the column names
// do.
QString PointName(unsigned textId, const char* fallback, int number)
{
    return FormatText(LangText(1, 0xD000000A, textId, QString::fromLatin1(fallback)), {number});
}

} // namespace

// Translates what the page changed into how much the controller must be sent again. For the access
// flavour a change of name, alarm mark or both needs no download. For the other flavour only an
// empty mask or the name alone does, so the alarm mark there calls for one.
int CtrlUpdateLevel(quint32 changeMask, ServiceFlavour flavour)
{
    const bool nothingToSend = flavour == ServiceFlavour::Access
                                   ? (changeMask & ~(CtrlChange::Name | CtrlChange::AlarmCtrl)) == 0
                                   : changeMask == 0 || changeMask == CtrlChange::Name;
    if (nothingToSend)
        return ModifyFlagRule::InStep;
    // One link bit is enough for the full level, whatever other bits are set beside it.
    return (changeMask & CtrlChange::LinkBits) ? ModifyFlagRule::CtrlFull : ModifyFlagRule::CtrlParameters;
}

// Works out what BuildControllerRows stores for a controller of this type and door count. It
// touches no database, and the plan depends on its two arguments alone.
ControllerRowsPlan PlanControllerRows(const _tagCtrlTypeInfo& type, int doorNum)
{
    ControllerRowsPlan plan;
    // For a type whose oneReaderDoorCount is 4, a record with 4 doors gets one reader per door,
    // while one with 2 doors gets two per door.
    plan.readersPerDoor = quint32(doorNum) == type.oneReaderDoorCount ? 1 : 2;
    // A controller that uses all the doors of its type has other default output links than one
    // that uses fewer.
    const quint8* links = quint32(doorNum) == type.doorCount ? type.outInFull : type.outInOther;
    for (int i = 0; i < 8; ++i)
        plan.outIn[i] = links[i];
    // One entry per door, so the caller can index the list by door. The type is read for the first
    // four doors only; a door beyond them gets 0.
    for (int door = 0; door < doorNum; ++door)
        plan.lockRelay.push_back(door < 4 ? type.lockRelay[door] : 0);
    plan.authMode = type.authMode;
    return plan;
}

// Checks the record before it is saved and reports in two ways: ErrorFlags tells which fields are
// wrong, and the result is 0, InvalidFields or a database error. Empty fields are found first,
// without a connection; only then are name and address compared with the stored controllers.
int CDataService::ValidateController(CControllerData& c, bool adding)
{
    // Flags left from an earlier attempt would otherwise show as errors of this one.
    c.ErrorFlags = 0;
    const quint32 changes = c.ChangeMask;
    // An update checks only what the mask says has changed, while an added record is checked in
    // full.
    const bool checkName = adding || (changes & CtrlChange::Name);
    if (checkName && c.CtrlName.trimmed().isEmpty())
        c.ErrorFlags |= kCtrlErrEmptyName;
    // Only a TCP/IP controller (CommMode 1) needs the address text. The empty name was flagged
    // just before without returning, so both errors can be reported at once.
    if ((adding || (changes & CtrlChange::CommString)) && c.CommMode == 1 && c.CommString.trimmed().isEmpty()) {
        c.ErrorFlags |= kCtrlErrEmptyIpAddress;
        return ServiceError::InvalidFields;
    }
    if (c.ErrorFlags & kCtrlErrEmptyName)
        return ServiceError::InvalidFields;
    const bool checkAddress = adding || (changes & CtrlChange::LinkBits);
    // Nothing left to compare with other rows, so no connection is opened.
    if (!checkName && !checkAddress)
        return 0;

    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    if (checkName) {
        // The record's own row is left out, or a controller saved under its present name would
        // count as its own duplicate.
        result = db.Query(QStringLiteral("SELECT CtrlID FROM Controller WHERE CtrlName = ? AND CtrlID <> ?"),
                          {c.CtrlName, c.CtrlID});
        if (result < 0)
            return result;
        // Only flagged here, not returned, so that a duplicate address can be reported in the same
        // pass. The last line turns the flag into the result.
        if (db.HasData())
            c.ErrorFlags |= kCtrlErrDuplicateName;
    }
    if (checkAddress) {
        // Over TCP/IP the link is CommString with CommData2, otherwise it is CommMode with
        // CommData1. Controllers may share a link as long as their CommAddress differs: addresses
        // 1 and 2 on the same link pass, a second 1 does not.
        if (c.CommMode == 1)
            result = db.Query(QStringLiteral("SELECT CtrlID FROM Controller WHERE CommMode = 1 AND CommData2 = ? "
                                             "AND CommString = ? AND CommAddress = ? AND CtrlID <> ?"),
                              {c.CommData2, c.CommString, c.CommAddress, c.CtrlID});
        else
            result = db.Query(QStringLiteral("SELECT CtrlID FROM Controller WHERE CommMode = ? AND CommData1 = ? "
                                             "AND CommAddress = ? AND CtrlID <> ?"),
                              {c.CommMode, c.CommData1, c.CommAddress, c.CtrlID});
        if (result < 0)
            return result;
        if (db.HasData()) {
            c.ErrorFlags |= kCtrlErrDuplicateAddress;
            return ServiceError::InvalidFields;
        }
    }
    return (c.ErrorFlags & kCtrlErrDuplicateName) ? ServiceError::InvalidFields : 0;
}

// Names and values grow side by side, and one placeholder is made per name, so each name needs
// exactly one value at the same position. The kept columns come from KeptByRebuild and must not
// repeat a column this flavour owns, or the statement would name it twice; a new controller passes
// none.
int CDataService::InsertController(CDataBase& db, const CControllerData& c, const StoredColumns& kept) const
{
    QStringList names{QStringLiteral("CtrlID")};
    QVariantList values{c.CtrlID};
    for (const CtrlColumn& column : CtrlColumns()) {
        if (!Owns(column, m_flavour))
            continue;
        names << QString::fromLatin1(column.name);
        values << column.value(c);
    }
    names << kept.names;
    values << kept.values;
    // ModifyFlag keeps the column's default: a new controller is sent in full.
    return db.Excute(QStringLiteral("INSERT INTO Controller (%1) VALUES (%2)")
                         .arg(names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(u',')),
                     values);
}

// Adds the rows that hang on a controller: one alarm row, its doors, their readers and each
// reader's place in the default access group. The Controller row must be there already. A failure
// returns at once with the earlier rows inserted, so both callers run it inside InTransaction.
int CDataService::BuildControllerRows(CDataBase& db, const CControllerData& c) const
{
    _tagCtrlTypeInfo type{};
    GetControllerTypeInfo(c.CtrlType, type, 0);
    const ControllerRowsPlan plan = PlanControllerRows(type, c.DoorNum);

    // The alarm row with the default point names and the type's output links.
    QStringList columns{QStringLiteral("CtrlID")};
    QVariantList values{c.CtrlID};
    struct Points {
        const char* prefix;
        int count;
        unsigned textId;
        const char* fallback;
    };
    const Points points[] = {{"NameIn", 4, 11, "Input %d"},
                             {"NameInEx", 4, 18, "Extended input %d"},
                             {"NameOut", 8, 1, "Output %d"},
                             {"NameOutEx", 4, 2, "Extended output %d"}};
    // Four groups give 4 + 4 + 8 + 4 = 20 name columns, such as NameIn1 to NameIn4. With CtrlID
    // and the eight links below, the row has 29 columns.
    for (const Points& p : points) {
        for (int n = 1; n <= p.count; ++n) {
            columns << QString::fromLatin1(p.prefix) + QString::number(n);
            values << PointName(p.textId, p.fallback, n);
        }
    }
    for (int n = 1; n <= 8; ++n) {
        columns << QStringLiteral("OutIn%1").arg(n);
        // The columns count from 1 and the plan from 0: OutIn1 takes outIn[0].
        values << int(plan.outIn[n - 1]);
    }
    int result = db.Excute(QStringLiteral("INSERT INTO Alarm (%1) VALUES (%2)")
                               .arg(columns.join(QStringLiteral(", ")),
                                    QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                           values);
    if (result < 0)
        return result;

    // Indexed by the reader's place at its door, so a door with a single reader gets the first
    // name only.
    const QString readerNames[2] = {LangText(0, 0, 8, QStringLiteral("In")), LangText(0, 0, 9, QStringLiteral("Out"))};
    // Counts over the whole controller and does not start again at each door: with two readers per
    // door, door 0 has ordinals 0 and 1, door 1 has 2 and 3.
    int readerOrdinal = 0;
    for (int door = 0; door < c.DoorNum; ++door) {
        int doorId = 0;
        // The allocator only looks for a free id, so this door must be inserted before the next
        // one asks, or both would get the same number. The same holds for the readers below.
        if ((result = AllocateId(doorId, db, IdRanges::Door)) < 0)
            return result;
        // The default name counts from 1 while Ordinal counts from 0: the first door is named 1
        // and has ordinal 0.
        result = db.Excute(QStringLiteral("INSERT INTO Door (DoorID, DoorName, CtrlID, Ordinal, ReaderNum, LockRelay) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {doorId, QString::number(door + 1), c.CtrlID, door, plan.readersPerDoor,
                            int(plan.lockRelay[size_t(door)])});
        if (result < 0)
            return result;
        for (int r = 0; r < plan.readersPerDoor; ++r) {
            int readerId = 0;
            if ((result = AllocateId(readerId, db, IdRanges::Reader)) < 0)
                return result;
            result = db.Excute(QStringLiteral("INSERT INTO Reader (ReaderID, ReaderName, DoorID, Ordinal, AuthMode) "
                                              "VALUES (?, ?, ?, ?, ?)"),
                               {readerId, readerNames[r], doorId, readerOrdinal++, qint32(plan.authMode)});
            if (result < 0)
                return result;
            // Without this row the default access group would have no entry for the new reader. It
            // starts with week and holiday schedule 0.
            result = db.Excute(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID) "
                                              "VALUES (?, ?, 0, 0)"),
                               {kDefaultAccessGroup, readerId});
            if (result < 0)
                return result;
        }
    }
    return 0;
}

// Validates, then takes an id and inserts the controller with its dependent rows in one
// transaction. After a validation error the caller finds the reasons in c.ErrorFlags.
int CDataService::CtrlAdd(CControllerData& c)
{
    int result = ValidateController(c, true);
    if (result < 0)
        return result;
    // The id is allocated into a copy, so the caller's record keeps its old CtrlID when the
    // transaction fails.
    CControllerData added = c;
    result = InTransaction([&](CDataBase& db) {
        // Allocating inside the transaction keeps the search for a free id and the insert that
        // uses it together.
        int r = AllocateId(added.CtrlID, db, IdRanges::Controller());
        if (r < 0 || (r = InsertController(db, added, {})) < 0)
            return r;
        return BuildControllerRows(db, added);
    });
    if (result < 0)
        return result;
    c.CtrlID = added.CtrlID;
    return 0;
}

// Clears the controller's id in the event and alarm records, which stay as history. This has to
// run before the controller is deleted. Afterwards the records cannot pass for those of a later
// controller that is given the same number.
int CDataService::DetachRecords(CDataBase& db, int ctrlId) const
{
    for (const char* table : kRecordTables) {
        const int result =
            db.Excute(QStringLiteral("UPDATE %1 SET CtrlID = NULL WHERE CtrlID = ?").arg(QLatin1String(table)), {ctrlId});
        if (result < 0)
            return result;
    }
    return 0;
}

// Writes all columns this flavour owns, not just the changed ones, so the caller must pass a
// complete record. ChangeMask decides only how far the download mark is raised.
int CDataService::UpdateControllerRow(CDataBase& db, const CControllerData& c) const
{
    QStringList assignments;
    QVariantList values;
    for (const CtrlColumn& column : CtrlColumns()) {
        // Type and door count determine the doors, readers and alarm row, so a plain update must
        // not change them; CtrlUpdate sends such changes to RebuildController.
        if (column.rebuildOnly || !Owns(column, m_flavour))
            continue;
        assignments << QString::fromLatin1(column.name) + QStringLiteral(" = ?");
        values << column.value(c);
    }
    // The mark's placeholders stand after the columns and before the id of the WHERE clause, and
    // the values must be added in that same order.
    const auto raise = ModifyFlagRule::RaiseTo(CtrlUpdateLevel(c.ChangeMask, m_flavour));
    assignments << raise.sql;
    values << raise.params << c.CtrlID;
    return db.Excute(QStringLiteral("UPDATE Controller SET %1 WHERE CtrlID = ?").arg(assignments.join(QStringLiteral(", "))),
                     values);
}

// Collects the stored columns that the record being saved does not carry, so that the new row can
// take them over. For the access flavour that is at most the fingerprint use column; the other
// flavour adds the access-only ones.
int CDataService::KeptByRebuild(CDataBase& db, const CControllerData& c, StoredColumns& kept) const
{
    kept = StoredColumns();
    for (const CtrlColumn& column : CtrlColumns())
        if (!Owns(column, m_flavour))
            kept.names << QString::fromLatin1(column.name);
    // The type tested is the new one: a controller changed to a type without fingerprint readers
    // does not take the old value along.
    if (IsFingerprintController(c.CtrlType))
        kept.names << QString::fromLatin1(kUseTypeColumn);
    // An empty column list would make the SELECT below invalid.
    if (kept.names.isEmpty())
        return 0;
    const int result = db.Query(
        QStringLiteral("SELECT %1 FROM Controller WHERE CtrlID = ?").arg(kept.names.join(QStringLiteral(", "))), {c.CtrlID});
    if (result < 0)
        return result;
    if (!db.HasData()) {
        // The names are dropped together with the missing values; names alone would leave the
        // insert with more columns than values.
        kept = StoredColumns();
        return 0;
    }
    // The SELECT lists the columns in the order of the names, so position i fits both lists.
    for (int i = 0; i < kept.names.size(); ++i)
        kept.values << db.GetField(i);
    // The values have to be copied before this step, which leaves the row they come from.
    db.MoveNext();
    return 0;
}

int CDataService::RebuildController(CDataBase& db, const CControllerData& c) const
{
    // The row comes back with what the saving page did not read as it was stored; the doors,
    // readers, alarm row and rights go with it (the schema cascades) and are built anew.
    StoredColumns kept;
    // The order matters. The kept columns are read and the records detached while the old row
    // still exists, and the delete must come before the insert because the new row uses the same
    // CtrlID.
    int result = KeptByRebuild(db, c, kept);
    if (result < 0 || (result = DetachRecords(db, c.CtrlID)) < 0
        || (result = db.Excute(QStringLiteral("DELETE FROM Controller WHERE CtrlID = ?"), {c.CtrlID})) < 0
        || (result = InsertController(db, c, kept)) < 0)
        return result;
    return BuildControllerRows(db, c);
}

// Chooses between two ways to save: a new type or door count rebuilds the controller with its
// dependent rows, and other changes update its row in place. The rebuild needs a transaction
// because it runs many statements; the update is a single one.
int CDataService::CtrlUpdate(CControllerData& c)
{
    int result = ValidateController(c, false);
    if (result < 0)
        return result;
    // One of these bits is enough. The rebuild writes the whole record, so other changes made in
    // the same save are stored with it.
    if (c.ChangeMask & (CtrlChange::Type | CtrlChange::DoorNum))
        return InTransaction([&](CDataBase& db) { return RebuildController(db, c); });
    CDataBase db(m_stop);
    if ((result = OpenDatabase(db)) < 0)
        return result;
    return UpdateControllerRow(db, c);
}

// Detaches the history, then removes the map points and the controller in one transaction. Each
// step runs only if the one before it succeeded, and the first error becomes the result.
int CDataService::CtrlDel(int ctrlId)
{
    // Its map points name it without a reference (a rebuild keeps them): a delete takes them, or
    // the next controller given its id would show them as its own.
    return InTransaction([&](CDataBase& db) {
        int result = DetachRecords(db, ctrlId);
        if (result >= 0)
            result = db.Excute(QStringLiteral("DELETE FROM MapElement WHERE CtrlID = ?"), {ctrlId});
        return result < 0 ? result : db.Excute(QStringLiteral("DELETE FROM Controller WHERE CtrlID = ?"), {ctrlId});
    });
}

int CDataService::CtrlCount()
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    result = db.Query(QStringLiteral("SELECT COUNT(*) AS CtrlCount FROM Controller"), QVariantList{});
    if (result < 0 || !db.HasData())
        return result;
    return db.GetField(QStringLiteral("CtrlCount")).toInt();
}

// Fills the record from the current row, which must hold all the columns of the list, as SELECT *
// gives them. Columns the flavour does not own are skipped, and their members keep the value they
// had before.
void CDataService::ControllerFromRow(CDataBase& db, CControllerData& c) const
{
    c.CtrlID = Field(db, "CtrlID").toInt();
    for (const CtrlColumn& column : CtrlColumns())
        if (Owns(column, m_flavour))
            column.read(db, c);
}

// Returns 1 with the record filled, 0 when there is no such controller, or a negative error. A
// caller must treat 0 as a failure too, since the record is then unchanged.
int CDataService::ReadController(CDataBase& db, int ctrlId, CControllerData& c) const
{
    const int result = db.Query(QStringLiteral("SELECT * FROM Controller WHERE CtrlID = ?"), {ctrlId});
    if (result < 0)
        return result;
    if (!db.HasData())
        return 0;
    ControllerFromRow(db, c);
    return 1;
}

int CDataService::CtrlList(RecordCallback<CControllerData> callback, void* context)
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // One record serves for all rows. The owned columns are overwritten for each row, so nothing
    // of the previous controller remains in them.
    CControllerData c;
    return ForEachRow(db, QStringLiteral("SELECT * FROM Controller"), {}, [&] {
        ControllerFromRow(db, c);
        return callback(context, c);
    });
}

// Works from the link settings in the record alone, so the controller need not be stored yet. The
// stop flag is handed to the library so that the search can be cancelled.
int CDataService::CtrlDetect(CControllerData& c, tagCtrlTypeInfo* info)
{
    const CommParams params = LinkOf(c);
    return QV_CT_DetectController(&params, uint16_t(c.CommAddress), info, CancelFlagOf(m_stop));
}

// Takes only the link from the record. The addresses to try come from first and last, and the
// record's own CommAddress is not passed on.
int CDataService::CtrlsFind(CControllerData& c, uint16_t first, uint16_t last, PellogenDetectCallback callback,
                            void* context)
{
    const CommParams params = LinkOf(c);
    return QV_CT_DetectRangeController(&params, first, last, callback, context, CancelFlagOf(m_stop));
}

int CDataService::InitCtrl(CControllerData& c)
{
    OpenedController device;
    // The link is opened before anything is marked: a controller that cannot be reached keeps its
    // download state.
    int result = device.Open(c, m_stop);
    if (result < 0)
        return result;
    // The controller forgets everything: it is marked for a full download before the command goes,
    // whatever the command then answers, on a connection a stop does not refuse. A controller whose
    // mark cannot be written is not initialised.
    CDataBase db;
    if ((result = OpenServiceDatabase(db)) < 0 || (result = ModifyFlagRule::MarkControllerFull(db, c.CtrlID)) < 0)
        return result;
    return QV_CT_InitController(device.Handle());
}

// The time is filled by the library call alone, so it stays as the caller passed it when the link
// cannot be opened.
int CDataService::GetCtrlTime(CControllerData& c, SystemTime& time)
{
    OpenedController device;
    const int result = device.Open(c, m_stop);
    return result < 0 ? result : QV_CT_GetTime(device.Handle(), &time);
}

int CDataService::AdjustCtrlTime(CControllerData& c, const SystemTime& time)
{
    // A year the controller cannot hold would reach it as another one: refused before any link.
    if (!controller_dates::HoldsYear(time.year))
        return ServiceError::ClockNotHeld;
    OpenedController device;
    const int result = device.Open(c, m_stop);
    return result < 0 ? result : QV_CT_SetTime(device.Handle(), &time);
}

int CDataService::VideoGetName(int videoId, QString& name)
{
    // Cleared first, so a video without a row gives an empty name with a result that is not an
    // error.
    name.clear();
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    result = db.Query(QStringLiteral("SELECT VideoName FROM Video WHERE VideoID = ?"), {videoId});
    if (result >= 0 && db.HasData())
        name = db.GetField(QStringLiteral("VideoName")).toString();
    return result;
}

int CDataService::VideoUpdateName(int videoId, const QString& name)
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // Looks for the row first because a video has none until it is first named: the first call
    // inserts it and later ones update it.
    result = db.Query(QStringLiteral("SELECT VideoID FROM Video WHERE VideoID = ?"), {videoId});
    if (result < 0)
        return result;
    if (db.HasData())
        return db.Excute(QStringLiteral("UPDATE Video SET VideoName = ? WHERE VideoID = ?"), {name, videoId});
    return db.Excute(QStringLiteral("INSERT INTO Video (VideoID, VideoName) VALUES (?, ?)"), {videoId, name});
}

// Returns 1 when another map has the name, 0 when none has, or a negative database error, so the
// result must not be read as a plain yes or no.
int CDataService::MapNameIsExist(int mapId, const QString& name)
{
    CDataBase db(m_stop);
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // An id of -1 stands for a map not stored yet, and all maps are compared. For a stored map its
    // own row is left out: map 5 may keep its name.
    result = mapId == -1 ? db.Query(QStringLiteral("SELECT MapID FROM Map WHERE MapName = ?"), {name})
                         : db.Query(QStringLiteral("SELECT MapID FROM Map WHERE MapName = ? AND MapID <> ?"), {name, mapId});
    if (result < 0)
        return result;
    return db.HasData() ? 1 : 0;
}
