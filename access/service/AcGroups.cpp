// Access groups and their reader rights, edited through the scratch table EmployeesReaderTemp.
#include "access/service/AcServer.h"
#include "access/service/ModifyFlag.h"
#include "access/service/UniqueName.h"
#include "access/service/PagedList.h"
#include "access/service/RecordIds.h"
#include "core/Language.h"
#include "core/db/DataBase.h"

namespace {

// Keeps access groups and the readers each group may use, with a week and a holiday schedule for
// every right. A rights edit lives in one scratch table without a group column, so it holds one
// edit at a time: EmployeesInitReader fills it, the reader methods change it, and EmployeesAdd or
// EmployeesUpdate copies it into the group when the Rights bit is set. Neither of those two checks
// the name, so EmployeesRegular has to run before them. Rights carry a ModifyFlag mark, and one
// taken away in an edit stays as a marked row.
constexpr unsigned kGroupNames = 0xD000000D;   // texts 3 and 4 name groups 0 and 1
constexpr unsigned kGroupWeekNames = 0xD0000005;    // text WeekID + 3 names weeks 0 and 1
constexpr unsigned kGroupHolidayNames = 0xD0000007; // text 3 names holiday schedule 0
// Members of a deleted group are moved to this group, so EmployeesDel must keep refusing to delete
// it.
constexpr int kNoAccessGroup = 0;

// For groups 0 and 1 the stored name goes to LangText as its last argument; any other id gets the
// stored name back unchanged. EmployeesRegular passes an empty name to ask for the language text
// alone.
QString BuiltInGroupName(int id, const QString& stored)
{
    if (id == 0)
        return LangText(1, kGroupNames, 3, stored);
    if (id == 1)
        return LangText(1, kGroupNames, 4, stored);
    return stored;
}

// A LIKE pattern that finds the fragment anywhere; its own % and _ match only themselves.
QString ContainsPattern(QString fragment)
{
    // The backslash has to be doubled first: done later, it would also double the backslashes just
    // put before % and _. The fragment 5%_a becomes 5\%\_a here, and %5\%\_a% with the outer
    // wildcards.
    fragment.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + fragment + u'%';
}

// Copies the scratch rights into the group's rights, each with its scratch mark.
int CopyScratchRights(CDataBase& db, int groupId)
{
    // No WHERE clause: every scratch row is copied, whichever group it was loaded from. The caller
    // must first clear the group's own rows for these readers, or a reader would get two rows.
    return db.Excute(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID, ModifyFlag) "
                                    "SELECT ?, ReaderID, WeekID, HolidayID, ModifyFlag FROM EmployeesReaderTemp"),
                     {groupId});
}

// One changed right of the edit into the scratch rights: added (a reader removed earlier in the
// same edit comes back as added), its schedules changed, or marked for removal.
int WriteScratchRight(CDataBase& db, const CEmployeesReaderWrite& write)
{
    const CEmployeesReaderData& right = write.right;
    switch (write.kind) {
    case CEmployeesReaderWrite::Add: {
        // Deleting first leaves one row per reader, whether or not the reader was in the scratch
        // table. The two statements belong together, so callers that can pass Add run this inside
        // a transaction.
        const int r = db.Excute(QStringLiteral("DELETE FROM EmployeesReaderTemp WHERE ReaderID = ?"), {right.ReaderID});
        return r < 0 ? r
                     : db.Excute(QStringLiteral("INSERT INTO EmployeesReaderTemp (ReaderID, WeekID, HolidayID, ModifyFlag) "
                                                "VALUES (?, ?, ?, ?)"),
                                 {right.ReaderID, right.WeekID, right.HolidayID, ModifyFlagRule::RightAdded});
    }
    case CEmployeesReaderWrite::Update: {
        // A right added and not yet sent stays added: its group is still new on the controller.
        const auto mark = ModifyFlagRule::SetUnless({ModifyFlagRule::RightAdded}, ModifyFlagRule::RightSchedules);
        // The mark brings its own SQL and parameters, so its parameters must sit between the two
        // schedule ids and the reader id, as the placeholders do. A reader without a scratch row
        // is not inserted; the statement just matches nothing.
        return db.Excute(QStringLiteral("UPDATE EmployeesReaderTemp SET WeekID = ?, HolidayID = ?, %1 WHERE ReaderID = ?")
                             .arg(mark.sql),
                         QVariantList{right.WeekID, right.HolidayID} + mark.params + QVariantList{right.ReaderID});
    }
    // The row is marked and not deleted, because the mark has to reach EmployeesReader with the
    // copy; a deleted row would leave no trace of the removal.
    case CEmployeesReaderWrite::Remove:
        return db.Excute(QStringLiteral("UPDATE EmployeesReaderTemp SET ModifyFlag = ? WHERE ReaderID = ?"),
                         {ModifyFlagRule::RightRemoval, right.ReaderID});
    }
    // Reached only with a kind outside the three cases; nothing is written and the result counts
    // as success.
    return 0;
}

} // namespace

