// The anti-passback group site as the operator opens it: readers free for one group only, new
// groups, member changes written or not, Copy to All, and the requests of the next download.
#include "access/config/tests/ConfigSiteTest.h"
#include "access/config/tests/StopQuestionRow.h"

#include "access/config/antipassback/APGroupPage.h"
#include "access/config/antipassback/APGroupPane.h"
#include "access/config/antipassback/APGroupSave.h"
#include "access/personnel/frame/NameProperty.h"
#include "access/service/APRequests.h"
#include "access/service/AcServer.h"

#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"

namespace {

using namespace record_frame;

constexpr int kAPGroupSite = 20;
constexpr uint32_t kTypeVN610 = 0x10222;   // one door, two readers
constexpr uint32_t kTypeVN620 = 0x10245;   // two doors of one reader
constexpr uint32_t kTypeQN610 = 0x10122;   // no anti-passback

class APGroupSiteTest : public ConfigSiteTest<CAcDockAPGroupPane, CAcDockAPGroupProp> {
protected:
    // Leaves four readers that take part, two of East and two of West, with East's first in A and
    // B empty. The download requests raised by this preparation are cleared last, so that a test
    // sees only those of its own actions.
    void SetUp() override
    {
        ConfigSiteTest::SetUp();
        StoreController("East", kTypeVN610, 1, 7001);
        StoreController("West", kTypeVN620, 2, 7002);
        StoreController("Yard", kTypeQN610, 1, 7003);
        for (const char* name : {"A", "B"}) {
            CAPGroupData g;
            g.APGroupName = QString::fromLatin1(name);
            ASSERT_EQ(server.APGroupAdd(g), 0);
        }
        // Reader 1 of East belongs to A.
        CAPGroupReaderData member{Group("A"), Reader("East", 0)};
        ASSERT_EQ(server.APGroupAddReader(member), 0);
        SetAPRequests(APRequest::ServiceAddress | APRequest::ReaderGroups, false);
    }
    // Gives -1 when no group has the name. Ids are looked up by the stored name, so a renamed
    // group has to be asked for by its new one.
    int Group(const char* name)
    {
        return SystemColumn(QStringLiteral("SELECT APGroupID FROM APGroup WHERE APGroupName = ?"), {QString::fromLatin1(name)})
            .value(0, QStringLiteral("-1"))
            .toInt();
    }
    // The ordinal counts from 0 through the whole controller: West's two doors hold its readers 0
    // and 1.
    int Reader(const char* ctrl, int ordinal)
    {
        return SystemColumn(QStringLiteral("SELECT r.ReaderID FROM Reader r JOIN Door d ON d.DoorID = r.DoorID "
                                           "JOIN Controller c ON c.CtrlID = d.CtrlID WHERE c.CtrlName = ? AND r.Ordinal = ?"),
                            {QString::fromLatin1(ctrl), ordinal})
            .value(0, QStringLiteral("-1"))
            .toInt();
    }
    // Gives entries such as "East:0", sorted by controller and ordinal so that lists can be
    // compared directly. An unknown group gives an empty list.
    QStringList Members(const char* group)
    {
        return SystemColumn(QStringLiteral("SELECT c.CtrlName || ':' || r.Ordinal FROM APGroupReader m "
                                           "JOIN Reader r ON r.ReaderID = m.ReaderID JOIN Door d ON d.DoorID = r.DoorID "
                                           "JOIN Controller c ON c.CtrlID = d.CtrlID WHERE m.APGroupID = ? "
                                           "ORDER BY c.CtrlName, r.Ordinal"),
                            {Group(group)});
    }
    std::vector<int> GridReaders() const
    {
        std::vector<int> readers;
        for (int row = 0; row < page->RowCount(); ++row)
            readers.push_back(page->ReaderOfRow(row));
        return readers;
    }
    // Does what the operator's choice in the cell does: text and item data change together, then
    // the end of the edit lets the page take the row into its changed rows or drop it again. The
    // reader must be listed for the selected group; a failed assertion here leaves only this
    // helper.
    void SetMember(int reader, bool member)
    {
        const int row = page->RowOfKey(reader);
        ASSERT_GE(row, 0);
        page->Grid().SetItemValue(row, CAcDockAPGroupProp::kMemberColumn, LangText(0, 0, member ? 5 : 4));
        page->Grid().SetItemData(row, CAcDockAPGroupProp::kMemberColumn, member ? 1 : 0);
        page->OnGridEndEdit(row, CAcDockAPGroupProp::kMemberColumn);
    }

