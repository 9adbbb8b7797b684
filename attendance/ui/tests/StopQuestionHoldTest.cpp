// Every worker of the attendance workspace that runs many items in one go is held while its Stop
// question is up: started and stopped through the panes' own buttons, the question answered in its
// message box. While it is up nothing the worker does moves (rows in the database, report lines)
// and the database takes another writer; Cancel lets the worker finish, OK stops it there.

// The profile first: its rectangle type shares a name with a helper of the property grid.
#include "core/PropertiesManager.h"

#include "attendance/ui/AtDockCountPane.h"
#include "attendance/ui/records/RecordForms.h"
#include "attendance/ui/records/RecordPage.h"
#include "attendance/ui/records/RecordTreePanes.h"
#include "attendance/ui/tests/AtSiteTestSupport.h"

#include "access/personnel/frame/PageSizeSetting.h"
#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/db/DbDate.h"
#include "ui/panes/DockReportPane.h"

#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

using namespace sitetest;

namespace {

const QDate kToday(2026, 3, 14);   // the count's range is February
constexpr int kStaff = 1000;
constexpr int kCountRows = kStaff * 28 * 2;   // two segments a day
constexpr int kOkButton = 0;
constexpr int kCancelButton = 2;
constexpr int kLeaveSite = 18;
constexpr int kCountSite = 21;

class StopQuestionHoldTest : public AtSiteTest {
protected:
    StopQuestionHoldTest() : AtSiteTest(kToday) {}
    void SetUp() override
    {
        AtSiteTest::SetUp();
        ASSERT_TRUE(m_profileDir.isValid());
        g_property.Initialize(m_profileDir.filePath(QStringLiteral("profile.xml")));
        record_frame::PageSizeSetting{QStringLiteral("AtLeaveEdit"), CAtEmployeeTreePane::kPageSizeCap}.write(200);
        Run(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works')"));
        Run(QStringLiteral("INSERT INTO Controller (CtrlID, CtrlName, AtReader) VALUES (1, 'Gate', 153)"));
        Run(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName) VALUES (1, 'Day')"));
        AddStaff();
        // Ann has many leave records; the one listed in March is updated.
        Run(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
                           "INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                           "SELECT k, 1, 0, datetime('1990-01-01', '+' || (k * 2) || ' days'), "
                           "datetime('1990-01-01', '+' || (k * 2) || ' days'), 'old' FROM n"));
        Run(QStringLiteral("INSERT INTO AttLeave (LeaveID, EmployeeID, LeaveType, LDateStart, LDateEnd, Memo) "
                           "VALUES (9001, 1, 0, '2026-03-10 00:00:00', '2026-03-10 00:00:00', 'old')"));
    }
    void TearDown() override
    {
        g_property.Uninitialize();
        AtSiteTest::TearDown();
    }

