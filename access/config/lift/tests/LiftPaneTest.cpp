// The lift site's pane as the operator uses it, over a fresh database: the lift controllers it
// loads once, Copy and Paste of lift rights, and the page size it shares with the employee pane.
#include "access/config/alarm/tests/ConfigSiteTest.h"

#include "access/config/alarm/tests/StoredController.h"
#include "access/config/lift/LiftPane.h"
#include "access/personnel/employee/EmployeeSite.h"
#include "access/config/tests/StopQuestionRow.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"

#include "core/Language.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/propgrid/Property.h"
#include "tests/support/ModalAnswer.h"


namespace {

using record_frame::kGreen;

constexpr int kLiftPaneSite = 21;
constexpr int kEmployeeSite = 15;
constexpr uint32_t kLiftPaneType = 0x10216;

// Runs the pane without CAcDockLiftProp. Tests store their controllers and employees before Open,
// because the first worker reads the lift controllers and later runs do not read them again.
class LiftPaneTest : public ConfigSiteTestOf<CAcDockLiftPane, NoPage> {
protected:
    void Open() { ConfigSiteTestOf::Open(kLiftPaneSite); }
    // Stores an employee and returns the ID that EmployeeAdd put into the record. A failed add is
    // reported, but the test goes on.
    int Employee(const QString& name)
    {
        CEmployeeData e;
        e.EmployeeName = name;
        e.CardNumber = -1;
        EXPECT_EQ(server.EmployeeAdd(e), 0) << name.toStdString();
        return e.EmployeeID;
    }
    int LiftController(const QString& name)
    {
        return StoreController(name, kLiftPaneType).CtrlID;
    }
    // Returns nothing because the ASSERT macros need a void function. A failed one leaves only
    // Exec, not the test that called it.
    static void Exec(const QString& sql, const QVariantList& params = {})
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(sql, params), 0) << sql.toStdString();
    }
    // "ctrl:lvl1:lvl2:lvl3" of an employee's Lift rows, and his ModifyFlag.
    static QStringList Floors(int employeeId)
    {
        // The words come out as signed numbers, so a third word of 0xFFFFFFE0 reads as -32. The
        // order by CtrlID keeps the comparison independent of the order of writing.
        return SystemColumn(QStringLiteral("SELECT CtrlID || ':' || LiftLvl1 || ':' || LiftLvl2 || ':' || LiftLvl3 "
                                           "FROM Lift WHERE EmployeeID = ? ORDER BY CtrlID"),
                            {employeeId});
    }
    static QString Mark(int employeeId)
    {
        return SystemColumn(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {employeeId}).value(0);
    }
    // Gives the texts of the whole report, earlier runs included, so the tests count a line or cut
    // the list at a start line.
    QStringList ReportTexts() const
    {
        QStringList texts;
        for (const ReportedLine& line : ReportedLines(*fixture.site))
            texts << line.text;
        return texts;
    }
    bool Enabled(unsigned command) { return CommandEnabled(*pane, command); }

    CAcServer server;
};

TEST_F(LiftPaneTest, TheFirstLoadListsTheLiftControllersOnceAndTheEmployees)
{
    const int east = LiftController(QStringLiteral("East Lift"));
    const int west = LiftController(QStringLiteral("West Lift"));
    // A controller of another type, which the lift list must leave out: three are stored and two
    // are expected.
    StoreController(QStringLiteral("Door"), 0x10122);
    Employee(QStringLiteral("Ada"));
    Employee(QStringLiteral("Bo"));
    Open();

    EXPECT_EQ(fixture.Names(), (QStringList{"Ada", "Bo"}));
    ASSERT_EQ(pane->LiftControllers().size(), 2u);
    EXPECT_EQ(pane->LiftControllers()[0].CtrlID, east);
    EXPECT_EQ(pane->LiftControllers()[1].CtrlName, QStringLiteral("West Lift"));
    EXPECT_EQ(pane->Preparation() & CAcDockLiftPane::kControllersLoaded, CAcDockLiftPane::kControllersLoaded);
    const QStringList lines = ReportTexts();
    EXPECT_EQ(lines.count(LangText(1, 0xD000002B, 23)), 1);

    // Controllers added later are not loaded again by a Refresh.
    LiftController(QStringLiteral("North Lift"));
    // The refresh passes through Prepare again, where the kControllersLoaded flag skips the read.
    // The vector thus stays at two although three lift controllers are now stored, and the start
    // text 22 is still reported just once.
    pane->Refresh();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pane->LiftControllers().size(), 2u);
    EXPECT_EQ(ReportTexts().count(LangText(1, 0xD000002B, 22)), 1);
    (void)west;
}

