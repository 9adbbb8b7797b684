// Access groups: names, the paged list, and the reader rights edited in the scratch table.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"

namespace access_test {
namespace {

// A controller with four readers (their rights in group 1), and a group 7 being edited.
class Groups : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        CControllerData c = TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQN630, 4);
        ASSERT_EQ(server.CtrlAdd(c), 0);
        // The tests name readers by their place in this sorted list, 0 to 3, so they don't depend
        // on the ids the database gave out. The size check matters because Reader() indexes
        // without a bounds check.
        readers = Ints(QStringLiteral("SELECT ReaderID FROM Reader ORDER BY ReaderID"));
        ASSERT_EQ(readers.size(), 4u);
    }
    int Reader(int i) const { return int(readers[size_t(i)]); }
    // Holds no group id: the group being edited is chosen by EmployeesInitReader, and the scratch
    // rights are tied to a group only when EmployeesAdd or EmployeesUpdate saves them.
    CEmployeesReaderData Right(int reader, int week = 0, int holiday = 0)
    {
        CEmployeesReaderData r;
        r.ReaderID = reader;
        r.WeekID = week;
        r.HolidayID = holiday;
        return r;
    }
    // (reader index, mark) of a group's rights.
    std::vector<qint64> Rights(int group)
    {
        std::vector<qint64> marks;
        // Id and mark are packed into one number because Ints takes a single column: reader id 7
        // at mark 4 reads as 74. This works while marks stay a single digit.
        for (qint64 reader : Ints(QStringLiteral("SELECT ReaderID * 10 + ModifyFlag FROM EmployeesReader "
                                                 "WHERE EmployeesID = ? ORDER BY ReaderID"),
                                  {group})) {
            // Swaps the id for the reader's index, so index 2 at mark 4 becomes 24 and index 0 at
            // mark 4 just 4. An id that isn't in the list would get index 4, past the last reader,
            // and so fail the comparison.
            const auto at = std::find(readers.begin(), readers.end(), reader / 10) - readers.begin();
            marks.push_back(at * 10 + reader % 10);
        }
        return marks;
    }
    int AddGroup(const QString& name, bool withRights)
    {
        CEmployeesData g;
        g.EmployeesName = name;
        // Bit 0x2 is what brings the scratch rights into the group. With 0x1 alone the group is
        // created without rights, whatever the scratch table holds.
        g.ChangeMask = withRights ? 0x3 : 0x1;
        // An EXPECT, since the fatal ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_EQ(server.EmployeesAdd(g), 0);
        // EmployeesAdd writes the new id back into the record, so it is read only after the call.
        return g.EmployeesID;
    }

    CAcServer server;
    // Reader ids in ascending order, filled by SetUp. The position here is the tens digit in what
    // Rights() returns.
    std::vector<qint64> readers;
};

TEST_F(Groups, NewGroupTakesTheScratchRightsOnlyWhenAsked)
{
    // With -1 the edit belongs to no existing group, and the scratch rights are just those added
    // below.
    ASSERT_EQ(server.EmployeesInitReader(-1), 0);
    auto r0 = Right(Reader(0));
    auto r2 = Right(Reader(2), 1);
    ASSERT_EQ(server.EmployeesAddReader(r0), 0);
    ASSERT_EQ(server.EmployeesAddReader(r2), 0);

    // Created while the scratch table already holds two rights, so an empty result shows that the
    // mask decides. Staff, created next, still gets both: the first save didn't use them up.
    const int without = AddGroup(QStringLiteral("Visitors"), false);
    EXPECT_EQ(without, 2) << "the first free id after the built-in groups";
    EXPECT_TRUE(Rights(without).empty());
    const int with = AddGroup(QStringLiteral("Staff"), true);
    EXPECT_EQ(with, 3);
    EXPECT_EQ(Rights(with), (std::vector<qint64>{4, 24})) << "each at 4 (added in this edit)";
}

