// The controller page in the controller site as the operator edits it: a type change and its
// undo, the door count, the exclusive interlock pairs, and saves over the system database with
// the change mask each writes. Renders build/test-output/controller-page.png.
#include "access/config/controller/tests/PageTestSupport.h"

#include "access/config/controller/CtrlPage.h"
#include "access/config/controller/CtrlPane.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"
#include "access/service/ControllerRules.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include "core/ErrorMessage.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace {

using namespace ctrl_rows;

// Drives the controller page through a whole site: Store puts controllers into the system
// database, Open builds the site and fetches its pane and page, the tests select and edit, and the
// results are read from the rows, the modified mask, the records and the database. Controllers
// must be stored before Open, and a pane maker must be set before it too. The pane and page
// pointers belong to the fixture and hold only until it closes, so tests that open the site
// repeatedly clear them after closing.
constexpr int kControllerSite = 8;
constexpr uint32_t kVn610 = 0x10222;
constexpr uint32_t kVn630 = 0x10244;
constexpr uint32_t kQb610 = 0x10022;
constexpr uint32_t kQn610 = 0x10122;
// Bits 0 to 2 of the modified mask: bit 0, which has no row, bit 1 for the name and bit 2 for the
// type. Masking them out leaves the rows from the door count on.
constexpr uint64_t kNameTypeAndZero = 0x7;

// Holds one site per test. Choose and SetYes change a row and report it to the grid's list, so the
// page reacts as it does to the operator, while the reading helpers look at the rows, the mask,
// the log and the database.
class CtrlPageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The page is null when a test stopped before Open or its loop has already closed the
        // site. Edits left over are dropped before the site closes.
        if (page)
            page->ClearModify();
        fixture.Close();
        // The pane maker outlives the test, so it is emptied here; otherwise the next test would
        // open the attendance or the answering page.
        SetAcPaneMaker({});
    }

    // A stored controller of the type, on a loopback port of its own, change mark 0.
    CControllerData Store(const char* name, uint32_t type, const std::function<void(CControllerData&)>& tweak = {})
    {
        CControllerData c;
        // EXPECT is used here because ASSERT returns without a value, which a function returning a
        // record cannot do.
        EXPECT_EQ(GetControllerDefault(type, &c), 1);
        c.CtrlName = QString::fromLatin1(name);
        c.CommString = QStringLiteral("127.0.0.1");
        // The counter is raised first and then used for the address as well: the first controller
        // gets port 40001 and address 1, the second 40002 and 2. It runs on through the loops of a
        // test, even after the table is emptied.
        c.CommData2 = 40000 + ++m_stored;
        c.CommAddress = m_stored;
        if (tweak)
            tweak(c);
        // Set after the tweak, so that a tweak cannot narrow what is written.
        c.ChangeMask = 0xFFFFFFFFu;
        CAcServer server;
        EXPECT_GE(server.CtrlAdd(c), 0) << name;
        // Resets the flag of all stored controllers, so a flag found after a save comes from that
        // save.
        ExecSystem(QStringLiteral("UPDATE Controller SET ModifyFlag = 0"));
        return c;
    }
    void Open()
    {
        fixture.Open(kControllerSite);
        pane = fixture.pane;
        page = fixture.page;
    }
    // Gives an option row one of its options, or a yes/no row its value, as the grid does.
    void Choose(int id, uint32_t data) { ctrl_test::ChooseOption(page->PropList(), page->Row(id), data); }
    // The ASSERT leaves only this helper, not the test that called it.
    void SetYes(int id, bool yes)
    {
        CProperty* row = page->Row(id);
        ASSERT_TRUE(row);
        row->SetValue(PropVariant::Bool(yes));
        // A row over controllers that differ is in the mixed state; it has to leave that state
        // before the change is reported, so that the row counts as having the one value just
        // given.
        if (row->IsMultiValue())
            row->ClearMultiValue();
        page->PropList().OnPropertyChanged(row);
    }
    // The mask has 64 bits and the row id is the bit number: the door count, row 3, is bit 3 or
    // 0x8.
    bool Modified(int id) const { return (page->ModifiedMask() >> id & 1U) != 0; }
    // Only for rows the page has. Row gives null for an id without one, as the attendance test
    // relies on.
    QString Shown(int id) const { return page->Row(id)->FormatProperty(); }
    bool Visible(int id) const { return page->Row(id)->IsVisible(); }
    // Joins the values of the rows found with commas, so two controllers with flag 1 read "1,1".
    // Queries over several rows need an ORDER BY for a fixed result.
    QString Column(const QString& sql, const QVariantList& params = {}) const
    {
        return SystemColumn(sql, params).join(u',');
    }
    // Walks up from index 0 and takes the first line with text, so the newest entry is expected at
    // the low end of the log. The time stamp is cut off through its "] : ", four characters; a
    // line without one comes back whole, and a log without text gives an empty string.
    QString LastLine() const
    {
        const CReportLog& log = fixture.site->ReportPane()->Log();
        for (int i = 0; i < log.LineCount(); ++i)
            if (const QString text = log.Line(i); !text.isEmpty()) {
                const int stamp = text.indexOf(QStringLiteral("] : "));
                return stamp >= 0 ? text.mid(stamp + 4) : text;
            }
        return {};
    }

    // Members are destroyed in reverse order, so the fixture with its site goes before the profile
    // and the program environment it runs in.
    commtest::ProgramEnvironment environment;
    ctrl_test::SiteProfile profile;
    RecordSiteFixture<CAcDockCtrlPane, CAcDockCtrlProp> fixture;
    // Both are borrowed from the fixture: null before Open, and not to be used after the fixture
    // closes.
    CAcDockCtrlPane* pane = nullptr;
    CAcDockCtrlProp* page = nullptr;
    int m_stored = 0;
};

