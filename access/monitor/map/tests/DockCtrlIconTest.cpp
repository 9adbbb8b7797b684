// The door icon grid on a fixture database: the rows it builds, its visible marks, the door menu
// and the door commands against the simulator.
#include "access/monitor/map/DockCtrlIcon.h"
#include "access/monitor/map/DoorCommands.h"
#include "core/ErrorMessage.h"
#include "protocol/include/Pellogen.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/User.h"
#include "ui/bars/MenuModel.h"
#include "MapTestSupport.h"
#include "communication/tests/CommTestSupport.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace access_test;
using namespace map_test;

namespace {

// Gives each test a database, a visible grid pane and an operator whose right digits are all 0.
// The blink timer is handed to the pane and `tick` is a plain pointer to it, so `tick` may be used
// only while `pane` exists.
class DockCtrlIconTest : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        auto timer = std::make_unique<ManualBlinkTimer>();
        // Taken before the move, which leaves `timer` empty.
        tick = timer.get();
        pane = std::make_unique<CAcDockCtrlIcon>(std::move(timer));
        pane->resize(1000, 420);
        pane->show();
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');
    }
    void TearDown() override
    {
        // The pane goes first, while the fixture's database still stands.
        pane.reset();
        // g_user is global: rights granted by one test would otherwise reach the next one.
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');
        ServiceDatabase::TearDown();
    }

    int AddStored(const CControllerData& record)
    {
        // CtrlAdd writes the new id into the record it is given, so a copy goes in and the
        // caller's const record stays as it was.
        CControllerData c = record;
        EXPECT_EQ(server.CtrlAdd(c), 0);
        return c.CtrlID;
    }
    // The point counts come from the test, not from the database, but the id must be a stored one:
    // the pane takes the names and the readers of the points from the records of that controller.
    static CMonitorDevice Device(int ctrlId, const QString& name, int doors, int inputs, int relays, int extInputs = 0,
                                 int extRelays = 0)
    {
        CMonitorDevice d;
        d.CtrlID = ctrlId;
        d.CtrlName = name;
        d.DoorNum = doors;
        d.AlarmInputs = inputs;
        d.RelayOutputs = relays;
        d.ExtInputs = extInputs;
        d.ExtOutputs = extRelays;
        return d;
    }
    // A screen point on the body of the element in a slot of a cell.
    QPoint ScreenPointOf(int row, int column, int slot)
    {
        // Rows and columns count the fixed ones as 0, so the first controller's doors are in cell
        // (1, 1). The cell must be scrolled into view, because a hidden cell gives no origin and
        // the expectation below fails.
        CGridCellIcon* cell = pane->Grid().Cell(row, column);
        QPoint origin;
        EXPECT_TRUE(cell->GetCltPoint(slot, origin));
        const QRect body = cell->Element(slot)->GetBounds(origin);
        return pane->Grid().viewport()->mapToGlobal(body.center());
    }

    CAcServer server;
    ManualBlinkTimer* tick = nullptr;
    std::unique_ptr<CAcDockCtrlIcon> pane;
};

} // namespace