// One group goes through three edits in a row, and each starts from the marks the one before left
// behind. Moving or dropping a step changes the expected numbers of those after it.
TEST_F(Groups, MarksFollowTheEditAndTheSave)
{
    // Group 7 holds rights on readers 0..2, in step; reader 1's right waits for its removal.
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (7, 'Seven')"));
    // Gives reader 1 mark 2 and the others mark 0, so Rights(7) would read {0, 12, 20} at this
    // point.
    for (int i = 0; i < 3; ++i)
        Exec(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, ModifyFlag) VALUES (7, ?, ?)"),
             {Reader(i), i == 1 ? 2 : 0});

    ASSERT_EQ(server.EmployeesInitReader(7), 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT ReaderID FROM EmployeesReaderTemp ORDER BY ReaderID")),
              (std::vector<qint64>{Reader(0), Reader(2)}))
        << "pending removals are not edited";

    auto changed = Right(Reader(0), 1);
    ASSERT_EQ(server.EmployeesUpdateReader(changed), 0); // 3
    ASSERT_EQ(server.EmployeesDelReader(Reader(2)), 0);  // 2
    auto added = Right(Reader(3));
    ASSERT_EQ(server.EmployeesAddReader(added), 0);      // 4
    // No name is set, as mask 0x2 saves the rights only. The same record serves the two later
    // saves as well.
    CEmployeesData g;
    g.EmployeesID = 7;
    g.ChangeMask = 0x2;
    ASSERT_EQ(server.EmployeesUpdate(g), 0);
    // By reader index: 0 changed gives 3, 1 was never loaded into the edit and stays 12, 2 deleted
    // gives 22, and 3 added gives 34. A deleted right keeps its row at mark 2 instead of
    // vanishing.
    EXPECT_EQ(Rights(7), (std::vector<qint64>{3, 12, 22, 34}))
        << "changed 3, the untouched pending removal kept, removed 2, added 4";
    // The mark alone doesn't show that the new schedule was saved, so the week is read as well.
    EXPECT_EQ(Int(QStringLiteral("SELECT WeekID FROM EmployeesReader WHERE ReaderID = ? AND EmployeesID = 7"), {Reader(0)}),
              1);

    // Re-adding the reader that waits for removal replaces that row by an added one.
    ASSERT_EQ(server.EmployeesInitReader(7), 0);
    auto back = Right(Reader(1));
    ASSERT_EQ(server.EmployeesAddReader(back), 0);
    ASSERT_EQ(server.EmployeesUpdate(g), 0);
    // Only reader 1 moves, from 12 to 14. Readers 0 and 3 were loaded into this edit but not
    // touched, and they keep marks 3 and 4 from the save before.
    EXPECT_EQ(Rights(7), (std::vector<qint64>{3, 14, 22, 34}));

    // Removed then re-added in one edit: added, with the new schedules.
    ASSERT_EQ(server.EmployeesInitReader(7), 0);
    // Reader 3 already stands at mark 4, so this removes a right that is itself still marked as
    // added.
    ASSERT_EQ(server.EmployeesDelReader(Reader(3)), 0);
    auto again = Right(Reader(3), 1);
    ASSERT_EQ(server.EmployeesAddReader(again), 0);
    ASSERT_EQ(server.EmployeesUpdate(g), 0);
    // These are the same marks as before the edit, so they can't show that the new schedule
    // arrived. The week name of listed[3] below does that.
    EXPECT_EQ(Rights(7), (std::vector<qint64>{3, 14, 22, 34}));

    std::vector<CEmployeesReaderData> listed;
    ASSERT_GE(server.EmployeesReaderList(7,
                                         CollectInto<CEmployeesReaderData>,
                                         &listed),
              0);
    // All four rows are listed, the pending removal included, and the indexes below follow the
    // reader order.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[2].Removed, 1) << "a pending removal carries the flag";
    EXPECT_EQ(listed[0].Removed, 0);
    // Readers 0 and 3 were last given week 1, which is listed as "Never". Reader 1 was added back
    // with the default week 0, listed as "Always".
    EXPECT_EQ(listed[0].WeekName, QStringLiteral("Never"));
    EXPECT_EQ(listed[3].WeekName, QStringLiteral("Never"));
    EXPECT_EQ(listed[1].WeekName, QStringLiteral("Always"));
    EXPECT_EQ(listed[1].HolidayName, QStringLiteral("No Holidays"));
}