TEST_F(CtrlPageTest, ATypeChangeRebuildsTheRowsAndTheLoadedTypeUndoesIt)
{
    // Interlock bit 0x0001 is row 11, loaded as yes. The new model's default is no, which lets the
    // test tell a default from the loaded value.
    Store("Two", kVn610, [](CControllerData& c) { c.DoorNum = 2; c.Interlock = 0x0001; });
    Open();
    fixture.Select({"Two"});
    EXPECT_EQ(page->ModifiedMask(), 0u);
    EXPECT_EQ(Shown(3), QStringLiteral("2"));
    EXPECT_FALSE(Visible(13)) << "a two-door model has no second interlock pair";

    Choose(2, kVn630);
    // Setting bits 0 to 2 by hand makes the comparison ask only whether bits 3 to 63 are all set.
    // The type and name bits are checked on their own below.
    EXPECT_EQ(page->ModifiedMask() | kNameTypeAndZero, ~uint64_t(0)) << "every row from the door count on";
    EXPECT_TRUE(Modified(2));
    EXPECT_FALSE(Modified(1));
    EXPECT_EQ(Shown(3), QStringLiteral("2")) << "the four-door model's default door count";
    EXPECT_EQ(page->Row(3)->GetOptionCount(), 2);
    // The door count reads 2 before and after the type change, so comparing values would find no
    // difference; the row has to be marked all the same.
    EXPECT_TRUE(page->Row(3)->IsModified()) << "forced: the default counts as a change";
    EXPECT_FALSE(page->Row(11)->GetValue().ToBool()) << "the new model's defaults";
    EXPECT_TRUE(Visible(13));
    EXPECT_TRUE(Visible(23)) << "four readers: the second passback group";

    // Going back to the loaded type must undo everything the first change did: mask, row marks,
    // values and visible rows.
    Choose(2, kVn610);
    EXPECT_EQ(page->ModifiedMask() & ~kNameTypeAndZero, 0u);
    EXPECT_EQ(page->ModifiedMask(), 0u);
    EXPECT_EQ(Shown(3), QStringLiteral("2"));
    EXPECT_FALSE(page->Row(3)->IsModified());
    EXPECT_TRUE(page->Row(11)->GetValue().ToBool()) << "the loaded value again";
    EXPECT_FALSE(Visible(13));
    EXPECT_EQ(page->IsModified(), 0);
}