TEST_F(DockCtrlIconTest, RowsHoldEachControllersDoorsAndPoints)
{
    const int hall = AddStored(TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQB610, 1));  // one door, two readers
    const int wing = AddStored(TcpController(QStringLiteral("Wing"), 5006, 1, kTypeQN630, 4));
    // Ordinals count from 0, so this strips the readers from the door named "3". It has to happen
    // before AddController, which builds the row's elements from what is stored at that moment.
    Exec(QStringLiteral("DELETE FROM Reader WHERE DoorID IN (SELECT DoorID FROM Door WHERE CtrlID = ? AND Ordinal = 2)"),
         {wing});
    Exec(QStringLiteral("UPDATE Alarm SET NameIn2 = ?, NameOut1 = ? WHERE CtrlID = ?"),
         {QStringLiteral("Smoke"), QStringLiteral("Siren"), hall});

    ASSERT_TRUE(pane->AddController(Device(hall, QStringLiteral("Hall"), 1, 0, 2, 0, 1)));
    ASSERT_TRUE(pane->AddController(Device(wing, QStringLiteral("Wing"), 4, 4, 0)));
    CGridCtrl& grid = pane->Grid();
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.RowName(1), QStringLiteral("Hall"));
    EXPECT_EQ(grid.ColumnCount(), 6);
    EXPECT_EQ(grid.ColumnTitle(2), QStringLiteral("Alarm Inputs"));
    EXPECT_EQ(grid.RowHeight(1), 43 + 8);

    struct Cells {
        int row, column, count;
    };
    // Columns 1 to 5 hold doors, inputs, extended inputs, relays and extended relays. Device takes
    // the relays before the extended inputs, so Hall's arguments 1, 0, 2, 0, 1 appear here as 1,
    // 0, 0, 2, 1.
    const Cells cells[] = {
        {1, 1, 1}, {1, 2, 0}, {1, 3, 0}, {1, 4, 2}, {1, 5, 1},  // no inputs: an empty cell
        {2, 1, 4}, {2, 2, 4}, {2, 3, 0}, {2, 4, 0}, {2, 5, 0},
    };
    for (const Cells& c : cells) {
        ASSERT_NE(grid.Cell(c.row, c.column), nullptr) << c.row << "," << c.column;
        EXPECT_EQ(grid.Cell(c.row, c.column)->Count(), c.count) << c.row << "," << c.column;
    }

    // The Hall door with both readers; Wing's third door without readers has ordinals -1.
    auto* door = dynamic_cast<CElemDoor*>(pane->FindElement(hall, 0, kElemDoor));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->ChildCount(), 5);
    // The reader is found by its own ordinal although it sits inside the door's group, so the
    // lookup reaches nested elements as well as those that fill a slot.
    EXPECT_EQ(pane->FindElement(hall, 1, kElemReader), door->Child(1));
    EXPECT_EQ(door->Child(0)->Name(), QStringLiteral("Sign in"));
    auto* bare = dynamic_cast<CElemDoor*>(pane->FindElement(wing, 2, kElemDoor));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ChildCount(), 4);
    EXPECT_EQ(bare->Child(0)->Type(), kElemReader);
    // A door without readers still has a reader element as its first child; the ordinal -1 marks
    // that no stored reader stands behind it.
    EXPECT_EQ(bare->Child(0)->Ordinal(), -1);
    EXPECT_EQ(bare->Name(), QStringLiteral("3")) << "a door without readers keeps its name";
    // The name joins the controller's name and the stored one with a dash. NameOut1 belongs to
    // ordinal 0, as the columns count from 1 and the ordinals from 0.
    EXPECT_EQ(pane->FindElement(hall, 0, kElemRelay)->Name(), QStringLiteral("Hall-Siren"));
    EXPECT_EQ(pane->FindElement(wing, 1, kElemAlarmInput)->Name().left(5), QStringLiteral("Wing-"));
    EXPECT_NE(pane->FindElement(hall, 0, kElemExtRelay), nullptr);
    EXPECT_EQ(pane->FindElement(hall, 0, kElemAlarmInput), nullptr);

    pane->RemoveAllControllers();
    EXPECT_EQ(grid.RowCount(), 0);
    // The lookup must forget the elements together with the rows, or it would hand out pointers to
    // elements that are gone.
    EXPECT_EQ(pane->FindElement(hall, 0, kElemDoor), nullptr);
}