// The paged tool bar, left to right: Filter, Refresh, a separator, Stop, a separator, the four
// page steps, a separator, the 55-pixel page box as the eleventh control (which Go reads), Go, a
// separator, Page size.
TEST_F(LiftPaneTest, TheToolBarHoldsItsControlsInOrderWithTheirSeparators)
{
    Open();
    auto& bar = dynamic_cast<CExPaneToolBar&>(pane->Bar());
    constexpr unsigned kSeparator = 0;
    const std::vector<unsigned> expected = {23, 11, kSeparator, 14, kSeparator, 15, 16, 17, 18, kSeparator, 19, 20,
                                            kSeparator, 21};
    std::vector<unsigned> found;
    // A position without a control is taken as a separator and recorded as 0, so the comparison
    // covers the separators' places too.
    for (int i = 0; i < bar.CtrlCount(); ++i)
        found.push_back(bar.GetCtrl(i) ? ControlId(bar.GetCtrl(i)) : kSeparator);
    EXPECT_EQ(found, expected);
    // Positions count from 0 and include separators: seven controls and three separators come
    // before the page box, which puts it at 10.
    ASSERT_TRUE(bar.GetCtrl(10));
    EXPECT_EQ(bar.GetCtrl(10)->width(), 55);
}

TEST_F(LiftPaneTest, PasteCopiesTheSourcesFloorsAndTheSourceKeepsHis)
{
    const int lift = LiftController(QStringLiteral("Lift"));
    const int ada = Employee(QStringLiteral("Ada"));
    const int bo = Employee(QStringLiteral("Bo"));
    const int cy = Employee(QStringLiteral("Cy"));
    // 5 has bits 0 and 2 set, which allows floors 1 and 3; 0 denies floors 33 to 64, and -32 has
    // its low five bits clear, which denies floors 65 to 69. No other employee has a row, so an
    // equal row found later must come from the paste.
    Exec(QStringLiteral("INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) VALUES (?, ?, 5, 0, -32)"),
         {ada, lift});
    // Clears the marks after the employees were added, so a 1 read below can only come from the
    // paste.
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 0"));
    Open();

    EXPECT_FALSE(Enabled(CAcDockLiftPane::kCmdPaste)) << "no copy source";
    fixture.Select({"Ada", "Bo"});
    EXPECT_FALSE(Enabled(CAcDockLiftPane::kCmdCopy)) << "two selected";
    fixture.Select({"Ada"});
    ASSERT_TRUE(Enabled(CAcDockLiftPane::kCmdCopy));
    pane->OnCmdMsg(CAcDockLiftPane::kCmdCopy);
    EXPECT_EQ(pane->CopySource(), ada);

    // The source is selected along with the targets to show that the walk passes over him: his
    // floors stay and his mark remains 0.
    fixture.Select({"Ada", "Bo", "Cy"});
    ASSERT_TRUE(Enabled(CAcDockLiftPane::kCmdPaste));
    pane->OnCmdMsg(CAcDockLiftPane::kCmdPaste);
    ASSERT_TRUE(Idle());
    const QString expected = QStringLiteral("%1:5:0:-32").arg(lift);
    EXPECT_EQ(Floors(bo), QStringList{expected});
    EXPECT_EQ(Floors(cy), QStringList{expected});
    EXPECT_EQ(Floors(ada), QStringList{expected});
    EXPECT_EQ(Mark(bo), QStringLiteral("1"));
    EXPECT_EQ(Mark(ada), QStringLiteral("0"));

    // Last to first; the source gets the green line 16 and is not copied onto himself.
    const auto text = [](unsigned id, const char* name) {
        return LangText(1, 0xD000002B, id).replace(QStringLiteral("%s"), QString::fromLatin1(name));
    };
    QStringList lines = ReportTexts();
    // Cuts at the last start line of a paste, which drops the lines the first load wrote.
    lines = lines.mid(lines.lastIndexOf(LangText(1, 0xD000002B, 17)));
    EXPECT_EQ(lines, (QStringList{LangText(1, 0xD000002B, 17), text(21, "Cy"), text(21, "Bo"), text(16, "Ada"),
                                  LangText(1, 0xD000002B, 18)}));
    EXPECT_EQ(pane->CopySource(), ada) << "the source stays for another paste";
}

