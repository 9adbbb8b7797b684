// The frame's list and save walks in panes and pages of several sites, held while the Stop question
// is up: the operator starts the walk (Refresh, or Save after a change to every selected record),
// presses the pane's Stop while it runs, and the walk moves no further (rows in the pane, records in
// the database) until the answer; Cancel lets it run to its end, OK ends it there.
#include "access/config/door/GatePage.h"
#include "access/config/door/GateRules.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeePageRules.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/service/AcServer.h"
#include "controller/ControllerData.h"

#include "communication/tests/CommTestSupport.h"
#include "core/Language.h"
#include "ui/UiServices.h"

#include <QAbstractItemModel>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace frame_input;

constexpr int kOkButton = 0;
constexpr int kCancelButton = 2;
constexpr int kDepartmentSite = 14;
constexpr int kControllerSite = 8;
constexpr int kDoorSite = 10;
constexpr int kEmployeeSite = 15;
constexpr uint32_t kTypeQN630 = 0x10144;   // two doors
constexpr int kControllers = 150;
constexpr int kDepartments = 600;
constexpr int kEmployees = 300;   // more than a page (200)
constexpr int kPageSize = 200;

class FrameWalkHoldTest : public ::testing::Test {
public:
    void SetUp() override
    {
        SetUiProfile(&profile);
        ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO Department (DepartmentID, DepartmentName) "
                                  "SELECT i, 'D' || substr('0000' || i, -4) FROM n"),
                   {kDepartments});
        ExecSystem(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) "
                                  "SELECT i, 'E' || substr('0000' || i, -4), 'C' || i, 1 FROM n"),
                   {kEmployees});
        // Network controllers with their doors and readers, as the controller page stores them.
        CAcServer server;
        for (int i = 1; i <= kControllers; ++i) {
            CControllerData c;
            c.CtrlName = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
            c.CtrlType = kTypeQN630;
            c.DoorNum = 2;
            c.CommMode = 1;
            c.CommString = QStringLiteral("127.0.0.1");
            c.CommData1 = -1;
            c.CommData2 = 6000;
            c.CommAddress = i;
            ASSERT_EQ(server.CtrlAdd(c), 0);
        }
    }
    void TearDown() override
    {
        if (fixture.page)
            fixture.page->ClearModify();
        fixture.Close();
        SetUiProfile(nullptr);
    }

    static int Count(const QString& sql) { return SystemColumn(sql).value(0).toInt(); }
    int ListedRows() const { return fixture.pane->Root()->childCount(); }
    QString LastLine() const { return fixture.ReportLines().value(fixture.ReportLines().size() - 1).section(QStringLiteral("] : "), 1); }

    // Selects every record as the operator does (Select All in an item's menu), types `text` into
    // the page's row and clicks Save.
    void SaveIntoAll(CProperty* (*row)(PropertyPageBase&), const QString& text)
    {
        ASSERT_TRUE(ChooseFromItemMenu(fixture.pane->Tree(), fixture.pane->Root()->child(0), CListPaneShell::kCmdSelectAll));
        ASSERT_TRUE(fixture.Idle());
        CProperty* target = row(*fixture.page);
        ASSERT_NE(target, nullptr);
        TypeIntoRow(fixture.page->PropList(), target, text);
        QWidget* save = SaveButton(*fixture.page);
        ASSERT_TRUE(save != nullptr && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    RecordSiteFixture<RecordPaneBase, PropertyPageBase> fixture;
};

// One walk of a pane: how it is started (run 0 and 1), how far it has gone, when Stop is pressed,
// how far it goes when it runs to its end.
struct WalkCase {
    const char* name;
    int site;
    std::function<void(FrameWalkHoldTest&, int run)> start;
    std::function<int(FrameWalkHoldTest&, int run)> progress;
    int pressAt;   // progress at which Stop is pressed
    int whole;     // progress at the end
    int afterOk;   // what may still join after OK: the rows read before the question, not yet shown
};

} // namespace