TEST_F(DockCtrlIconTest, CellsScrolledOutOfTheGridAreNeitherHitNorRepainted)
{
    // A row with doors is 43 + 8 = 51 high, so twelve rows need 612 pixels. The pane is 420 high,
    // which leaves row 12 out of view at first and pushes row 1 out once the bar is at its
    // maximum.
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i) {
        ids.push_back(AddStored(TcpController(QStringLiteral("C%1").arg(i + 1), 5100 + i, 1, kTypeQN630, 4)));
        ASSERT_TRUE(pane->AddController(Device(ids.back(), QStringLiteral("C%1").arg(i + 1), 4, 2, 2)));
    }
    CGridCtrl& grid = pane->Grid();
    // Lets the pending show and layout events run, since the marks depend on the final size of the
    // viewport.
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid.Cell(1, 1)->VisibleMark());
    ASSERT_FALSE(grid.Cell(12, 1)->VisibleMark());

    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    EXPECT_FALSE(grid.Cell(1, 1)->VisibleMark()) << "marks follow the scroll";
    EXPECT_TRUE(grid.Cell(12, 1)->VisibleMark());
    QPoint point;
    EXPECT_FALSE(grid.Cell(1, 1)->GetCltPoint(0, point));
    // State 5 blinks. One tick moves the picture on to 1 even though the row is hidden, so the
    // door is in step with the others when it is scrolled back.
    pane->FindElement(ids[0], 0, kElemDoor)->SetState(5, true);
    tick->Fire();
    EXPECT_EQ(pane->FindElement(ids[0], 0, kElemDoor)->Picture(), 1) << "it blinks unseen";

    // The grid's empty area and the fixed parts hold no cell.
    int row = -1;
    int column = -1;
    const QRect area = grid.viewport()->rect();
    EXPECT_EQ(grid.GetCellFromScreenPt(grid.viewport()->mapToGlobal(QPoint(area.right() - 2, area.bottom() - 2)), &row,
                                       &column),
              nullptr);
    // The names are in the header widget beside the viewport, so a screen point there must not be
    // taken for a cell of the first column.
    EXPECT_EQ(grid.GetCellFromScreenPt(grid.verticalHeader()->mapToGlobal(QPoint(5, 5)), &row, &column), nullptr);
    // Each controller here has two inputs, so slot 1 of column 2 is the second input of the last
    // row. The row and column come back in the numbering that Cell() takes.
    EXPECT_EQ(grid.GetCellFromScreenPt(ScreenPointOf(12, 2, 1), &row, &column), grid.Cell(12, 2));
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 2);
}