// Paste, chosen in the menu of the selected employees, gives them the source's floors one by one.
// While its Stop question is up no further employee is written: Cancel lets the paste reach every
// one, OK ends it before its next.
TEST_F(LiftPaneTest, PasteWritesNoFurtherEmployeeWhileItsStopQuestionIsUp)
{
    const int lift = LiftController(QStringLiteral("Lift"));
    constexpr int kEmployees = 8;
    std::vector<int> ids;
    // E0 becomes the source, and the other seven start without lift rows.
    for (int i = 0; i < kEmployees; ++i)
        ids.push_back(Employee(QStringLiteral("E%1").arg(i)));
    Exec(QStringLiteral("INSERT INTO Lift (EmployeeID, CtrlID, LiftLvl1, LiftLvl2, LiftLvl3) VALUES (?, ?, 5, 0, -32)"),
         {ids[0], lift});
    Open();
    QTreeWidgetItem* source = fixture.Item(QStringLiteral("E0"));
    frame_input::ClickItemLabel(pane->Tree(), source);
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), source, CAcDockLiftPane::kCmdCopy));
    ASSERT_EQ(pane->CopySource(), ids[0]);
    // Select All takes in the source as well, so a complete paste marks seven of the eight
    // employees.
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(pane->Tree(), source, CListPaneShell::kCmdSelectAll));
    // Counts the employees written so far by their mark, which LiftCopy sets and which can be read
    // while the worker runs.
    const auto pasted = [] {
        return SystemColumn(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE ModifyFlag = 1")).value(0);
    };
    // Cancel comes first, then OK, on the same selection and copy source, as a paste clears
    // neither.
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        // The Cancel round leaves seven marks at 1; without the reset the OK round would start
        // from a full count and prove nothing.
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 0"));
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, button, [&] { return frame_input::ChooseFromItemMenu(pane->Tree(), source, CAcDockLiftPane::kCmdPaste); },
            [&] { return QStringLiteral("%1 written, %2 lines").arg(pasted()).arg(ReportTexts().size()); }));
        const std::vector<ReportedLine> lines = ReportedLinesFrom(*fixture.site, LangText(1, 0xD000002B, 17));
        ASSERT_FALSE(lines.empty());
        if (button == 2) {
            EXPECT_EQ(pasted(), QString::number(kEmployees - 1)) << "every one but the source";
            EXPECT_EQ(lines.back().text, LangText(1, 0xD000002B, 18));
        } else {
            EXPECT_LT(pasted().toInt(), kEmployees - 1);
            // A stopped paste ends with the common stop text 50 of section 2, in red, and not with
            // the paste's own failure text 19.
            EXPECT_EQ(lines.back(), (ReportedLine{LangText(1, 2, 50), record_frame::kRed}));
        }
    }
}

// Refresh lists the employees again (the lift controllers were listed once, in one read): while
// its Stop question is up no further employee comes into the tree; Cancel lets the list end whole,
// OK ends it.
TEST_F(LiftPaneTest, ARefreshListsNoFurtherEmployeeWhileItsStopQuestionIsUp)
{
    LiftController(QStringLiteral("Lift"));
    constexpr int kEmployees = 150;
    // Pads the number to three digits, E000 to E149, so that the names also sort in the order of
    // adding.
    for (int i = 0; i < kEmployees; ++i)
        Employee(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')));
    Open();
    // All 150 must fit on the page shown, or the counts below would measure the page size and not
    // the stop.
    ASSERT_EQ(fixture.Names().size(), kEmployees);
    // OK comes last because it leaves the tree short, while the list that Cancel lets finish is
    // whole again for the next round.
    for (const int button : {2, 0}) {
        SCOPED_TRACE(button == 0 ? "OK" : "Cancel");
        // Stop lines of earlier runs may still be in the report, so each round compares with the
        // count taken before it.
        const int stops = int(ReportTexts().count(LangText(1, 2, 50)));
        ASSERT_NO_FATAL_FAILURE(config_test::ExpectHeldByItsStopQuestion(
            *pane, button, [&] { return commtest::ClickButton(pane->Bar(), RecordPaneBase::kCmdPagedRefresh); },
            [&] { return QString::number(fixture.Names().size()); }));
        if (button == 2) {
            EXPECT_EQ(fixture.Names().size(), kEmployees);
            EXPECT_EQ(ReportTexts().count(LangText(1, 2, 50)), stops);
        } else {
            // Fewer names than stored show that the list really ended early, and the stop text
            // must be the last line, with nothing reported after it.
            EXPECT_LT(fixture.Names().size(), kEmployees);
            EXPECT_GT(ReportTexts().count(LangText(1, 2, 50)), stops);
            EXPECT_EQ(ReportTexts().back(), LangText(1, 2, 50));
        }
    }
}

TEST_F(LiftPaneTest, APageSizeSetHereShowsInTheEmployeePane)
{
    Employee(QStringLiteral("Ada"));
    Open();
    EXPECT_EQ(pane->PageSize(), record_frame::kDefaultPageSize);
    // Set up before the command is sent, because the dialog is modal and OnCmdMsg would otherwise
    // wait for an operator.
    testsupport::ModalAnswer answer("the page size dialog", testsupport::IsWindowOf<CDlgPageNum>, [](QWidget* window) {
        auto* dialog = static_cast<CDlgPageNum*>(window);
        dialog->PropList().FindItemByData(2)->UpdateValue(QStringLiteral("50"));
        dialog->accept();
        return true;
    });
    pane->OnCmdMsg(RecordPaneBase::kCmdPageSize);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pane->PageSize(), 50);
    // The lift site closes before the employee pane opens, so the 50 read there comes from the
    // stored setting both panes name, AcEmployeeEdit, and not from a pane still open.
    fixture.Close();

    RecordSiteFixture<CAcDockEmployeePane, NoPage> employees;
    employees.Open(kEmployeeSite, false);
    EXPECT_EQ(employees.pane->PageSize(), 50);
    ASSERT_TRUE(employees.Idle());
}

} // namespace