    CAcServer server;
};

TEST_F(APGroupSiteTest, TheFirstListingListsTheReadersOnceAndAFailingReaderListEndsIt)
{
    const QString loading = LangText(1, 0xD000000D, 22);
    const auto text = [](unsigned id) { return LangText(1, apgroup::kSection, id); };
    // With the table renamed the reader list fails while the groups could still be read, which
    // shows that it is the failure that keeps them out of the tree.
    ExecSystem(QStringLiteral("ALTER TABLE Reader RENAME TO ReaderAway"));
    Open(kAPGroupSite);
    std::vector<ReportLine> lines = LinesFrom(loading);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].colour, kRed) << "the error text";
    EXPECT_EQ(lines[2], (ReportLine{text(24), kRed}));
    EXPECT_TRUE(fixture.Names().isEmpty()) << "no group is listed";
    // Neither step is recorded as done, so the Refresh below has to try both again.
    EXPECT_EQ(pane->LoadedLists(), 0);

    ExecSystem(QStringLiteral("ALTER TABLE ReaderAway RENAME TO Reader"));
    pane->Refresh();
    ASSERT_TRUE(Idle());
    pane->Refresh();
    ASSERT_TRUE(Idle());
    // The lines start at the latest loading line, which belongs to the first Refresh. That one
    // reports the readers and then the groups, the second only the groups, hence six lines.
    lines = LinesFrom(loading);
    EXPECT_EQ(lines, (std::vector<ReportLine>{{loading, kBlack}, {text(23), kBlack}, {text(7), kBlack}, {text(8), kBlack},
                                              {text(7), kBlack}, {text(8), kBlack}}))
        << "a Refresh lists the groups, not the readers, again";
    EXPECT_EQ(pane->LoadedLists(), CAcDockAPGroupPane::kReadersListed | CAcDockAPGroupPane::kGridLaidOut);
    // Two readers of East and two of West; Yard's type has no anti-passback.
    EXPECT_EQ(page->RowCount(), 4) << "every reader of the anti-passback types";
    EXPECT_EQ(fixture.Names(), (QStringList{"A", "B"}));
}

// RunAPGroupSave makes its service object without the pane's stop flag. With the flag, the service
// would end the next statement, and the group could be left renamed but without its new member.
TEST_F(APGroupSiteTest, AStopDuringTheSaveLeavesTheGroupSavedWhole)
{
    Open(kAPGroupSite);
    fixture.Select({"B"});
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("Bay"));
    SetMember(Reader("West", 0), true);
    page->OnSave();
    // The operator's Stop: the worker waits for its first line, so every step sees it.
    pane->SetStop(1);
    ASSERT_TRUE(Idle());
    // The row was renamed and the reader joined although the flag was up, and the last line below
    // is still the green one.
    EXPECT_EQ(Members("Bay"), QStringList{"West:0"});
    EXPECT_FALSE(page->IsModified());
    const std::vector<ReportLine> lines = LinesFrom(LangText(1, apgroup::kSection, 10));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (ReportLine{FormatText(LangText(1, apgroup::kSection, 11), {QStringLiteral("Bay")}), kGreen}));
}

// The save writes the changed readers one by one. While its Stop question is up no further reader
// is written; whatever the answer, the group is then saved whole.
TEST_F(APGroupSiteTest, TheSaveWritesNoFurtherReaderWhileItsStopQuestionIsUp)
{
    constexpr int kControllers = 15; // two readers each
    // Stored before the site opens, since the readers are listed by the pane's first worker.
    // Fifteen controllers give the walk enough steps to be caught in the middle.
    for (int i = 0; i < kControllers; ++i)
        StoreController(("Gate " + std::to_string(10 + i)).c_str(), kTypeVN610, 1, 7100 + i);
    Open(kAPGroupSite);
    struct Case {
        const char* name;
        const char* group;
        int button; // 0 OK, 2 Cancel
    };
    for (const Case& c : {Case{"Cancel", "A", 2}, Case{"OK", "B", 0}}) {
        SCOPED_TRACE(c.name);
        // Frees every reader the other group holds. After the first pass A has them all, and B
        // would otherwise be offered no rows. The group is selected only afterwards, because
        // selecting it reads the free readers anew.
        ExecSystem(QStringLiteral("DELETE FROM APGroupReader WHERE APGroupID <> ?"), {Group(c.group)});
        fixture.Select({QString::fromLatin1(c.group)});
        const int readers = page->RowCount();
        // 4 from SetUp and 2 * 15 from the gates: 34 rows.
        ASSERT_EQ(readers, 4 + 2 * kControllers);
        // The first reader a member (A's is one), then Copy to All from its row.
        if (Members(c.group).isEmpty())
            SetMember(page->ReaderOfRow(0), true);
        page->SetMenuRow(0);
        page->OnGridCommand(kCmdCopyToAll);
        // At least 33 of the 34 rows change: for A the first row is a stored member already and
        // stays out, for B it is an edit as well.
        ASSERT_GE(page->ChangedRows().Size(), size_t(readers - 1));
        // The first function starts the save as the operator would, the second gives a text that
        // changes with each reader written, by which progress can be seen. The macro is needed
        // because a fatal assertion inside the helper would end only the helper.
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, c.button, [&] { return commtest::ClickButton(page->ToolBar(), CDockPropPane::kCmdSave); },
            [&] { return Members(c.group).join(u','); }));
        // The same 34 members are expected for Cancel and for OK.
        EXPECT_EQ(Members(c.group).size(), readers) << "the group is saved whole";
        EXPECT_FALSE(page->IsModified());
        const std::vector<ReportLine> lines = LinesFrom(LangText(1, apgroup::kSection, 10));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  (ReportLine{FormatText(LangText(1, apgroup::kSection, 11), {QString::fromLatin1(c.group)}), kGreen}));
    }
}