// Lists groups page by page through ListPaged, optionally only those whose stored name contains
// the filter text. A null filter or an empty name in it lists them all.
int CAcServer::EmployeesList(int page, int pageSize, RecordCallback<CEmployeesData> callback, void* context,
                             const CEmployeesFilter* filter)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    const bool filtered = filter && !filter->Name.isEmpty();
    // The ESCAPE clause names the same backslash that ContainsPattern puts before special
    // characters; the two have to change together.
    const QString where = filtered ? QStringLiteral(" WHERE EmployeesName LIKE ? ESCAPE '\\'") : QString();
    // Both statements share one condition, so the total that paging works from counts the same
    // rows the second statement selects. The filter text is bound as a parameter and never joined
    // into the SQL.
    PagedQuery query{QStringLiteral("SELECT COUNT(*) AS TotalNum FROM Employees") + where,
                     QStringLiteral("SELECT EmployeesID, EmployeesName FROM Employees%1 ORDER BY EmployeesName").arg(where),
                     {}};
    if (filtered)
        query.params << ContainsPattern(filter->Name);
    const PagedRecord<CEmployeesData> fill{
        [](CEmployeesData& g, const QueryPage& span) {
            // This record describes the page and not a group: EmployeesID is -1, and only Page and
            // PageCount are filled in. A callback tells it from a group by that id.
            g = CEmployeesData();
            g.EmployeesID = -1;
            g.Page = span.page;
            g.PageCount = span.pages;
        },
        [](CDataBase& row, CEmployeesData& g) {
            g = CEmployeesData();
            g.EmployeesID = row.GetField(0).toInt();
            g.EmployeesName = BuiltInGroupName(g.EmployeesID, row.GetField(1).toString());
        }};
    return ListPaged(db, query, page, pageSize, StopFlag(), fill, callback, context);
}

int CAcServer::ReaderList(RecordCallback<CReaderData> callback, void* context)
{
    return ListReaders(QString(), {}, callback, context);
}

// The condition is placed between the joins and ORDER BY, so it must start with a space and its
// own WHERE, and may use the aliases r, d and c. Its values go in params, in placeholder order.
// The inner joins leave out a reader whose door or controller row does not exist.
int CAcServer::ListReaders(const QString& condition, const QVariantList& params, RecordCallback<CReaderData> callback,
                           void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // One record is refilled for each row, so its contents last only until the next row is read.
    CReaderData reader;
    return ForEachRow(db,
                      QStringLiteral("SELECT r.ReaderID, r.Ordinal, r.ReaderName, d.DoorName, c.CtrlName FROM Reader r "
                                     "JOIN Door d ON d.DoorID = r.DoorID JOIN Controller c ON c.CtrlID = d.CtrlID")
                          + condition + QStringLiteral(" ORDER BY c.CtrlName, r.Ordinal"),
                      params, [&] {
                          reader.ReaderID = db.GetField(0).toInt();
                          reader.Ordinal = db.GetField(1).toInt();
                          reader.ReaderName = db.GetField(2).toString();
                          reader.DoorName = db.GetField(3).toString();
                          reader.CtrlName = db.GetField(4).toString();
                          return callback(context, reader);
                      });
}

// Reads the saved rights of a group, not the scratch table, so an edit in progress does not show
// here. Rights waiting for removal are listed too, with Removed set to 1. The inner joins drop a
// right whose week or holiday schedule has no row.
int CAcServer::EmployeesReaderList(int groupId, RecordCallback<CEmployeesReaderData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CEmployeesReaderData right;
    return ForEachRow(db,
                      QStringLiteral("SELECT r.ReaderID, r.WeekID, r.HolidayID, r.ModifyFlag, w.WeekName, h.HolidayName "
                                     "FROM EmployeesReader r JOIN WeekSchedule w ON w.WeekID = r.WeekID "
                                     "JOIN HolidaySchedule h ON h.HolidayID = r.HolidayID WHERE r.EmployeesID = ? "
                                     "ORDER BY r.ReaderID"),
                      {groupId}, [&] {
                          right.ReaderID = db.GetField(0).toInt();
                          right.WeekID = db.GetField(1).toInt();
                          right.HolidayID = db.GetField(2).toInt();
                          right.Removed = db.GetField(3).toInt() == ModifyFlagRule::RightRemoval ? 1 : 0;
                          right.WeekName = db.GetField(4).toString();
                          // Weeks 0 and 1 take their names from texts 3 and 4, with the stored
                          // name passed along; other weeks show the stored name.
                          if (right.WeekID == 0 || right.WeekID == 1)
                              right.WeekName = LangText(1, kGroupWeekNames, unsigned(right.WeekID) + 3, right.WeekName);
                          right.HolidayName = right.HolidayID == 0 ? LangText(1, kGroupHolidayNames, 3, db.GetField(5).toString())
                                                                   : db.GetField(5).toString();
                          return callback(context, right);
                      });
}