TEST_F(CtrlPageTest, DoorCountOneResetsTheFirstInterlockPairAndYesTurnsThePartnerToNo)
{
    // Bit 0x0001 stands for row 11 and bit 0x0100 for row 16, the partner that excludes it.
    Store("Two", kVn610, [](CControllerData& c) { c.DoorNum = 2; c.Interlock = 0x0001; });
    Store("Four", kVn630, [](CControllerData& c) { c.DoorNum = 4; c.Interlock = 0x0100; });
    Open();
    fixture.Select({"Two"});
    // Moves row 11 away from its loaded yes first; without that the reset made by door count 1
    // could not be seen.
    SetYes(11, false);
    EXPECT_TRUE(Modified(11));
    Choose(3, 1);
    EXPECT_FALSE(page->Row(11)->IsEnabled());
    EXPECT_FALSE(page->Row(12)->IsEnabled());
    EXPECT_TRUE(page->Row(11)->GetValue().ToBool()) << "reset to the loaded value";
    // The reset takes the row's bit out of the mask as well, so a save would write the door count
    // without the abandoned interlock edit.
    EXPECT_FALSE(Modified(11));
    EXPECT_TRUE(Modified(3));
    Choose(3, 2);
    EXPECT_TRUE(page->Row(11)->IsEnabled());
    // Drops the door count edits before another controller is selected.
    page->ClearModify();

    fixture.Select({"Four"});
    EXPECT_TRUE(page->Row(16)->GetValue().ToBool());
    SetYes(11, true);
    EXPECT_FALSE(page->Row(16)->GetValue().ToBool()) << "rows 11 and 16 exclude each other";
    EXPECT_TRUE(page->Row(16)->IsModified());
    EXPECT_TRUE(Modified(16));
    EXPECT_TRUE(Modified(11));
    // Exclusion works one way: a yes clears the partner, but taking the yes back does not restore
    // the partner's earlier yes.
    SetYes(11, false);
    EXPECT_FALSE(page->Row(16)->GetValue().ToBool()) << "no changes nothing else";
}

TEST_F(CtrlPageTest, ACustomReaderFormatShowsItsValueAndTheLinkKindSwapsTheLinkRows)
{
    // Link kind 0 is the serial one, with the COM port in row 6; kind 1 shows host and TCP port in
    // rows 7 and 8 instead.
    Store("Custom", kQb610, [](CControllerData& c) { c.ReaderProtocol = 0x80000000; c.CommMode = 0; });
    Open();
    fixture.Select({"Custom"});
    // The custom layout is shown as eight hexadecimal digits after a dash, here 0x80000000.
    EXPECT_TRUE(Shown(30).endsWith(QStringLiteral("-80000000"))) << Shown(30).toStdString();
    EXPECT_TRUE(Visible(6));
    EXPECT_FALSE(Visible(7));
    Choose(5, 1);
    EXPECT_FALSE(Visible(6));
    EXPECT_TRUE(Visible(7));
    EXPECT_TRUE(Visible(8));
    Choose(5, 0);
    EXPECT_TRUE(Visible(6));
    // Back at the loaded link kind, neither the kind nor the host row may remain marked.
    EXPECT_FALSE(Modified(7));
    EXPECT_FALSE(Modified(5));
}

TEST_F(CtrlPageTest, AChosenTypeOrLinkKindKeepsItsRowInEditingForTheNextKey)
{
    Store("Bus", kQb610, [](CControllerData& c) { c.CommMode = 0; });
    Open();
    fixture.ShowInHelpHost();
    frame_input::ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Bus")));
    ASSERT_EQ(page->ShownCount(), 1);
    CPropList& grid = page->PropList();
    // Asks for the focus widget at every key, because rebuilding the rows may put another editor
    // in place of the last one. Events are processed afterwards so that work posted by the key is
    // done before the checks.
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    };

    // The type: each Down rebuilds the rows for the next model, and the row stays in editing, so
    // that the next Down steps on from there.
    CProperty* type = page->Row(row::kType);
    ClickRowValue(grid, type);
    ASSERT_TRUE(type->IsInPlaceEditing());
    // Starts with the loaded model, so the list after two steps holds three entries. Had the row
    // left editing or the rebuild reset the choice, a later entry would not move on to the next
    // model.
    std::vector<uint32_t> models{type->GetCurOptionItemData()};
    for (int step = 0; step < 2; ++step) {
        press(Qt::Key_Down);
        models.push_back(type->GetCurOptionItemData());
        EXPECT_TRUE(type->IsInPlaceEditing()) << "after step " << step;
    }
    EXPECT_EQ(models, (std::vector<uint32_t>{kQb610, 0x10044, kQn610}));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(type->GetCurOptionItemData(), kQb610);
    // Two steps down and two up end on the loaded type, and the rebuilds on the way must leave no
    // bit behind.
    EXPECT_EQ(page->ModifiedMask(), 0u) << "the loaded model again";
    press(Qt::Key_Escape);

    // The link kind: network and back, the row in editing throughout.
    CProperty* link = page->Row(row::kLinkKind);
    ClickRowValue(grid, link);
    ASSERT_TRUE(link->IsInPlaceEditing());
    press(Qt::Key_Down);
    EXPECT_EQ(link->GetCurOptionItemData(), 1u);
    EXPECT_TRUE(Visible(row::kHost));
    EXPECT_TRUE(link->IsInPlaceEditing());
    // Down on option 1 comes round to option 0, which is why the same key serves for both
    // directions.
    press(Qt::Key_Down);
    EXPECT_EQ(link->GetCurOptionItemData(), 0u);
    EXPECT_TRUE(Visible(row::kComPort));
    EXPECT_TRUE(link->IsInPlaceEditing());
    press(Qt::Key_Escape);
}