TEST_F(Groups, NamesOfBuiltInAndOtherGroupsAreTaken)
{
    // Stored first, so that the cases below have an ordinary group's name to collide with and a
    // group to check against its own name.
    const int staff = AddGroup(QStringLiteral("Staff"), false);
    struct Case {
        const char* name;
        int id;
        QString groupName;
        int result;
    };
    // Id -1 is a group not saved yet, so every stored name counts against it, while a saved group
    // may keep its own. Names are compared without regard to case: "STAFF" collides with "Staff".
    // The apostrophe must reach the query as data, or it would end the SQL text early.
    const Case cases[] = {
        {"group 0's text", -1, QStringLiteral("no access"), -3502},
        {"group 1's text", staff, QStringLiteral("FULL ACCESS"), -3502},
        {"any group's name for a new one", -1, QStringLiteral("STAFF"), -3502},
        {"its own name", staff, QStringLiteral("Staff"), 0},
        {"a free name with a quote", -1, QStringLiteral("O'Neil's team"), 0},
    };
    for (const Case& c : cases) {
        CEmployeesData g;
        g.EmployeesID = c.id;
        g.EmployeesName = c.groupName;
        // A bit set beforehand shows that the check only adds its own: a taken name gives 0x100 |
        // 0x2 = 0x102, a free one leaves 0x100.
        g.ErrorFlags = 0x100;
        EXPECT_EQ(server.EmployeesRegular(g), c.result) << c.name;
        EXPECT_EQ(g.ErrorFlags, c.result < 0 ? 0x102u : 0x100u) << c.name << ": the mask is not cleared";
    }
}

TEST_F(Groups, DeleteMovesMembersToNoAccess)
{
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (7, 'Seven')"));
    Exec(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID) VALUES (7, ?)"), {Reader(0)});
    // One employee for each mark, with ids 0 to 3. Mark 3 is left out because it is the one the
    // move itself sets.
    const int marks[] = {0, 1, 2, 4};
    for (int id = 0; id < 4; ++id)
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, EmployeesID, ModifyFlag) VALUES (?, 'E', 7, ?)"),
             {id, marks[id]});
    ASSERT_EQ(server.EmployeesDel(7), 0);
    // The group is now 0, so each number is the bare mark: 0 and 1 rise to 3, while 2 and 4 stay.
    // The employee at mark 2 is moved too.
    EXPECT_EQ(Ints(QStringLiteral("SELECT EmployeesID * 10 + ModifyFlag FROM Employee ORDER BY EmployeeID")),
              (std::vector<qint64>{3, 3, 2, 4}));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employees WHERE EmployeesID = 7")), 0);
    // Here the rights are deleted outright, not left at mark 2 as in an edit of the group.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EmployeesReader WHERE EmployeesID = 7")), 0);
    for (int builtIn : {0, 1})
        EXPECT_EQ(server.EmployeesDel(builtIn), ServiceError::InvalidFields);
    // Groups 0 and 1 are still there, so the refused calls deleted nothing.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employees")), 2);
}

