// Anti-passback groups: ids, names, the download requests they raise, their readers and the
// passage records that go with a group or a reader that leaves it.
#include "ServiceTestSupport.h"

#include "access/service/APRequests.h"
#include "access/service/AcServer.h"

namespace access_test {
namespace {

// Gate and Yard get this type, which is what makes their readers appear in the anti-passback
// lists.
constexpr quint32 kTypeVN610 = 0x10222; // D family

// Fixture for the group tests. Groups, controllers and readers are made through the server, while
// passage records are inserted by SQL. Every test starts with both download requests cleared, so a
// later GetAPRequests shows what the test itself raised.
class ApGroups : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
    }
    // Returns the record as APGroupAdd left it, with the id it assigned.
    CAPGroupData Group(const char* name)
    {
        CAPGroupData g;
        g.APGroupName = QString::fromLatin1(name);
        EXPECT_EQ(server.APGroupAdd(g), 0) << name;
        return g;
    }
    // Creates two controllers whose readers can join groups and one whose readers can't, then
    // keeps the eligible readers in `apReaders`. A failing ASSERT leaves only this helper, not the
    // test that called it.
    void AddControllers()
    {
        CControllerData gate = TcpController(QStringLiteral("Gate"), 5001, 1, kTypeVN610, 1);
        CControllerData yard = TcpController(QStringLiteral("Yard"), 5002, 1, kTypeVN610, 1);
        CControllerData hall = TcpController(QStringLiteral("Hall"), 5003); // M family: no anti-passback
        for (CControllerData* c : {&gate, &yard, &hall})
            ASSERT_EQ(server.CtrlAdd(*c), 0);
        ASSERT_GE(server.APReaderList(CollectInto<CReaderData>, &apReaders), 0);
    }
    // `second` picks the list made for one group; otherwise `groupId` plays no part. The checks
    // are EXPECT because an ASSERT can't be used in a function that returns a value.
    std::vector<int> ReaderIds(int groupId, bool second)
    {
        std::vector<CReaderData> listed;
        EXPECT_GE(second ? server.APReaderList2(groupId, CollectInto<CReaderData>, &listed)
                         : server.APReaderList(CollectInto<CReaderData>, &listed),
                  0);
        std::vector<int> out;
        for (const auto& r : listed)
            out.push_back(r.ReaderID);
        return out;
    }
    // The direction is stored in the column called ReaderID, so that column must not be compared
    // with real reader ids.
    void AddPassage(int employeeId, int groupId, int direction)
    {
        Exec(QStringLiteral("INSERT INTO APRecord (EmployeeID, APGroupID, ReaderID) VALUES (?, ?, ?)"),
             {employeeId, groupId, direction});
    }

    CAcServer server;
    std::vector<CReaderData> apReaders;
};

// A new group takes the lowest free id, starting at 0, and an add fails once 0 to 254 are all in
// use.
TEST_F(ApGroups, IdsFillGapsAndEndAtTheRangesTop)
{
    EXPECT_EQ(Group("North").APGroupID, 0);
    EXPECT_EQ(Group("South").APGroupID, 1);
    ASSERT_EQ(server.APGroupDel(0), 0);
    EXPECT_EQ(Group("East").APGroupID, 0) << "the gap is filled";

    // East holds 0 and South holds 1, so these rows fill the rest of the range. They are written
    // by SQL and so skip the server's own add.
    for (int id = 2; id <= 254; ++id)
        Exec(QStringLiteral("INSERT INTO APGroup (APGroupID, APGroupName) VALUES (?, ?)"), {id, QStringLiteral("G%1").arg(id)});
    // The adds above raised requests; without clearing them the last check couldn't tell whether
    // the refused add raised any.
    SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
    CAPGroupData full;
    full.APGroupName = QStringLiteral("One too many");
    EXPECT_EQ(server.APGroupAdd(full), ServiceError::IdRangeFull);
    EXPECT_EQ(full.APGroupID, -1);
    EXPECT_EQ(GetAPRequests(), 0) << "nothing asked for a group that was not added";
}