// One save as the operator makes it: the controllers stored, the edits, the answer to a question.
struct SaveCase {
    const char* name;
    // Runs on an emptied controller table and before the site opens, so the page loads what it
    // stores.
    std::function<void()> store;
    // Left empty to skip the selection, as for a controller that the edit itself adds.
    QStringList select;
    std::function<void()> edit;
    // The button is given by its index: 0 goes ahead and 1 cancels.
    int boxButton;                      // -1: no box expected
    QString boxText;                    // expected text of the box (empty: not checked)
    // Compared by position with the pane's selection. The list may be empty, and then no mask is
    // checked.
    std::vector<uint32_t> masks;        // ChangeMask of each selected record after the save
    // Joined with commas; an empty string leaves the flags unchecked.
    QString modifyFlags;                // ModifyFlag of the controllers by name order
    bool complete;                      // the page is clear of edits afterwards
    // May be empty when the masks and flags say enough.
    std::function<void()> check;
};

TEST_F(CtrlPageTest, SavesWriteTheChangedRowsWithTheirChangeMask)
{
    // Returns a function that stores the controller later, when its case runs. The name and
    // interlock are therefore captured by value, as the arguments are gone by then.
    const auto vn630 = [this](const char* name, quint16 interlock) {
        return [this, name, interlock] {
            Store(name, kVn630, [interlock](CControllerData& c) {
                c.DoorNum = 4;
                c.Interlock = interlock;
            });
        };
    };
    const SaveCase cases[] = {
        {"rename", [this] { Store("A", kQn610); }, {"A"},
         [this] {
                          commtest::TypeInRow(page->PropList(), page->Row(1), QStringLiteral("Renamed"));
         },
         -1, {}, {CtrlChange::Name}, QStringLiteral("0"), true,
         [this] {
                          EXPECT_TRUE(fixture.Item(QStringLiteral("Renamed"))) << "the tree follows the name";
         }},
        {"COM port", [this] {
             // Serial link, so that the COM port row is shown. A changed link leaves ModifyFlag 2,
             // whereas the parameter cases leave 1 and a rename 0.
             Store("S", kQb610, [](CControllerData& c) { c.CommMode = 0; });
         },
         {"S"}, [this] { Choose(6, 3); }, -1, {}, {CtrlChange::CommData1},
         QStringLiteral("2"), true,
         [this] {
             EXPECT_EQ(Column(QStringLiteral("SELECT CommData1 FROM Controller")),
                       QStringLiteral("3"));
         }},
        {"reader format on two", [this] {
             Store("A", kQn610);
             Store("B", kQn610);
         },
         {"A", "B"}, [this] { page->SetReaderFormat(0x62200881); }, -1,
         {}, {CtrlChange::Parameters, CtrlChange::Parameters}, QStringLiteral("1,1"), true,
         [this] {
             // 1646266497 is 0x62200881 in decimal; both controllers must hold it.
             EXPECT_EQ(Column(
                           QStringLiteral("SELECT ReaderProtocol FROM Controller ORDER BY CtrlName")),
                       QStringLiteral("1646266497,1646266497"));
         }},
        {"row 11 on two with different interlocks",
         [vn630] {
             // The stored values differ so that the save must work on each record's own bits. Row
             // 11 sets 0x0001: 0x0002 becomes 3 and 0x0C04 becomes 0x0C05, which is 3077. Copying
             // one value to both would lose the other's bits.
             vn630("A", 0x0002)();
             vn630("B", 0x0C04)();
         },
         {"A", "B"}, [this] { SetYes(11, true); }, -1, {},
         {0x100, 0x100}, QStringLiteral("1,1"), true,
         [this] {
             EXPECT_EQ(Column(
                           QStringLiteral("SELECT Interlock FROM Controller ORDER BY CtrlName")),
                       QStringLiteral("3,3077"));
         }},
        {"row 12 alone", vn630("A", 0), {"A"}, [this] { SetYes(12, true); },
         -1, {}, {0x100}, QStringLiteral("1"), true, {}},
        {"door count, after the question",
         [this] {
             Store("A", kVn610, [](CControllerData& c) { c.DoorNum = 2; });
         },
         {"A"}, [this] { Choose(3, 1); }, 0,
         FormatText(LangText(1, 0xD0000002, 3), {1}), {CtrlChange::DoorNum}, {}, true,
         [this] {
             EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Door")),
                       QStringLiteral("1"))
                 << "rebuilt with one door";
         }},
        {"door count, cancelled",
         [this] {
             // Cancelling must leave the record's mask at 0, both doors in the database and the
             // edit still open on the page.
             Store("A", kVn610, [](CControllerData& c) { c.DoorNum = 2; });
         },
         {"A"}, [this] { Choose(3, 1); }, 1, {}, {0}, QStringLiteral("0"),
         false,
         [this] {
             EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Door")),
                       QStringLiteral("2"));
         }},
        {"type of two, one of them changes",
         [this] {
             // Only A changes type, so the question names one controller although two are
             // selected. B has the chosen type already; 66116 is 0x10244 in decimal.
             Store("A", kVn610, [](CControllerData& c) { c.DoorNum = 1; });
             Store("B", kVn630, [](CControllerData& c) { c.DoorNum = 2; });
         },
         {"A", "B"}, [this] { Choose(2, kVn630); }, 0,
         FormatText(LangText(1, 0xD0000002, 3), {1}), {}, {}, true,
         [this] {
             EXPECT_EQ(Column(
                           QStringLiteral("SELECT CtrlType FROM Controller ORDER BY CtrlName")),
                       QStringLiteral("66116,66116"));
         }},
        {"new controller with a taken name", [this] { Store("A", kQn610); },
         {},
         [this] {
                          // The first ASSERT ends only this edit function. The new record exists
                          // in the pane but not in the table, so the one flag expected is that of
                          // the stored A.
                          ASSERT_TRUE(pane->AddRecord());
             commtest::TypeInRow(page->PropList(), page->Row(1), QStringLiteral("A"));
         },
         0, HarbixGetErrorMessage(-3502, kCtrlErrDuplicateName), {}, QStringLiteral("0"), false,
         [this] {
                          const std::deque<QTreeWidgetItem*>& selection = pane->Selection();
             ASSERT_EQ(selection.size(), 1u);
             // The refused controller keeps the id -1 and stays selected, so the operator can
             // correct the name and save again.
             EXPECT_EQ(pane->RecordOf(selection.front())->CtrlID, -1) << "stays new";
             EXPECT_EQ(LastLine(), LangText(1, 0xD0000002, 15));
         }},
        {"nothing changed in one of two",
         [this] {
             // A already has interlock bit 0x0001, so a yes in row 11 changes nothing there: its
             // mask and flag stay 0, while B gets 0x100 and 1.
             Store("A", kVn610, [](CControllerData& c) { c.DoorNum = 2; c.Interlock = 1; });
             Store("B", kVn610, [](CControllerData& c) { c.DoorNum = 2; });
         },
         {"A", "B"}, [this] { SetYes(11, true); }, -1, {}, {0, 0x100},
         QStringLiteral("0,1"), true,
         [this] {
             EXPECT_EQ(LastLine(), LangText(1, 0xD0000002, 11)) << "the save is complete";
         }},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Names and flags are checked over the whole table, so nothing of the previous case may
        // remain.
        ExecSystem(QStringLiteral("DELETE FROM Controller"));
        c.store();
        Open();
        if (!c.select.isEmpty())
            fixture.Select(c.select);
        c.edit();
        {
            // Lives only for this block, so its answer cannot reach a box opened later. Where no
            // box is expected it still holds answer 0, and the count below tells whether one
            // appeared.
            commtest::BoxAnswer answer(c.boxButton < 0 ? 0 : c.boxButton);
            page->OnSave();
            // The save has to finish before the records, flags and doors are read; otherwise the
            // checks would see the old state.
            ASSERT_TRUE(fixture.Idle());
            EXPECT_EQ(answer.Seen(), c.boxButton < 0 ? 0 : 1);
            if (!c.boxText.isEmpty()) {
                EXPECT_EQ(answer.Text(), c.boxText);
            }
        }
        // Guards the indexing below; a selection may be longer than the masks listed for it.
        ASSERT_GE(pane->Selection().size(), c.masks.size());
        for (size_t i = 0; i < c.masks.size(); ++i) {
            const CControllerData* record = pane->RecordOf(pane->Selection()[i]);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->ChangeMask, c.masks[i]) << c.select[qsizetype(i)].toStdString();
        }
        if (!c.modifyFlags.isEmpty()) {
            EXPECT_EQ(Column(QStringLiteral("SELECT ModifyFlag FROM Controller ORDER BY CtrlName")), c.modifyFlags);
        }
        EXPECT_EQ(page->IsModified() == 0, c.complete);
        if (c.check)
            c.check();
        // The cancelled and the refused save leave edits on the page; they are dropped before
        // closing.
        page->ClearModify();
        fixture.Close();
        pane = nullptr;
        page = nullptr;
    }
}