// Each walk is held at its gate while the question is up; Cancel, then OK on a second run. The
// list's rows reach the pane in batches: Stop is pressed once the first batch is shown, while the
// next is read; the save's once a few records are written.
TEST_F(FrameWalkHoldTest, EachWalkWaitsWhileItsStopQuestionIsUpThenGoesOnOrStops)
{
    using T = FrameWalkHoldTest;
    const auto refresh = [](T& t, int) { ASSERT_TRUE(ClickButton(t.fixture.pane->Bar(), t.fixture.pane->RefreshCommand())); };
    const auto listed = [](T& t, int) { return t.ListedRows(); };
    const int batch = int(record_frame::RowSink<int>::kBatchSize);
    const WalkCase cases[] = {
        {"departments list", kDepartmentSite, refresh, listed, batch, kDepartments, batch},
        {"controllers list", kControllerSite, refresh, listed, batch, kControllers, batch},
        {"doors list", kDoorSite, refresh, listed, batch, 2 * kControllers, batch},
        {"employees list", kEmployeeSite, refresh, listed, batch, kPageSize, batch},
        {"doors save", kDoorSite,
         [](T& t, int run) {
             t.SaveIntoAll([](PropertyPageBase& p) { return static_cast<CAcDockGateProp&>(p).Row(gate::kLockDelay); },
                           QString::number(10 + run));
         },
         [](T&, int run) { return Count(QStringLiteral("SELECT COUNT(*) FROM Door WHERE LockDelay = %1").arg(10 + run)); },
         3, 2 * kControllers, 0},
        {"employees save", kEmployeeSite,
         [](T& t, int run) {
             t.SaveIntoAll([](PropertyPageBase& p) { return static_cast<CAcDockEmployeeProp&>(p).Row(employee_page::Prop::Remark); },
                           QStringLiteral("run %1").arg(run));
         },
         [](T&, int run) { return Count(QStringLiteral("SELECT COUNT(*) FROM Employee WHERE Remark = 'run %1'").arg(run)); },
         3, kPageSize, 0},
    };
    for (const WalkCase& c : cases) {
        for (const int button : {kCancelButton, kOkButton}) {
            SCOPED_TRACE(std::string(c.name) + (button == kOkButton ? ", OK" : ", Cancel"));
            fixture.Open(c.site);
            fixture.ShowInHelpHost();
            const int run = button == kOkButton ? 1 : 0;
            const auto progress = [&] { return c.progress(*this, run); };
            commtest::HeldStop<int> seen;
            bool started = false;
            commtest::StopWhen stop([&] { return started && progress() >= c.pressAt; }, [&] {
                seen = commtest::AnswerStopWhenHeld<int>(fixture.pane->Worker(), button, progress, [&] {
                    EXPECT_TRUE(ClickButton(fixture.pane->Bar(), fixture.pane->StopCommand()));
                });
            });
            stop.Watch(fixture.pane->Tree().model(), &QAbstractItemModel::rowsInserted);
            stop.Watch(fixture.site->ReportPane()->TextControl()->document(), &QTextDocument::contentsChanged);
            started = true;
            c.start(*this, run);
            ASSERT_TRUE(fixture.Idle());
            ASSERT_TRUE(stop.Pressed()) << "the walk ended before Stop";
            commtest::ExpectHeldUnderTheQuestion(seen, "the walk's records");
            EXPECT_GE(seen.atGate, c.pressAt);
            EXPECT_LT(seen.atGate, c.whole);
            if (button == kCancelButton) {
                EXPECT_EQ(progress(), c.whole) << "Cancel lets the walk run to its end";
                EXPECT_NE(LastLine(), LangText(1, 2, 50));
            } else {
                EXPECT_GE(progress(), seen.atGate);
                EXPECT_LE(progress(), seen.atGate + c.afterOk) << "went on after OK";
                EXPECT_LT(progress(), c.whole) << "went on after OK";
                EXPECT_EQ(LastLine(), LangText(1, 2, 50));
            }
            fixture.page->ClearModify();
            fixture.Close();
        }
    }
}
