// Steps 7-9 of the road: the attendance month counted, the daily-result report, and the restart
// that finds everything still there.
#include "tests/system/RoadFixture.h"
#include "tests/system/RoadMonth.h"

#include "tests/support/XlsxTestReader.h"
#include "shell/printing/ListPrintJob.h"
#include "shell/printing/PrintList.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/ExMessageBox.h"
#include "ui/dialogs/DlgLogin.h"
#include "ui/propgrid/PropKinds.h"

#include <QPageSize>
#include <QPushButton>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

namespace road {

namespace {

// Sets a date row of a grid as its date picker does and tells the grid's owner.
void SetDateRow(CPropList& grid, int rowId, const QDate& date)
{
    auto* row = dynamic_cast<CPropDateTime*>(grid.FindItemByData(uint32_t(rowId)));
    ASSERT_NE(row, nullptr) << rowId;
    row->SetDate(QDateTime(date, QTime()));
    row->SetModifiedFlag();
    if (auto* owner = dynamic_cast<IPropListOwner*>(grid.parentWidget()))
        owner->OnPropertyModified(grid.GetDlgCtrlID(), row);
}

} // namespace

// 7: the attendance of the month is counted from the count pane.
void Road::AttendanceCount()
{
    StepClock clock("7 attendance month");
    // The day rule editors are not in the program yet: the one rule the plan uses is stored as
    // they would store it (one session, 09:00-18:00).
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttDayRegular")), 0);
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO AttDayRegular (RegularID, RegularName, ShiftCount, OnDuty1, OffDuty1) "
                                           "VALUES (1, ?, 1, ?, ?)"),
                            {kDayRuleName, 9 * 256, 18 * 256}),
                  0);
        db.Close();
    }
    op->Switch(kAttendance);
    ASSERT_EQ(run->App().ActiveSubSystem()->GetSystemID(), kAttendance);

    // The plan: every employee on the day rule, every day of the month so far.
    ASSERT_NE(op->Open(kShiftSite), nullptr);
    CDockPane* employees = op->PaneNamed("CAtDockTeamRegularPane");
    CDockPane* patterns = op->PaneNamed("CAtDockTeamRegularPaneDay");
    CDockPane* calendarPage = op->PaneNamed("CAtDockTeamRegularPropCal");
    ASSERT_TRUE(employees && patterns && calendarPage);
    const auto pick = [this](CDockPane* pane, const std::function<void(CMultiTree&)>& choose) {
        auto* tree = pane->findChild<CMultiTree*>();
        ASSERT_NE(tree, nullptr);
        choose(*tree);
        dynamic_cast<IMultiTreeOwner*>(pane)->OnTreeNotify(tree, CMultiTree::kSelChanged);
        ASSERT_TRUE(op->WaitIdle());
        QApplication::processEvents();
    };
    pick(employees, [](CMultiTree& tree) { tree.SelectAll(true); });
    pick(patterns, [](CMultiTree& tree) {
        for (QTreeWidgetItem* item : tree.VisibleItems())
            if (item->text(0) == kDayRuleName)
                tree.SelectOneItem(item);
    });
    auto* calendar = calendarPage->findChild<CExCalendar*>();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(WaitUntil([calendar] { return calendar->isEnabled(); }));
    for (int day = 1; day <= QDate::currentDate().day(); ++day) {
        QRect cell;
        ASSERT_TRUE(calendar->GetItemRect(day, cell)) << day;
        QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(calendar->GetItemText(day), kDayRuleName) << day;
    }
    auto* saving = dynamic_cast<CCommandTarget*>(calendarPage);
    ASSERT_TRUE(Operator::Command(saving, kCmdSaveCalendar));
    // Saved when the site is on again and neither Save nor Stop is offered.
    ASSERT_TRUE(WaitUntil([saving, calendar] {
        if (!calendar->isEnabled())
            return false;  // the site is off while the page's worker runs
        for (unsigned command : {kCmdSaveCalendar, kCmdStopCalendar}) {
            CCmdUI ui(command);
            saving->OnUpdateCmdMsg(ui);
            if (ui.Enabled())
                return false;
        }
        return true;
    }));
    ASSERT_TRUE(op->WaitIdle());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AttShift")), kTypedHolders + kImportedHolders)
        << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-shift-plan.png"))), 8);
    KeepLayout(kShiftSite);

    ASSERT_NE(op->Open(kCountSite), nullptr);
    CDockPane* pane = op->PaneNamed("CAtDockCountPane");
    ASSERT_NE(pane, nullptr) << run->App().ActiveSubSystem()->CurrentSite() << ' ' << op->Site()->metaObject()->className()
                             << answers.unexpected.join(u'\n').toStdString();
    auto* grid = pane->findChild<CPropList*>();
    ASSERT_NE(grid, nullptr);
    SetDateRow(*grid, kCountStartRow, MonthStart());
    SetDateRow(*grid, kCountEndRow, QDate::currentDate());
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    ASSERT_TRUE(op->ListCommand(kCmdCountAll)) << op->ReportLines().join(u'\n').toStdString();
    results = Count(QStringLiteral("SELECT COUNT(*) FROM AttResult"));
    EXPECT_EQ(results, (kTypedHolders + kImportedHolders) * QDate::currentDate().day())
        << op->ReportLines().join(u'\n').toStdString();
    for (const DayResult& expected : kResults) {
        SCOPED_TRACE(QStringLiteral("holder %1 day %2").arg(expected.holder).arg(expected.day).toStdString());
        const auto rows = Rows(QStringLiteral("SELECT r.FactOnDuty, r.FactOffDuty, r.LateTimes, r.LeaveEarTimes FROM AttResult r "
                                              "JOIN Employee e ON e.EmployeeID = r.EmployeeID WHERE e.EmployeeName = ? "
                                              "AND date(r.CauseDate) = ?"),
                               {HolderName(expected.holder), MonthStart().addDays(expected.day - 1).toString(Qt::ISODate)}, 4);
        ASSERT_EQ(rows.size(), 1);
        // 16-bit values in the column: "no punch" comes back as -1.
        EXPECT_EQ(rows[0][0].toInt() & 0xFFFF, expected.on);
        EXPECT_EQ(rows[0][1].toInt() & 0xFFFF, expected.off);
        EXPECT_EQ(rows[0][2].toInt(), expected.late);
        EXPECT_EQ(rows[0][3].toInt(), expected.early);
    }
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("7-count.png"))), 8);
    KeepLayout(kCountSite);
}