    // Employees 1..kStaff of department 1, Ann the first, planned on rule 1 on every day of February
    // with four punches a day.
    void AddStaff()
    {
        Run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < ?) "
                           "INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) "
                           "SELECT id, CASE id WHEN 1 THEN 'Ann' ELSE 'Employee ' || id END, 'E' || id, 1 FROM n"),
            {kStaff});
        QStringList columns, ones;
        for (int d = 1; d <= 31; ++d) {
            columns << QStringLiteral("D%1").arg(d);
            ones << QStringLiteral("1");
        }
        Run(QStringLiteral("INSERT INTO AttShift (EmployeeID, SessionDate, %1) SELECT EmployeeID, ?, %2 FROM Employee")
                .arg(columns.join(u','), ones.join(u',')),
            {DbDateText(QDateTime(QDate(2026, 2, 1), QTime()))});
        const QTime times[] = {QTime(8, 55), QTime(12, 2), QTime(13, 57), QTime(18, 3)};
        for (int day = 1; day <= 28; ++day)
            for (int p = 0; p < 4; ++p)
                Run(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, CtrlID, AriseTime, Ordinal) "
                                   "SELECT 0, EmployeeID, 1, ?, ? FROM Employee"),
                    {DbDateText(QDateTime(QDate(2026, 2, day), times[p])), p});
    }

    CAtDockCountPane* OpenCount()
    {
        subsystem.ChangeSite(kCountSite);
        count = AccessSite() ? dynamic_cast<CAtDockCountPane*>(AccessSite()->Pane(1)) : nullptr;
        if (count && !commtest::WaitUntil([this] { return !count->WorkerRunning(); }, commtest::kWaitMs))
            return nullptr;
        return count;
    }
    CAtRecordPageBase* OpenLeave()
    {
        subsystem.ChangeSite(kLeaveSite);
        CAcSite* site = AccessSite();
        if (!site)
            return nullptr;
        auto* tree = dynamic_cast<CAtEmployeeTreePane*>(site->Pane(1));
        leave = dynamic_cast<CAtRecordPageBase*>(site->Pane(2));
        const auto idle = [&] { return !tree->WorkerRunning() && !leave->WorkerRunning(); };
        if (!tree || !leave || !commtest::WaitUntil(idle, commtest::kWaitMs))
            return nullptr;
        MarkEmployees(*tree, {"Ann"});
        if (!commtest::WaitUntil(idle, commtest::kWaitMs) || leave->List().GetItemCount() != 1)
            return nullptr;
        return leave;
    }
    // The operator's Count Result All: the tree's menu, then OK to the confirmation.
    void CountAll()
    {
        commtest::BoxAnswer confirm(kOkButton);
        ASSERT_TRUE(frame_input::ChooseFromItemMenu(count->Tree(), count->Root(), CAtDockCountPane::kCmdCountAll));
        ASSERT_EQ(confirm.Seen(), 1);
    }
    // The operator's Update Leave of the listed row, its memo changed in the dialog.
    void UpdateLeave(const QString& memo)
    {
        auto* page = static_cast<CAtDockLeaveProp*>(leave);
        page->SetEditor([memo](QWidget*, const CLeave1& r, bool, int) -> std::optional<CLeave1> {
            CLeave1 written = r;
            written.Memo = memo;
            return written;
        });
        leave->List().SetItemSelected(0);
        leave->OnCmdMsg(32793);
    }
    // The updated leave's memo as stored.
    QString Memo()
    {
        const bool read = db.Query(QStringLiteral("SELECT Memo FROM AttLeave WHERE LeaveID = 9001")) >= 0 && db.HasData();
        return read ? db.GetField(0).toString() : QString();
    }
    // Whether another connection can take the write lock now (a lock held makes it wait in vain).
    static bool AnotherWriterGetsIn()
    {
        CDataBase other;
        if (other.Open(QStringLiteral("Property2.mdb"), 1, 0) != 0)
            return false;
        const bool in = other.TransBegin() == 0;
        if (in)
            other.TransRollback();
        return in;
    }
    // The text of the newest report line (without its time stamp).
    QString LastLine() const
    {
        const std::vector<QString> lines = ReportTexts();
        return lines.empty() ? QString() : lines.back();
    }

    QTemporaryDir m_profileDir;
    CAtDockCountPane* count = nullptr;
    CAtRecordPageBase* leave = nullptr;
};

QString CountText(unsigned id)
{
    return LangText(1, count_pane::kTexts, id);
}

QString LeaveText(unsigned id)
{
    return LangText(1, at_records::kLeaveSection, id);
}