TEST_F(DockCtrlIconTest, DoorMenuOpensOnDoorsOnlyAndOffersWhatTheOperatorMayRun)
{
    const int id = AddStored(TcpController(QStringLiteral("Hall"), 5005, 1, kTypeQN630, 4));
    ASSERT_TRUE(pane->AddController(Device(id, QStringLiteral("Hall"), 4, 2, 2)));
    // Both rights are granted before the click on the input cell, so the missing menu can only be
    // due to the kind of cell and not to the rights.
    g_user.SetRight(DoorCommands::kRightKeep, 1);
    g_user.SetRight(DoorCommands::kRightOpen, 1);

    CMenuModel onInput;
    EXPECT_FALSE(pane->PrepareDoorMenu(ScreenPointOf(1, 2, 0), onInput)) << "an input cell shows no menu";
    EXPECT_FALSE(pane->CommandTarget().IsSet());

    struct Case {
        bool keep, open;
        std::vector<unsigned> items;
    };
    // Separators carry the id 0. One appears only between the two groups, so an operator with a
    // single right gets a menu without it.
    const unsigned separator = 0;
    const Case cases[] = {
        {true, true, {DoorCommands::kKeepOpen, DoorCommands::kKeepClosed, DoorCommands::kEndKeep, separator, DoorCommands::kOpen}},
        {false, true, {DoorCommands::kOpen}},
        {true, false, {DoorCommands::kKeepOpen, DoorCommands::kKeepClosed, DoorCommands::kEndKeep}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        g_user.SetRight(DoorCommands::kRightKeep, c.keep);
        g_user.SetRight(DoorCommands::kRightOpen, c.open);
        CMenuModel menu;
        // The result tells whether there is anything to show: with neither right the menu is empty
        // and the call answers false.
        EXPECT_EQ(pane->PrepareDoorMenu(ScreenPointOf(1, 1, 2), menu), !c.items.empty());
        std::vector<unsigned> items;
        for (const CMenuItem& item : menu.Items())
            items.push_back(item.id);
        EXPECT_EQ(items, c.items) << c.keep << c.open;
        // The target is set in each case, also when the menu stays empty. Slot 2 is the third
        // door, whose ordinal is 2.
        EXPECT_EQ(pane->CommandTarget().ctrlId, id);
        EXPECT_EQ(pane->CommandTarget().ordinal, 2);
    }
    // The last case took both rights away. With only this one given back, the keep items are
    // missing and the open command is item 0.
    g_user.SetRight(DoorCommands::kRightOpen, 1);
    CMenuModel menu;
    ASSERT_TRUE(pane->PrepareDoorMenu(ScreenPointOf(1, 1, 2), menu));
    EXPECT_EQ(menu.Item(0).text, QStringLiteral("Open"));
}

// Adds a simulated controller that can receive commands. As a member it exists before SetUp and
// outlives the pane, which TearDown destroys.
class DockCtrlIconCommands : public DockCtrlIconTest {
protected:
    SimulatedController device{Link::Tcp, true};
};

TEST_F(DockCtrlIconCommands, DoorCommandsReachTheControllerOnlyWithTheirRight)
{
    const int id = AddStored(device.record);
    ASSERT_TRUE(pane->AddController(Device(id, device.record.CtrlName, 4, 0, 0)));
    CMenuModel menu;
    // Called for its side effect: it makes door 1 the target that RunDoorCommand uses below. The
    // operator has no rights yet, so the menu itself stays empty and its result is not looked at.
    pane->PrepareDoorMenu(ScreenPointOf(1, 1, 1), menu);
    ASSERT_EQ(pane->CommandTarget().ordinal, 1);

    struct Case {
        unsigned command;
        int right;  // -1: none granted
        int result;
    };
    // Each right covers its own kind of command: holding the keep right does not allow an opening,
    // nor the open right a keep. Three of the five cases are refused, which leaves one opening and
    // one keep.
    const Case cases[] = {
        {DoorCommands::kOpen, -1, DoorCommands::kRefused},
        {DoorCommands::kOpen, DoorCommands::kRightKeep, DoorCommands::kRefused},
        {DoorCommands::kKeepOpen, DoorCommands::kRightOpen, DoorCommands::kRefused},
        {DoorCommands::kOpen, DoorCommands::kRightOpen, 0},
        {DoorCommands::kKeepOpen, DoorCommands::kRightKeep, 0},
    };
    for (const Case& c : cases) {
        // Cleared in every round, so that a case holds its own right alone and none left from the
        // case before.
        g_user.m_strRight = QString(CUser::kRightDigits, u'0');
        if (c.right >= 0)
            g_user.SetRight(c.right, 1);
        // A result of 0 means that the command was accepted, not that the door has moved; the
        // controller's state may be read only when no command is pending any more.
        EXPECT_EQ(pane->RunDoorCommand(c.command), c.result) << c.command << " " << c.right;
    }
    // The commands run beside the window, one after the other.
    ASSERT_TRUE(commtest::WaitUntil([this] { return pane->DoorCommandsRunning().Pending() == 0; }));
    const auto state = device.State();
    EXPECT_EQ(state.doors[1].openCount, 1);
    EXPECT_EQ(state.doors[1].kept, ctrlsim::SimDoor::Open);
    // Counting the requests shows that the refused commands sent nothing, which the state of the
    // door alone could not tell.
    EXPECT_EQ(device.Requests(0xBF).size(), 1u) << "one open reached the controller";
    EXPECT_EQ(device.Requests(0xC0).size(), 1u) << "one keep reached the controller";
}

TEST_F(DockCtrlIconTest, PictureShowsOfflineIdleOpenAndBlinkingPoints)
{
    // The checks below compare the grabbed picture with pieces of the skin, so they mean nothing
    // unless it is loaded.
    SkinPicture skin;
    ASSERT_TRUE(skin.Loaded());
    const int offline = AddStored(TcpController(QStringLiteral("Store room"), 5005, 1, kTypeQB610, 1));
    const int online = AddStored(TcpController(QStringLiteral("Main hall"), 5006, 1, kTypeQN630, 4));
    ASSERT_TRUE(pane->AddController(Device(offline, QStringLiteral("Store room"), 1, 2, 2)));
    ASSERT_TRUE(pane->AddController(Device(online, QStringLiteral("Main hall"), 4, 4, 4)));
    struct Point {
        int ordinal, type, state;
    };
    // Only the second controller gets states. The first keeps the picture its elements start with,
    // which is the offline one.
    const Point states[] = {
        {0, kElemDoor, 1}, {1, kElemDoor, 1}, {2, kElemDoor, 1}, {3, kElemDoor, 1},
        {0, kElemAlarmInput, 1}, {1, kElemAlarmInput, 2}, {2, kElemAlarmInput, 1}, {3, kElemAlarmInput, 1},
        {0, kElemRelay, 1}, {1, kElemRelay, 1}, {2, kElemRelay, 2}, {3, kElemRelay, 1},
    };
    for (const Point& p : states) {
        CMapElement2* e = pane->FindElement(online, p.ordinal, p.type);
        ASSERT_NE(e, nullptr);
        e->SetState(p.state, true);
        // A door is a group whose children have states of their own, so they are set along with
        // it.
        if (auto* group = dynamic_cast<CElemGroup*>(e))
            for (int i = 0; i < group->ChildCount(); ++i)
                group->Child(i)->SetState(p.state, true);
    }
    pane->FindElement(online, 1, kElemDoor)->SetState(2, true);  // open
    pane->FindElement(online, 2, kElemDoor)->SetState(5, true);  // alarm: mid-blink
    // Two ticks are needed: after one, a door in state 5 shows picture 1, as the scrolling test
    // has it, and after the second it shows picture 5, which is checked below.
    tick->Fire(2);
    // The repaints asked for by the new states and the ticks must be done before the picture is
    // taken.
    QCoreApplication::processEvents();

    const QImage shot = SaveAndGrabPicture(*pane, "door_icon_grid.png");
    ASSERT_FALSE(shot.isNull());
    auto shows = [&](int row, int column, int slot) {
        CGridCellIcon* cell = pane->Grid().Cell(row, column);
        QPoint origin;
        if (!cell->GetCltPoint(slot, origin))
            return false;
        CMapElement2* e = cell->Element(slot);
        // The bounds are in viewport coordinates while the shot covers the whole pane with its
        // headers, so the point is mapped up to the pane. A door's own picture starts 12 to the
        // right of its box, other elements' at the left edge.
        const QPoint at = pane->Grid().viewport()->mapTo(pane.get(), e->GetBounds(origin).topLeft());
        const QRect ownPicture(at + QPoint(e->Type() == kElemDoor ? 12 : 0, 0), e->PictureSource().size());
        return ShowsSkinPiece(shot, ownPicture.topLeft(), e->PictureSource());
    };
    EXPECT_EQ(pane->Grid().Cell(1, 1)->Element(0)->Picture(), 0) << "offline";
    EXPECT_TRUE(shows(1, 1, 0));
    EXPECT_TRUE(shows(2, 1, 0));
    EXPECT_EQ(pane->FindElement(online, 1, kElemDoor)->Picture(), 2);
    EXPECT_TRUE(shows(2, 1, 1));
    EXPECT_EQ(pane->FindElement(online, 2, kElemDoor)->Picture(), 5);
    EXPECT_TRUE(shows(2, 1, 2));
    // Slot 1 of the input column and slot 2 of the relay column are the two points that were put
    // in state 2.
    EXPECT_TRUE(shows(2, 2, 1));
    EXPECT_TRUE(shows(2, 4, 2));
    // The names of the controllers stand in the fixed column.
    const QRect nameArea(pane->Grid().verticalHeader()->mapTo(pane.get(), QPoint(0, 0)), QSize(140, 100));
    // Counts dark pixels only: it proves that something is written in the column, whatever font
    // draws it, but not what it says.
    EXPECT_GT(DarkPixels(shot, nameArea), 20);
}

namespace {

// A command that went out without an answer may have been carried out: its line says that this is
// not known, for a door and for the doors of a controller alike; any other failure says it failed.
TEST_F(DockCtrlIconTest, ACommandWithoutAnAnswerSaysItsOutcomeIsNotKnown)
{
    for (unsigned command : {DoorCommands::kOpen, DoorCommands::kKeepOpen, DoorCommands::kKeepClosed,
                             DoorCommands::kEndKeep, DoorCommands::kOpenAll, DoorCommands::kKeepAllOpen,
                             DoorCommands::kKeepAllClosed, DoorCommands::kEndAllKeep}) {
        const QString unknown = DoorCommands::FailureLine(command, QStringLiteral("Hall-2"), PELLOGEN_ERR_OUTCOME_UNKNOWN);
        EXPECT_TRUE(unknown.contains(QStringLiteral("Hall-2")) && unknown.contains(QStringLiteral("is not known")))
            << command << " " << unknown.toStdString();
        // The two wordings exclude each other: "could not" would tell the operator that nothing
        // happened, which nobody knows without an answer.
        EXPECT_FALSE(unknown.contains(QStringLiteral("could not"))) << command;
        // Any code other than the unknown outcome stands for a plain failure, and its line must
        // also carry the error text of that code.
        const QString failed = DoorCommands::FailureLine(command, QStringLiteral("Hall-2"), -106);
        EXPECT_TRUE(failed.contains(QStringLiteral("could not")) && failed.contains(HarbixGetErrorMessage(-106)))
            << command << " " << failed.toStdString();
    }
}

} // namespace