TEST_F(Groups, ListsArePagedFilteredAndNamed)
{
    // With the two built-in groups this makes seven.
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta_1", "Delta21"})
        AddGroup(QString::fromLatin1(name), false);

    std::vector<CEmployeesData> rows;
    auto collect = CollectInto<CEmployeesData>;
    ASSERT_GE(server.EmployeesList(0, 3, collect, &rows), 0);
    // A header row comes first, then the page. Page 0 is taken as page 1, and seven groups at
    // three a page make three pages.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].EmployeesID, -1);
    EXPECT_EQ(rows[0].Page, 1);
    EXPECT_EQ(rows[0].PageCount, 3);
    // Rows come by name, not by id, or a built-in group would be first. "Delta21" precedes
    // "Delta_1" because '2' sorts before '_'.
    EXPECT_EQ(rows[1].EmployeesName, QStringLiteral("Alpha"));
    EXPECT_EQ(rows[3].EmployeesName, QStringLiteral("Delta21"));

    rows.clear();
    // Page size 0 lists everything: the header and seven groups.
    ASSERT_GE(server.EmployeesList(0, 0, collect, &rows), 0);
    ASSERT_EQ(rows.size(), 8u);
    const auto full = std::find_if(rows.begin(), rows.end(), [](auto& g) { return g.EmployeesID == 1; });
    ASSERT_NE(full, rows.end());
    EXPECT_EQ(full->EmployeesName, QStringLiteral("Full Access"));

    // The fragment's own wildcard characters match only themselves.
    const std::pair<const char*, size_t> filters[] = {{"elt", 2}, {"a_1", 1}, {"%", 0}, {"ALP", 1}};
    for (auto [fragment, count] : filters) {
        CEmployeesFilter filter;
        filter.Name = QString::fromLatin1(fragment);
        rows.clear();
        ASSERT_GE(server.EmployeesList(1, 10, collect, &rows, &filter), 0) << fragment;
        // The header is handed over even when nothing matches, hence the extra one. As a wildcard,
        // the '_' in "a_1" would also match "Delta21" and give two, and "%" would match every
        // group.
        EXPECT_EQ(rows.size(), count + 1) << fragment;
    }

    std::vector<CReaderData> readerRows;
    ASSERT_GE(server.ReaderList(
                  CollectInto<CReaderData>,
                  &readerRows),
              0);
    // This list has no header row, unlike the paged ones: four readers give four rows.
    ASSERT_EQ(readerRows.size(), 4u);
    // The ordinal counts from 0 and the door name from 1, so the last of four readers is ordinal 3
    // with door "4".
    EXPECT_EQ(readerRows[3].Ordinal, 3);
    EXPECT_EQ(readerRows[3].DoorName, QStringLiteral("4"));
    EXPECT_EQ(readerRows[3].CtrlName, QStringLiteral("Hall"));
}

TEST_F(Groups, CopyGivesTheTargetTheSourcesRightsAndRemovesTheRest)
{
    const int source = AddGroup(QStringLiteral("Source"), false);
    const int target = AddGroup(QStringLiteral("Target"), false);
    const int empty = AddGroup(QStringLiteral("Empty"), false);
    // Writes the row directly, so that a right can start at any mark without an edit and a save to
    // bring it there.
    auto right = [&](int group, int reader, int week, int mark) {
        Exec(QStringLiteral("INSERT INTO EmployeesReader (EmployeesID, ReaderID, WeekID, HolidayID, ModifyFlag) "
                            "VALUES (?, ?, ?, 0, ?)"),
             {group, Reader(reader), week, mark});
    };
    right(source, 1, 0, 0);
    right(source, 2, 0, 2); // pending removal at the source
    right(source, 3, 1, 3);
    right(target, 0, 0, 0); // not among the source's rights
    right(target, 1, 1, 0);

    ASSERT_EQ(server.EmployeesCopy(source, target), 0);
    // Reader 0 is missing at the source and gets 2. Reader 1 becomes 14 although the target
    // already had it. Reader 2 waits for removal at the source, so it arrives as 22, not as a
    // right. Reader 3 arrives as added, 34, not with the source's mark 3.
    EXPECT_EQ(Rights(target), (std::vector<qint64>{2, 14, 22, 34}));
    EXPECT_EQ(Ints(QStringLiteral("SELECT WeekID FROM EmployeesReader WHERE EmployeesID = ? ORDER BY ReaderID"), {target}),
              (std::vector<qint64>{0, 0, 0, 1})) << "the source's schedules";
    EXPECT_EQ(Rights(source), (std::vector<qint64>{10, 22, 33})) << "the source is untouched";

    ASSERT_EQ(server.EmployeesCopy(target, target), 0);
    EXPECT_EQ(Rights(target), (std::vector<qint64>{2, 14, 22, 34})) << "a copy onto itself changes nothing";

    // A source without rights: every right of the target waits for its removal.
    ASSERT_EQ(server.EmployeesCopy(empty, target), 0);
    // The four rows remain, each at mark 2, including reader 0, which already was.
    EXPECT_EQ(Rights(target), (std::vector<qint64>{2, 12, 22, 32}));
}

} // namespace
} // namespace access_test