// 8: the daily results of the month, paged, exported to a workbook and printed.
void Road::DailyReport()
{
    StepClock clock("8 daily-result report");
    ASSERT_NE(op->Open(kDutySite), nullptr);
    auto* result = op->PaneOf<CDockQueryResult>();
    ASSERT_NE(result, nullptr);
    CCommandTarget* form = nullptr;
    for (CDockPane* pane : op->Site()->Panes())
        if (auto* target = dynamic_cast<CCommandTarget*>(pane); target && pane != result && target->HasCmdHandler(kCmdQuery))
            form = target;
    ASSERT_NE(form, nullptr);
    auto* filter = dynamic_cast<QWidget*>(form)->findChild<CPropList*>();
    ASSERT_NE(filter, nullptr);
    SetDateRow(*filter, kReportStartRow, MonthStart());
    SetDateRow(*filter, kReportEndRow, QDate::currentDate());
    constexpr int kPageSize = 25;
    result->m_pageSize = kPageSize;
    const auto shownRows = [result] { return result->GetList()->GetItemCount(); };
    ASSERT_TRUE(Operator::Command(form, kCmdQuery));
    // The first page is in once the list offers the pages after it.
    ASSERT_TRUE(WaitUntil([&] { return result->IsCommandEnabled(CDockQueryResult::kCmdLastPage); })) << shownRows();
    EXPECT_EQ(shownRows(), kPageSize);
    // The last page: its rows, numbered on from the pages before.
    const int pages = (results + kPageSize - 1) / kPageSize;
    const int lastPage = results - (pages - 1) * kPageSize;
    result->OnCommand(CDockQueryResult::kCmdLastPage);
    const QString firstNumber = QString::number((pages - 1) * kPageSize + 1);
    EXPECT_TRUE(WaitUntil([&] {
        return result->IsCommandEnabled(CDockQueryResult::kCmdFirstPage) && shownRows() == lastPage
               && result->GetList()->GetItemText(0, 0) == firstNumber;
    })) << shownRows() << " rows, " << lastPage << " expected";
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("8-daily-report.png"))), 8);
    KeepLayout(kDutySite);

    // The page as a workbook, read back: the titles, then its rows.
    const QString workbook = copy.File(QStringLiteral("daily.xlsx"));
    answers.Expect("QFileDialog", [workbook](QWidget* modal) { return ChooseFile(modal, workbook); });
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    // The result is offered for export once its page has come in whole.
    ASSERT_TRUE(WaitUntil([result] { return result->IsCommandEnabled(CDockQueryResult::kCmdExport); }));
    result->OnCommand(CDockQueryResult::kCmdExport);
    ASSERT_TRUE(WaitUntil([this] { return answers.Pending().isEmpty(); }, 10000))
        << answers.Pending().join(u',').toStdString() << answers.unexpected.join(u'\n').toStdString();
    const XlsxTest::Workbook book = XlsxTest::Read(workbook);
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(int(book.cells.size()), 1 + shownRows());
    EXPECT_EQ(book.cells[1][3], result->GetList()->GetItemText(0, 3));

    // Printed as the program prints a list, to a PDF file.
    const QString pdfPath = TestOutputDir() + QStringLiteral("/road/8-daily-report.pdf");
    {
        QueryResultPrintList printed(*result);
        EXPECT_EQ(printed.RowCount(), shownRows());
        QPdfWriter pdf(pdfPath);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        ListPrintJob job(printed, PrintSettings(), QDateTime::currentDateTime());
        EXPECT_GE(job.PrintAll(pdf), 1);
    }
    QFile pdfFile(pdfPath);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfFile.read(5), QByteArray("%PDF-"));
    op->Switch(kAccess);
}