// Checks the name before a group is saved: first against the language texts of groups 0 and 1,
// which needs no database, then against the stored groups. A clash with a built-in name sets
// DuplicateName and returns InvalidFields.
int CAcServer::EmployeesRegular(CEmployeesData& group)
{
    for (int builtIn : {0, 1}) {
        const QString reserved = BuiltInGroupName(builtIn, QString());
        // An empty text means there is no built-in name to protect, and comparing with it would
        // refuse an empty group name as a duplicate.
        if (!reserved.isEmpty() && group.EmployeesName.compare(reserved, Qt::CaseInsensitive) == 0) {
            group.ErrorFlags |= InvalidField::DuplicateName;
            return ServiceError::InvalidFields;
        }
    }
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    return CheckNameFree(db, "Employees", "EmployeesID", "EmployeesName", group.EmployeesName, group.EmployeesID,
                         group.ErrorFlags);
}

int CAcServer::EmployeesAdd(CEmployeesData& group)
{
    int id = 0;
    const int result = InTransaction([&](CDataBase& db) {
        // The id is allocated inside the same transaction as the inserts that use it, and the
        // group row is written before the rights that refer to it.
        int r = AllocateId(id, db, IdRanges::AccessGroup);
        if (r < 0 || (r = db.Excute(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (?, ?)"),
                                    {id, group.EmployeesName}))
                         < 0)
            return r;
        // Without the Rights bit the new group starts with no rights, and whatever the scratch
        // table holds is ignored.
        return (group.ChangeMask & GroupChange::Rights) ? CopyScratchRights(db, id) : 0;
    });
    // The caller's record gets the new id only on success; after a failure it keeps the id it came
    // with.
    if (result >= 0)
        group.EmployeesID = id;
    return result;
}

// Writes only the parts named in ChangeMask, name and rights in one transaction. With neither bit
// set it changes nothing and returns 0.
int CAcServer::EmployeesUpdate(CEmployeesData& group)
{
    return InTransaction([&](CDataBase& db) {
        int r = 0;
        if ((group.ChangeMask & GroupChange::Name)
            && (r = db.Excute(QStringLiteral("UPDATE Employees SET EmployeesName = ? WHERE EmployeesID = ?"),
                              {group.EmployeesName, group.EmployeesID}))
                   < 0)
            return r;
        if (!(group.ChangeMask & GroupChange::Rights))
            return r;
        // Pending removals the edit did not touch stay until the next download sends them.
        r = db.Excute(QStringLiteral("DELETE FROM EmployeesReader WHERE EmployeesID = ? AND NOT (ModifyFlag = ? "
                                     "AND ReaderID NOT IN (SELECT ReaderID FROM EmployeesReaderTemp))"),
                      {group.EmployeesID, ModifyFlagRule::RightRemoval});
        // The removals kept above have no scratch row, so this copy cannot give their readers a
        // second one. If reader 5 waits for removal and the scratch table holds only reader 6, row
        // 5 stays and row 6 is replaced by its scratch version.
        return r < 0 ? r : CopyScratchRights(db, group.EmployeesID);
    });
}

int CAcServer::EmployeesDel(int groupId)
{
    // Groups 0 and 1 are built in and cannot be deleted.
    if (groupId == kNoAccessGroup || groupId == 1)
        return ServiceError::InvalidFields;
    return InTransaction([&](CDataBase& db) {
        const auto mark = ModifyFlagRule::CredentialsUnlessDeparted();
        // Members move to group 0 before the group row goes, so no employee is left pointing at a
        // deleted group. The mark is set in the same statement, while the old group id still finds
        // them.
        const int r = db.Excute(QStringLiteral("UPDATE Employee SET EmployeesID = ?, %1 WHERE EmployeesID = ?").arg(mark.sql),
                                QVariantList{kNoAccessGroup} + mark.params + QVariantList{groupId});
        return r < 0 ? r : db.Excute(QStringLiteral("DELETE FROM Employees WHERE EmployeesID = ?"), {groupId});
    });
}