// Each worker answered Cancel, then OK. The count's Stop is pressed once it reports 10 %: it is
// between its employees then, with rows stored; the leave update's before its record.
TEST_F(StopQuestionHoldTest, EachWorkerIsHeldWhileItsQuestionIsUpThenGoesOnOrStops)
{
    struct Case {
        const char* name;
        std::function<bool()> open;
        std::function<void(int run)> start;
        QString pressStopAt;   // the report line after which Stop is pressed; empty: at once
        std::function<CPaneBarBase&()> bar;
        unsigned stop;
        std::function<WorkerSlot&()> slot;
        std::function<QString()> moved;   // what the worker changes in the database
        std::function<void(const QString& atGate)> finished, stopped;
    };
    const Case cases[] = {
        {"Count Result All", [&] { return OpenCount() != nullptr; }, [&](int) { CountAll(); },
         Fmt(CountText(count_pane::kProgress), 10), [&]() -> CPaneBarBase& { return count->Bar(); },
         CAtDockCountPane::kCmdStop, [&]() -> WorkerSlot& { return count->Slot(); },
         [&] { return QString::number(Count(QStringLiteral("SELECT count(*) FROM AttResult"))); },
         [&](const QString&) {
             EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), kCountRows);
             EXPECT_EQ(LastLine(), CountText(count_pane::kSucceeded));
         },
         [&](const QString& atGate) {
             EXPECT_GT(atGate.toInt(), 0) << "rows stored before the question are committed";
             EXPECT_LT(atGate.toInt(), kCountRows);
             EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM AttResult")), atGate.toInt()) << "rows stored after OK";
             const std::vector<QString> lines = ReportTexts();
             ASSERT_GE(lines.size(), 2u);
             EXPECT_EQ(lines.end()[-2], HarbixGetErrorMessage(-53, 0));
         }},
        {"leave Update", [&] { return OpenLeave() != nullptr; },
         [&](int run) { UpdateLeave(QStringLiteral("changed %1").arg(run)); }, QString(),
         [&]() -> CPaneBarBase& { return static_cast<CAtDockLeaveProp*>(leave)->PageBar(); },
         CAtRecordPageBase::kCmdStop, [&]() -> WorkerSlot& { return leave->Slot(); },
         [&] { return Memo(); },
         [&](const QString&) {
             EXPECT_EQ(Memo(), QStringLiteral("changed 0"));
             EXPECT_EQ(LastLine(), LeaveText(70));
             EXPECT_EQ(leave->List().GetItemText(0, 8), QStringLiteral("changed 0"));
         },
         [&](const QString&) {
             EXPECT_EQ(Memo(), QStringLiteral("changed 0")) << "the second update was stopped";
             EXPECT_EQ(LastLine(), LangText(1, 2, 50));
         }},
    };
    for (const Case& c : cases) {
        for (const int button : {kCancelButton, kOkButton}) {
            SCOPED_TRACE(std::string(c.name) + (button == kOkButton ? ", OK" : ", Cancel"));
            ASSERT_TRUE(c.open());
            const int run = button == kOkButton ? 1 : 0;
            const auto state = [&] { return c.moved() + QStringLiteral(" / %1 lines").arg(ReportTexts().size()); };
            commtest::HeldStop<QString> seen;
            bool writerIn = false;
            bool pressed = false;
            const auto pressStop = [&] {
                pressed = true;
                seen = commtest::AnswerStopWhenHeld<QString>(
                    c.slot().worker(), button, state,
                    [&] { EXPECT_TRUE(frame_input::ClickButton(c.bar(), c.stop)); }, commtest::kHeldLooks,
                    [&] { writerIn = AnotherWriterGetsIn(); });
            };
            // The line is shown while the worker waits for it; the look posted then comes before
            // the worker's next line, so that Stop is pressed while the worker is still at work.
            // (The watch and its looks end with `watch`.)
            QObject watch;
            if (!c.pressStopAt.isEmpty())
                QObject::connect(AccessSite()->ReportPane()->TextControl()->document(), &QTextDocument::contentsChanged,
                                 &watch, [&] {
                                     QTimer::singleShot(0, &watch, [&] {
                                         if (!pressed && LastLine() == c.pressStopAt)
                                             pressStop();
                                     });
                                 });
            c.start(run);
            ASSERT_TRUE(c.slot().busy());
            if (c.pressStopAt.isEmpty())
                pressStop();
            ASSERT_TRUE(commtest::WaitUntil([&] { return !c.slot().busy(); }, commtest::kWaitMs));
            ASSERT_TRUE(pressed);
            EXPECT_EQ(seen.text, LangText(1, 2, 51));
            EXPECT_TRUE(seen.held) << "the worker ran on under the question";
            EXPECT_FALSE(seen.ended) << "the worker ended under the question";
            EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "moved while the question was up";
            EXPECT_TRUE(writerIn) << "the worker kept the database locked while the question was up";
            const QString atGate = seen.atGate.section(QStringLiteral(" / "), 0, 0);
            if (button == kCancelButton)
                c.finished(atGate);
            else
                c.stopped(atGate);
        }
    }
}

} // namespace