// 9: shut down and start again: everything is still there.
void Road::Restart()
{
    StepClock clock("9 restart");
    StopProgram();
    // A restart is a new process: this test program runs its restart case on the same folder.
    QFile handOver(copy.File(kHandOver));
    ASSERT_TRUE(handOver.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&handOver);
    out << controllerNames.join(u'\t') << '\n';
    for (const auto& [place, layout] : layouts)
        out << place.first << ' ' << place.second << ' ' << LayoutText(layout) << '\n';
    handOver.close();
    QProcess restarted;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFolderVariable, copy.Path());
    restarted.setProcessEnvironment(environment);
    restarted.setProcessChannelMode(QProcess::MergedChannels);
    restarted.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=RoadRestart.*")});
    ASSERT_TRUE(restarted.waitForFinished(kWaitMs * 2));
    const QByteArray output = restarted.readAll();
    EXPECT_EQ(restarted.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(restarted.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The restart of the road, run by the road in a process of its own on the road's folder: the
// program starts again with the new password, and everything is still there.
TEST(RoadRestart, DISABLED_EverythingIsStillThere)
{
    const QString folder = qEnvironmentVariable(qPrintable(kFolderVariable));
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the road";
    const QString previous = ProgramFolder();
    SetProgramFolder(folder);
    QFile handOver(QDir(folder).filePath(kHandOver));
    ASSERT_TRUE(handOver.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&handOver);
    const QStringList controllerNames = in.readLine().split(u'\t');
    {
        ModalAnswers answers;
        ProgramRun run(folder);
        answers.Expect("CDlgLogin", LogInWith(kPassword));
        ASSERT_EQ(run.App().InitInstance(), 1) << answers.unexpected.join(u'\n').toStdString();
        run.Frame()->showNormal();
        run.Frame()->resize(1280, 800);
        QApplication::processEvents();
        Operator op(run);
        EXPECT_EQ(run.App().ActiveSubSystem()->GetSystemID(), kAccess);
        ASSERT_NE(op.Open(kControllerSite), nullptr);
        for (const QString& name : controllerNames)
            EXPECT_TRUE(op.ItemTexts().contains(name)) << name.toStdString();
        EXPECT_FALSE(op.Site()->HelpWebPane()->IsDisplay()) << "the hidden help pane stays hidden";
        EXPECT_GT(ColourCount(op.Shot(QStringLiteral("9-restart.png"))), 8);
        while (!in.atEnd()) {
            const QStringList fields = in.readLine().split(u' ');
            if (fields.size() != 3)
                continue;
            op.Switch(fields[0].toInt());
            ASSERT_NE(op.Open(fields[1].toInt()), nullptr) << fields[1].toStdString();
            EXPECT_EQ(LayoutText(LayoutOf(op.Site(), run.Frame())), fields[2]) << "site " << fields[1].toStdString();
        }
        // The records of the road are all still there.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Card c JOIN Employee e ON e.EmployeeID = c.EmployeeID")),
                  kTypedHolders + kImportedHolders);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Controller")), 4);
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM AttResult")), 0);
        answers.Expect("CDlgDatabaseBackup", DeclineBackup);
        run.ShutDown();
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(u',').toStdString();
    }
    SetProgramFolder(previous);
}


} // namespace road