// Refresh lists the groups again (the readers were listed once, in one read): while its Stop
// question is up no further group comes into the tree; Cancel lets the list end whole, OK ends it.
TEST_F(APGroupSiteTest, ARefreshListsNoFurtherGroupWhileItsStopQuestionIsUp)
{
    constexpr int kGroups = 150;
    // Starts at 2 because SetUp stored A and B: 148 groups, G002 to G149, bring the total to 150.
    for (int i = 2; i < kGroups; ++i) {
        CAPGroupData g;
        g.APGroupName = QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_EQ(server.APGroupAdd(g), 0);
    }
    Open(kAPGroupSite);
    ASSERT_EQ(fixture.Names().size(), kGroups);
    // Cancel comes first, as its list ends whole; OK leaves the tree cut short.
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, button, [&] { return commtest::ClickButton(pane->Bar(), CListPaneShell::kCmdRefresh); },
            [&] { return QString::number(fixture.Names().size()); }));
        // Starts at the line that opens the group listing, so the last line tells how this Refresh
        // ended: the usual closing line after Cancel, a red one after OK.
        const std::vector<ReportLine> lines = LinesFrom(LangText(1, apgroup::kSection, 7));
        ASSERT_FALSE(lines.empty());
        if (button == 2) {
            EXPECT_EQ(fixture.Names().size(), kGroups);
            EXPECT_EQ(lines.back(), (ReportLine{LangText(1, apgroup::kSection, 8), kBlack}));
        } else {
            EXPECT_LT(fixture.Names().size(), kGroups);
            EXPECT_EQ(lines.back(), (ReportLine{LangText(1, 2, 50), kRed}));
        }
    }
}

// Selecting a group asks the service again for its free readers, so the row counts follow the
// database: 4 for A, 3 for B while A holds one reader, and 4 for B once A is deleted.
TEST_F(APGroupSiteTest, AReaderOfOneGroupIsFreeAgainOnceItsGroupIsDeleted)
{
    Open(kAPGroupSite);
    ASSERT_EQ(fixture.Names(), (QStringList{"A", "B"}));
    const int taken = Reader("East", 0);
    fixture.Select({"A"});
    EXPECT_EQ(page->RowCount(), 4) << "the readers of East and West; Yard takes no part";
    EXPECT_TRUE(page->IsMember(page->RowOfKey(taken)));
    fixture.Select({"B"});
    EXPECT_EQ(page->RowCount(), 3);
    EXPECT_EQ(page->RowOfKey(taken), -1) << "a reader of A is not offered to B";

    fixture.Select({"A"});
    pane->DeleteSelection();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SystemColumn(QStringLiteral("SELECT COUNT(*) FROM APGroupReader")), QStringList{"0"})
        << "the member rows go with their group";
    // Deleting a group raises the reader request alone; saving a new group, in the next test,
    // raises the service address request as well.
    EXPECT_EQ(GetAPRequests(), APRequest::ReaderGroups);
    fixture.Select({"B"});
    EXPECT_EQ(page->RowCount(), 4);
    EXPECT_GE(page->RowOfKey(taken), 0);
}

// The page marks a new group as modified when it is shown, which lets OnSave write it without a
// single edit.
TEST_F(APGroupSiteTest, ANewGroupSavedUntouchedHasItsDefaultNameAndNoMember)
{
    Open(kAPGroupSite);
    ASSERT_TRUE(pane->AddRecord());
    EXPECT_TRUE(page->IsModified());
    // A still holds East's first reader, so three of the four are free.
    EXPECT_EQ(page->RowCount(), 3);
    page->OnSave();
    ASSERT_TRUE(Idle());
    const char* name = "New Anti-passback Group";
    ASSERT_EQ(LangText(1, 0xD0000030, 2), QString::fromLatin1(name));
    EXPECT_GE(Group(name), 0);
    EXPECT_TRUE(Members(name).isEmpty());
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(GetAPRequests(), APRequest::ServiceAddress | APRequest::ReaderGroups) << "\"APCtrl\" and \"APReader\"";
    EXPECT_EQ(LinesFrom(LangText(1, 0xD0000030, 10)).back().colour, kGreen);
}