// Starts a rights edit by emptying the scratch table, which discards any edit not yet saved.
// Passing -1 leaves it empty, as for a new group; otherwise the group's rights are loaded with
// their present marks.
int CAcServer::EmployeesInitReader(int groupId)
{
    return InTransaction([&](CDataBase& db) {
        const int r = db.Excute(QStringLiteral("DELETE FROM EmployeesReaderTemp"));
        if (r < 0 || groupId == -1)
            return r;
        // Rights waiting for removal are not loaded. Their absence is how EmployeesUpdate
        // recognises removals the edit left alone.
        return db.Excute(QStringLiteral("INSERT INTO EmployeesReaderTemp (ReaderID, WeekID, HolidayID, ModifyFlag) "
                                        "SELECT ReaderID, WeekID, HolidayID, ModifyFlag FROM EmployeesReader "
                                        "WHERE EmployeesID = ? AND ModifyFlag <> ?"),
                         {groupId, ModifyFlagRule::RightRemoval});
    });
}

int CAcServer::EmployeesAddReader(CEmployeesReaderData& right)
{
    // Adding takes a delete and an insert, so it needs a transaction; a failed insert must not
    // cost the reader its old row.
    return InTransaction([&](CDataBase& db) { return WriteScratchRight(db, {CEmployeesReaderWrite::Add, right}); });
}

// Changes the schedules of one scratch right. This is a single statement, so it runs without a
// transaction.
int CAcServer::EmployeesUpdateReader(CEmployeesReaderData& right)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    return WriteScratchRight(db, {CEmployeesReaderWrite::Update, right});
}

int CAcServer::EmployeesDelReader(int readerId)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CEmployeesReaderData right;
    right.ReaderID = readerId;
    // Only ReaderID matters for a removal; the other fields of the record are not read.
    return WriteScratchRight(db, {CEmployeesReaderWrite::Remove, right});
}

// Applies a batch of changes in the given order, all in one transaction. Order counts when a
// reader occurs twice: Remove then Add ends as added, Add then Remove ends as marked for removal.
// An empty batch returns 0.
int CAcServer::EmployeesWriteReaders(const std::vector<CEmployeesReaderWrite>& writes)
{
    return InTransaction([&](CDataBase& db) {
        int r = 0;
        for (size_t i = 0; r >= 0 && i < writes.size(); ++i)
            r = WriteScratchRight(db, writes[i]);
        return r;
    });
}

// Gives the target group the rights of the source, working directly on EmployeesReader and leaving
// the scratch table alone. If the target has readers 1 and 2 and the source 2 and 3, row 1 is
// marked for removal, row 2 is deleted, and 2 and 3 are inserted.
int CAcServer::EmployeesCopy(int sourceGroupId, int targetGroupId)
{
    // Copying a group onto itself must stop here: the delete below would match every right of the
    // group, and nothing would be left to insert.
    if (sourceGroupId == targetGroupId)
        return 0;
    using namespace ModifyFlagRule;
    // The subquery ends each statement with a placeholder of its own, so the source id is bound
    // last.
    const QString sourceReaders = QStringLiteral("(SELECT ReaderID FROM EmployeesReader WHERE EmployeesID = ?)");
    return InTransaction([&](CDataBase& db) {
        // What the target held beyond the source's rights waits for its removal from the controllers.
        int r = db.Excute(QStringLiteral("UPDATE EmployeesReader SET ModifyFlag = ? WHERE EmployeesID = ? AND ReaderID NOT IN ")
                              + sourceReaders,
                          {RightRemoval, targetGroupId, sourceGroupId});
        if (r < 0
            || (r = db.Excute(QStringLiteral("DELETE FROM EmployeesReader WHERE EmployeesID = ? AND ReaderID IN ") + sourceReaders,
                              {targetGroupId, sourceGroupId}))
                   < 0)
            return r;
        // A right the source is itself waiting to remove is copied as a removal; every other one
        // becomes an added right, whatever its mark in the source.
        return db.Excute(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID, ModifyFlag) "
                                        "SELECT ?, ReaderID, WeekID, HolidayID, CASE WHEN ModifyFlag = ? THEN ? ELSE ? END "
                                        "FROM EmployeesReader WHERE EmployeesID = ?"),
                         {targetGroupId, RightRemoval, RightRemoval, RightAdded, sourceGroupId});
    });
}
