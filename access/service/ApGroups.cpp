// Anti-passback groups: the named sets of readers among which the anti-passback service keeps
// each card's passage order (tables APGroup, APGroupReader; its passage records in APRecord).
// A change that the controllers must learn asks the next incremental download to push it.
#include "access/service/APRequests.h"
#include "access/service/AcServer.h"
#include "access/service/RecordIds.h"
#include "access/service/UniqueName.h"
#include "core/db/DataBase.h"

namespace {

// The controller types whose readers take part: the D family.
constexpr quint32 kFirstAPType = 0x10215, kLastAPType = 0x10310;

} // namespace

int CAcServer::APGroupList(RecordCallback<CAPGroupData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CAPGroupData group;
    return ForEachRow(db, QStringLiteral("SELECT APGroupID, APGroupName FROM APGroup ORDER BY APGroupID"), {}, [&] {
        group.APGroupID = db.GetField(0).toInt();
        group.APGroupName = db.GetField(1).toString();
        return callback(context, group);
    });
}

int CAcServer::APGroupRegular(CAPGroupData& group)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    // A new group's id is -1, which no row carries.
    return CheckNameFree(db, "APGroup", "APGroupID", "APGroupName", group.APGroupName, group.APGroupID, group.ErrorFlags);
}

int CAcServer::APGroupAdd(CAPGroupData& group)
{
    int id = 0;
    const int result = InTransaction([&](CDataBase& db) {
        const int r = AllocateId(id, db, IdRanges::APGroup);
        return r < 0 ? r
                     : db.Excute(QStringLiteral("INSERT INTO APGroup (APGroupID, APGroupName) VALUES (?, ?)"),
                                 {id, group.APGroupName});
    });
    if (result < 0)
        return result;
    group.APGroupID = id;
    SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, true);
    return result;
}

int CAcServer::APGroupUpdate(CAPGroupData& group)
{
    const int result = InTransaction([&](CDataBase& db) {
        if (!(group.ChangeMask & APGroupChange::Name))
            return 0;
        return db.Excute(QStringLiteral("UPDATE APGroup SET APGroupName = ? WHERE APGroupID = ?"),
                         {group.APGroupName, group.APGroupID});
    });
    // Asked also without a rename: the page saves its reader edits before it calls this.
    if (result >= 0)
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, true);
    return result;
}

int CAcServer::APGroupDel(int groupId)
{
    const int result = InTransaction([&](CDataBase& db) {
        for (const char* table : {"APRecord", "APGroupReader", "APGroup"}) {
            const int r = db.Excute(QStringLiteral("DELETE FROM %1 WHERE APGroupID = ?").arg(QLatin1String(table)), {groupId});
            if (r < 0)
                return r;
        }
        return 0;
    });
    if (result >= 0)
        SetAPRequests(APRequest::ReaderGroups, true);
    return result;
}

int CAcServer::APGroupReaderList(int groupId, RecordCallback<CAPGroupReaderData> callback, void* context)
{
    CDataBase db(StopFlag());
    int result = OpenDatabase(db);
    if (result < 0)
        return result;
    CAPGroupReaderData member;
    return ForEachRow(db,
                      QStringLiteral("SELECT APGroupID, ReaderID FROM APGroupReader WHERE APGroupID = ? ORDER BY ReaderID"),
                      {groupId}, [&] {
                          member.APGroupID = db.GetField(0).toInt();
                          member.ReaderID = db.GetField(1).toInt();
                          return callback(context, member);
                      });
}

int CAcServer::APGroupAddReader(CAPGroupReaderData& member)
{
    // A reader already in this group counts as joined, so that a save whose member walk failed
    // half way can be repeated over the members it wrote.
    return InTransaction([&](CDataBase& db) {
        int r = db.Query(QStringLiteral("SELECT 1 FROM APGroupReader WHERE APGroupID = ? AND ReaderID = ?"),
                         {member.APGroupID, member.ReaderID});
        if (r < 0 || db.HasData())
            return r < 0 ? r : 0;
        return db.Excute(QStringLiteral("INSERT INTO APGroupReader (APGroupID, ReaderID) VALUES (?, ?)"),
                         {member.APGroupID, member.ReaderID});
    });
}

int CAcServer::APGroupDelReader(int readerId)
{
    // Passage records are kept per card and group (their ReaderID column is the direction of the
    // last passage, not a reader), so the group the reader leaves starts afresh.
    return InTransaction([&](CDataBase& db) {
        int r = db.Excute(QStringLiteral("DELETE FROM APRecord WHERE APGroupID IN "
                                         "(SELECT APGroupID FROM APGroupReader WHERE ReaderID = ?)"),
                          {readerId});
        return r < 0 ? r : db.Excute(QStringLiteral("DELETE FROM APGroupReader WHERE ReaderID = ?"), {readerId});
    });
}

int CAcServer::APReaderList(RecordCallback<CReaderData> callback, void* context)
{
    return ListReaders(QStringLiteral(" WHERE c.CtrlType BETWEEN ? AND ?"), {kFirstAPType, kLastAPType}, callback,
                       context);
}

int CAcServer::APReaderList2(int groupId, RecordCallback<CReaderData> callback, void* context)
{
    return ListReaders(QStringLiteral(" WHERE c.CtrlType BETWEEN ? AND ? AND r.ReaderID NOT IN "
                                      "(SELECT ReaderID FROM APGroupReader WHERE APGroupID <> ?)"),
                       {kFirstAPType, kLastAPType, groupId}, callback, context);
}