TEST_F(APGroupSiteTest, OnlyMemberCellsThatStillDifferAreWritten)
{
    Open(kAPGroupSite);
    fixture.Select({"A"});
    const int east0 = Reader("East", 0), west0 = Reader("West", 0);
    SetMember(east0, false);
    EXPECT_EQ(page->ChangedRows().Size(), 1u);
    // The cell is back at its loaded value, so the row leaves the changed rows and the save below
    // writes only West's reader.
    SetMember(east0, true);
    EXPECT_TRUE(page->ChangedRows().Empty()) << "no and back: nothing to write";
    SetMember(west0, true);
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Members("A"), (QStringList{"East:0", "West:0"}));

    // Copy to All from a member row: every listed reader joins.
    fixture.Select({"A"});
    page->SetMenuRow(page->RowOfKey(east0));
    page->OnGridCommand(kCmdCopyToAll);
    // A holds East:0 and West:0 by now, so only East:1 and West:1 differ from their loaded values.
    EXPECT_EQ(page->ChangedRows().Size(), 2u) << "the two that were not members";
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Members("A"), (QStringList{"East:0", "East:1", "West:0", "West:1"}));
    fixture.Select({"B"});
    EXPECT_EQ(page->RowCount(), 0) << "nothing is left for B";
}

TEST_F(APGroupSiteTest, ATakenNameIsRefusedAndNothingIsWritten)
{
    Open(kAPGroupSite);
    fixture.Select({"B"});
    // Differs from the stored "A" in case only: the service's name test takes both as the same
    // name.
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("a"));
    SetMember(Reader("West", 0), true);
    {
        // The answer has to be in place before the save starts, since the worker's refusal brings
        // up the box on this thread while Idle waits.
        commtest::BoxAnswer box(0);
        page->OnSave();
        ASSERT_TRUE(Idle());
        // Flag 2 comes from the service's test; the page's own test for an empty name uses flag 1.
        EXPECT_EQ(box.Text(), HarbixGetErrorMessage(kRefusedRecord, 2));
    }
    // The name test is the first step of the walk, so the member edit made beside the bad name was
    // not written either.
    EXPECT_TRUE(Members("B").isEmpty());
    EXPECT_TRUE(page->IsModified()) << "the edits stay for another try";
    // SetUp cleared the requests and the refused save wrote nothing, so none is raised.
    EXPECT_EQ(GetAPRequests(), 0);
}


TEST_F(APGroupSiteTest, ASaveWhoseMemberWalkFailedCanBeRepeated)
{
    Open(kAPGroupSite);
    fixture.Select({"B"});
    commtest::TypeInRow(page->PropList(), page->NameRow(), QStringLiteral("Bay"));
    const int west0 = Reader("West", 0), west1 = Reader("West", 1);
    SetMember(west0, true);
    SetMember(west1, true);
    // Another workstation puts West's second reader into A while the page is open.
    CAPGroupReaderData taken{Group("A"), west1};
    // The page listed this reader as free when B was selected and does not notice the change, so
    // the conflict first shows when the save tries to add it.
    ASSERT_EQ(server.APGroupAddReader(taken), 0);
    page->OnSave();
    ASSERT_TRUE(Idle());
    const auto text = [](unsigned id) { return LangText(1, apgroup::kSection, id); };
    ASSERT_EQ(LinesFrom(text(10)).back().colour, kRed);
    // The group is found under its new name, so its row was written too. Members go in row order,
    // which puts West:0 before the refused West:1.
    EXPECT_EQ(Members("Bay"), QStringList{"West:0"}) << "the member written before the failure stays";
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(page->NameRow()->IsModified()) << "the name keeps its mark until the walk ends";

    // Takes away the cause of the failure. The page still holds both joins and the name as edits,
    // so the second save sends them all again, including West:0, which is already a member.
    ASSERT_EQ(server.APGroupDelReader(west1), 0);
    page->OnSave();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(LinesFrom(text(10)).back(), (ReportLine{FormatText(text(11), {QStringLiteral("Bay")}), kGreen}));
    EXPECT_EQ(Members("Bay"), (QStringList{"West:0", "West:1"}));
    EXPECT_FALSE(page->IsModified());
}

} // namespace