TEST_F(CtrlPageTest, TheAttendanceFormHasRowsUpTo34AndShowsItsReaderRows)
{
    // Set before Open, which is when the site makes its panes.
    SetAcPaneMaker(AttendanceForm<CAcDockCtrlPane, CAcDockCtrlProp>("CAcDockCtrlPane", "CAcDockCtrlProp"));
    Store("Gate", 0x10312);   // family 64: no reader format on the access page
    Open();
    fixture.Select({"Gate"});
    // These rows do not exist at all on the attendance page, so Row gives null. Row 33 below
    // exists but is hidden.
    for (int id : {35, 36, 37, 38, 39, 41, 42, 43})
        EXPECT_FALSE(page->Row(id)) << id;
    EXPECT_TRUE(Visible(31));
    EXPECT_TRUE(Visible(32));
    EXPECT_FALSE(Visible(33));
    EXPECT_TRUE(page->Row(30)->IsEnabled()) << "no family rule";
    Choose(31, 2);
    page->OnSave();
    ASSERT_TRUE(fixture.Idle());
    // Row 31 holds the lowest two bits of the value. Starting from 0x99, clearing them gives 0x98
    // and option 2 makes it 0x9A, stored as 154; the bits of the other reader rows stay as they
    // were.
    EXPECT_EQ(Column(QStringLiteral("SELECT AtReader FROM Controller")), QString::number((0x99 & ~0x3) | 2));
}