// Runs APGroupRegular alone, without saving. Id -1 stands for a new group, which has no row of its
// own to leave out of the comparison, while a real id lets a group keep its name.
TEST_F(ApGroups, NamesAreCheckedAgainstTheOtherGroups)
{
    const CAPGroupData north = Group("North");
    const CAPGroupData south = Group("South");
    struct Case {
        const char* what;
        int id;
        QString name;
        int result;
    };
    const Case cases[] = {
        {"a new group with a used name", -1, QStringLiteral("North"), ServiceError::InvalidFields},
        {"a used name in another case", -1, QStringLiteral("NORTH"), ServiceError::InvalidFields},
        {"a rename to another group's name", south.APGroupID, QStringLiteral("North"), ServiceError::InvalidFields},
        {"a group keeps its own name", north.APGroupID, QStringLiteral("North"), 0},
        {"a free name with a quote", -1, QStringLiteral("O'Hara"), 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so flags from the previous case can't carry over.
        CAPGroupData g;
        g.APGroupID = c.id;
        g.APGroupName = c.name;
        EXPECT_EQ(server.APGroupRegular(g), c.result) << c.what;
        EXPECT_EQ(g.ErrorFlags, c.result ? InvalidField::DuplicateName : 0u) << c.what;
    }
}

// Add and update raise both requests, delete only ReaderGroups. The requests are cleared before
// the steps whose effect is checked, because they would otherwise still be up from the step
// before.
TEST_F(ApGroups, EditsAskForTheirPushes)
{
    const int both = APRequest::ServiceAddress | APRequest::ReaderGroups;
    CAPGroupData g = Group("North");
    EXPECT_EQ(GetAPRequests(), both) << "add";

    SetAPRequests(both, false);
    // With an empty change mask the new name is not written, yet both requests are still raised.
    g.ChangeMask = 0;
    g.APGroupName = QStringLiteral("Ignored");
    ASSERT_EQ(server.APGroupUpdate(g), 0);
    EXPECT_EQ(GetAPRequests(), both) << "update without a rename";
    EXPECT_EQ(Text(QStringLiteral("SELECT APGroupName FROM APGroup")), QStringLiteral("North"));

    g.ChangeMask = APGroupChange::Name;
    // The quote in the new name also shows that the text reaches the database unharmed.
    g.APGroupName = QStringLiteral("North's");
    ASSERT_EQ(server.APGroupUpdate(g), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT APGroupName FROM APGroup")), QStringLiteral("North's"));

    SetAPRequests(both, false);
    ASSERT_EQ(server.APGroupDel(g.APGroupID), 0);
    EXPECT_EQ(GetAPRequests(), APRequest::ReaderGroups) << "delete";

    std::vector<CAPGroupData> listed;
    ASSERT_GE(server.APGroupList(CollectInto<CAPGroupData>, &listed), 0);
    EXPECT_TRUE(listed.empty());
}

// A reader can be in one group at a time, and the list made for a group offers its own and the
// free readers but not those of other groups.
TEST_F(ApGroups, ReadersJoinOneGroupAndListsLeaveOutOtherGroups)
{
    AddControllers();
    // Guards the indexes used below, and ASSERT stops the test before an out-of-range access.
    ASSERT_GE(apReaders.size(), 3u);
    for (const auto& r : apReaders)
        EXPECT_NE(r.CtrlName, QStringLiteral("Hall")) << "only D-family readers";
    EXPECT_EQ(apReaders.front().CtrlName, QStringLiteral("Gate"));

    const CAPGroupData three = Group("Three");
    const CAPGroupData five = Group("Five");
    CAPGroupReaderData inThree{three.APGroupID, apReaders[0].ReaderID};
    CAPGroupReaderData inFive{five.APGroupID, apReaders[1].ReaderID};
    ASSERT_EQ(server.APGroupAddReader(inThree), 0);
    ASSERT_EQ(server.APGroupAddReader(inFive), 0);
    // This reader is already in Five. Only a negative result is required, not a particular code.
    CAPGroupReaderData twice{three.APGroupID, apReaders[1].ReaderID};
    EXPECT_LT(server.APGroupAddReader(twice), 0) << "a reader belongs to one group";

    std::vector<CAPGroupReaderData> members;
    ASSERT_GE(server.APGroupReaderList(three.APGroupID, CollectInto<CAPGroupReaderData>, &members), 0);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].ReaderID, apReaders[0].ReaderID);

    // Five's reader is the single one missing, hence size - 1; Three's own reader must still be
    // listed.
    const std::vector<int> forThree = ReaderIds(three.APGroupID, true);
    EXPECT_EQ(forThree.size(), apReaders.size() - 1);
    EXPECT_NE(std::find(forThree.begin(), forThree.end(), apReaders[0].ReaderID), forThree.end());
    EXPECT_EQ(std::find(forThree.begin(), forThree.end(), apReaders[1].ReaderID), forThree.end());
    // The list without a group leaves nobody out, even after both readers have joined groups.
    EXPECT_EQ(ReaderIds(-1, false).size(), apReaders.size());
}

// Follows passage records through a reader leaving its group and through the deletion of a group.
// Three has readers a and b, Five has c, and Ann has one record in each group.
TEST_F(ApGroups, PassageRecordsGoWithTheirGroup)
{
    AddControllers();
    CEmployeeData ann;
    ann.EmployeeName = QStringLiteral("Ann");
    ASSERT_EQ(server.EmployeeAdd(ann), 0);
    const CAPGroupData three = Group("Three");
    const CAPGroupData five = Group("Five");
    CAPGroupReaderData a{three.APGroupID, apReaders[0].ReaderID}, b{three.APGroupID, apReaders[2].ReaderID},
        c{five.APGroupID, apReaders[1].ReaderID};
    for (auto* m : {&a, &b, &c})
        ASSERT_EQ(server.APGroupAddReader(*m), 0);
    // The direction column holds 0 or 1, whatever the reader ids are.
    AddPassage(ann.EmployeeID, three.APGroupID, 1);
    AddPassage(ann.EmployeeID, five.APGroupID, 0);

    // A reader that leaves its group: that group starts afresh, the other keeps its records.
    ASSERT_EQ(server.APGroupDelReader(a.ReaderID), 0);
    // Three loses its record although b is still a member: the reset covers the whole group, not
    // just the reader that left.
    EXPECT_EQ(Ints(QStringLiteral("SELECT APGroupID FROM APRecord")), (std::vector<qint64>{five.APGroupID}));
    // Sorted with min and max because the query orders by id, while the order of `apReaders` need
    // not follow the ids.
    EXPECT_EQ(Ints(QStringLiteral("SELECT ReaderID FROM APGroupReader ORDER BY ReaderID")),
              (std::vector<qint64>{std::min(b.ReaderID, c.ReaderID), std::max(b.ReaderID, c.ReaderID)}));
    // A reader without a group: nothing changes.
    ASSERT_EQ(server.APGroupDelReader(a.ReaderID), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM APRecord")), 1);

    // A deleted group takes its readers and records along.
    ASSERT_EQ(server.APGroupDel(five.APGroupID), 0);
    // Five held the last record, so the table is empty now. Its reader c goes too, and b stays
    // because it belongs to Three.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM APRecord")), 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT ReaderID FROM APGroupReader")), (std::vector<qint64>{b.ReaderID}));
}

} // namespace
} // namespace access_test