// The attendance form shows no LED, program card, alarm controller, arm schedule or monitor
// platform rows and its list does not read them: a controller renamed there, or rebuilt by a new
// door count, keeps what the access side stored in them (the next full download sends them).
TEST_F(CtrlPageTest, AControllerSavedInTheAttendanceFormKeepsTheAccessSidesValues)
{
    using namespace frame_input;
    SetAcPaneMaker(AttendanceForm<CAcDockCtrlPane, CAcDockCtrlProp>("CAcDockCtrlPane", "CAcDockCtrlProp"));
    Store("Gate", kVn630, [](CControllerData& c) {
        c.DoorNum = 4;
        c.LED = QStringLiteral("Welcome");
        c.ProgCard = 1;
        c.IsAlarmCtrl = 1;
        c.ArmSchedule = 0;
        c.MonPltIP = 0x7F000002;
        c.MonPltPort = 6000;
        c.MonPltID = QStringLiteral("42");
    });
    // Puts the eight columns into one string, so a single comparison shows whether a save touched
    // one of them. In SQL a null operand makes the whole result null, which the check of the
    // starting text would catch.
    const QString accessSide = QStringLiteral(
        "SELECT LED || '|' || ProgCard || '|' || IsAlarmCtrl || '|' || ArmSchedule || '|' || ArmHSchedule || '|' "
        "|| MonPltIP || '|' || MonPltPort || '|' || MonPltID FROM Controller");
    const QString stored = Column(accessSide);
    ASSERT_EQ(stored, QStringLiteral("Welcome|1|1|0|0|2130706434|6000|42"));
    Open();
    fixture.ShowInHelpHost();
    ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Gate")));
    ASSERT_TRUE(page->Row(1));

    TypeIntoRow(page->PropList(), page->Row(1), QStringLiteral("Front gate"));
    QWidget* save = SaveButton(*page);
    ASSERT_TRUE(save && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(fixture.Idle());
    EXPECT_EQ(Column(QStringLiteral("SELECT CtrlName FROM Controller")), QStringLiteral("Front gate"));
    EXPECT_EQ(Column(accessSide), stored) << "a rename writes back nothing the page did not read";

    // Two doors of four: the controller is rebuilt (asked first) and its row comes back whole.
    ClickRowValue(page->PropList(), page->Row(3));
    // The option above four doors is two; Return takes it over before the save button is clicked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(Shown(3), QStringLiteral("2"));
    // Must exist before the click, since the question about rebuilding comes up during the save.
    commtest::BoxAnswer ok(0);
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ASSERT_TRUE(fixture.Idle());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Door")), QStringLiteral("2")) << "rebuilt";
    EXPECT_EQ(Column(accessSide), stored) << "the rebuilt row keeps them";
}

// A page whose reader-format dialog answers with a value, or is cancelled (0).
class AnsweredPage : public CAcDockCtrlProp {
public:
    // Static because the pane maker creates the page and the test has no instance to set up
    // beforehand. It keeps its value between pages, so it is set before each press of the button.
    static inline uint32_t answer = 0;

protected:
    // On a cancel the passed value is left untouched and false tells the page to change nothing.
    bool AskReaderFormat(uint32_t& value) override
    {
        if (answer == 0)
            return false;
        value = answer;
        return true;
    }
};

TEST_F(CtrlPageTest, TheReaderFormatButtonTakesTheDialogsValue)
{
    SetAcPaneMaker([](const QString& name) -> std::unique_ptr<CDockPane> {
        if (name == QLatin1String("CAcDockCtrlProp"))
            return std::make_unique<AnsweredPage>();
        // Only the property page is replaced; null for another name leaves that pane to the site.
        return nullptr;
    });
    Store("Gate", kQn610);
    Open();
    fixture.Select({"Gate"});
    CProperty* row = page->Row(30);
    // OnClickButton takes no row and acts on the current one, so the reader-format row must be
    // selected first.
    page->PropList().SetCurSel(row);
    AnsweredPage::answer = 0;
    page->PropList().OnClickButton();
    EXPECT_FALSE(Modified(30)) << "cancelled";
    AnsweredPage::answer = 0x9A6436C1;
    page->PropList().OnClickButton();
    EXPECT_TRUE(Modified(30));
    EXPECT_EQ(page->ReaderFormat(), 0x9A6436C1u);
    EXPECT_TRUE(Shown(30).endsWith(QStringLiteral("-9A6436C1"))) << Shown(30).toStdString();
    // The value must reach what the page would save, not just its display.
    EXPECT_EQ(page->PageValues().ReaderProtocol, 0x9A6436C1u);
}

TEST_F(CtrlPageTest, SchedulesThatCannotBeReadLeaveThePageWithoutRowsAndNothingSelected)
{
    Store("Gate", kVn610);
    {
        // The block closes this connection before the site opens the database. Foreign keys are
        // switched off first, because SQLite checks them when a table that others refer to is
        // dropped.
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("PRAGMA foreign_keys = OFF")), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("DROP TABLE HolidaySchedule")), 0);
    }
    Open();
    fixture.Select({"Gate"});
    EXPECT_EQ(pane->SelectedCount(), 0) << "the commands that need a selection stay off";
    // Without the schedules the page builds no rows, so even the name row is absent.
    EXPECT_FALSE(page->Row(1));
    EXPECT_TRUE(LastLine().startsWith(LangText(1, 0xD000000C, 63))) << LastLine().toStdString();
}

TEST_F(CtrlPageTest, AFourDoorModelInExpertModeShowsEveryGroup)
{
    Store("Four doors", kVn630, [](CControllerData& c) { c.DoorNum = 4; c.Interlock = 0x0100; });
    Open();
    fixture.Select({"Four doors"});
    for (int id : {11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24, 26, 27, 28, 29, 30, 36, 38, 39})
        EXPECT_TRUE(Visible(id)) << id;
    // Four doors do not bring in everything: these rows exist on the access page but stay hidden
    // for this model.
    for (int id : {31, 35, 37, 41})
        EXPECT_FALSE(Visible(id)) << id;
    const QImage picture = SaveAndGrabPicture(*fixture.site, "controller-page.png");
    ASSERT_FALSE(picture.isNull());
    // The page shows its grid, and the grid its interlock rows.
    EXPECT_TRUE(PictureShowsChild(picture, *fixture.site, page->PropList()));
    // A row can be marked visible without having been laid out; a height above zero shows that the
    // grid gave it room.
    EXPECT_GT(page->Row(11)->GetRect().height(), 0);
}

// The option rows take a typed entry: the text typed shows in the editor as typed, and Enter
// chooses the option it names.
TEST_F(CtrlPageTest, TheOptionRowsTakeATypedEntry)
{
    using namespace frame_input;
    // Gives the holiday row an option with data 3 to choose, which the case list refers to.
    ExecSystem(QStringLiteral("INSERT INTO HolidaySchedule (HolidayID, HolidayName) VALUES (3, 'Summer')"));
    struct Case {
        bool attendance;
        uint32_t type;
        int id;
        uint32_t data;  // the option typed, by its data
    };
    const Case cases[] = {
        {false, kQb610, row::kType, kQn610},      {false, kVn630, row::kDoorCount, 2},
        {false, kQb610, row::kLinkKind, 1},       {false, kQb610, row::kComPort, 11},
        {false, kVn630, row::kArmSchedule, 0},    {false, kVn630, row::kArmHoliday, 3},
        {true, 0x10312, 31, 2},                   {true, 0x10312, 32, 1},
        {true, kVn630, 33, 2},                    {true, kVn630, 34, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ExecSystem(QStringLiteral("DELETE FROM Controller"));
        // An empty maker brings back the access pages, so the form of a case does not depend on
        // the one before it.
        SetAcPaneMaker(c.attendance ? AttendanceForm<CAcDockCtrlPane, CAcDockCtrlProp>("CAcDockCtrlPane", "CAcDockCtrlProp")
                                    : AcPaneMaker{});
        Store("Gate", c.type, [&c](CControllerData& d) {
            // Kind 0 shows the COM port row and makes link kind 1 a real change. The four doors
            // below do the same for the door count option 2.
            d.CommMode = 0;
            if (c.type == kVn630)
                d.DoorNum = 4;
        });
        Open();
        fixture.ShowInHelpHost();
        ClickItemLabel(pane->Tree(), fixture.Item(QStringLiteral("Gate")));
        CProperty* row = page->Row(c.id);
        ASSERT_TRUE(row != nullptr && row->IsVisible() && row->IsEnabled());
        // If the option were chosen already, the entry could succeed without doing anything.
        ASSERT_NE(row->GetCurOptionItemData(), c.data);
        const QString option = row->GetOptionByData(c.data);
        ASSERT_FALSE(option.isEmpty());
        QLineEdit* editor = ClickRowValue(page->PropList(), row);
        ASSERT_NE(editor, nullptr);
        // Selects the old text so that the first typed character replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // Typed in two parts to look at the editor in between: after two characters it must hold
        // just those two, with no completion added.
        QTest::keyClicks(editor, option.left(2));
        EXPECT_EQ(editor->text(), option.left(2)) << "typed text shows as typed";
        TypeAndEnter(option.mid(2));
        EXPECT_EQ(row->GetValue().ToString(), option);
        EXPECT_EQ(row->GetCurOptionItemData(), c.data);
        EXPECT_TRUE(Modified(c.id));
        page->ClearModify();
        fixture.Close();
        pane = nullptr;
        page = nullptr;
    }
}

} // namespace
