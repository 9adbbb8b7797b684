// The attendance report sites with their forms and result panes over a fixture database: the
// filter rows and their defaults, the date rule and the date checks, a daily-result query paged,
// exported to a workbook and read back, printed to PDF after the operator moved a column, and a
// query of every report. Renders build/test-output/attendance-daily-report.png.
#include "attendance/engine/GlobalRegular.h"
#include "attendance/ui/AtPanes.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/SystemAttendance.h"
#include "attendance/ui/report/ReportColumns.h"
#include "attendance/ui/report/ReportForms.h"
#include "attendance/ui/report/RowFormatter.h"

#include "access/shell/tests/SiteTestSupport.h"

#include "core/TextFormat.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"
#include "shell/printing/ListPrintJob.h"
#include "shell/printing/PrintList.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/support/XlsxTestReader.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include <QPdfWriter>
#include <QSet>
#include <QTemporaryDir>

using namespace sitetest;
using namespace at_report;

namespace {

constexpr int kDutySite = 36;

class ReportSiteTest : public WorkspaceTest<CSystemAttendance> {
protected:
    void SetUp() override
    {
        WorkspaceTest<CSystemAttendance>::SetUp();
        GlobalRegularCache::Instance().Reset();
        InstallAtPaneMaker();
        SetAtToday([] { return QDate(2026, 4, 14); });
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        Run("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (1, 'Works'), (2, 'Office')");
        Run("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID) VALUES (1, 'Ann', 'E1', 1), "
            "(2, 'Bob', 'E2', 2)");
        Run("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (4711, 0, 1)");
        // Every day of March for both; Ann leaves at 06:10 the next morning.
        for (int day = 1; day <= 31; ++day)
            for (int employee = 1; employee <= 2; ++employee)
                Run("INSERT INTO AttResult (EmployeeID, CauseDate, RegularType, OnDuty, OffDuty, FactOnDuty, "
                    "FactOffDuty, FactTimes, OTType, OTTimes, OTRate) VALUES (?, ?, 1, 2304, 4608, 2304, ?, 480, 1, 60, 15)",
                    {employee, DbDateText(QDateTime(QDate(2026, 3, day), QTime())), employee == 1 ? 0x1E0A : 0x1203});
    }
    void TearDown() override
    {
        db.Close();
        SetAtToday({});
        WorkspaceTest<CSystemAttendance>::TearDown();
        GlobalRegularCache::Instance().Reset();
    }
    void Run(const char* sql, const QVariantList& params = {})
    {
        ASSERT_GE(db.Excute(QLatin1String(sql), params), 0) << sql;
    }
    CAtDockReportForm* Open(int site)
    {
        subsystem.ChangeSite(site);
        QApplication::processEvents();
        return AccessSite() ? dynamic_cast<CAtDockReportForm*>(AccessSite()->Pane(2)) : nullptr;
    }
    CDockQueryResult* Result() const { return dynamic_cast<CDockQueryResult*>(AccessSite()->Pane(1)); }
    static bool Finish(CAtDockReportForm* form)
    {
        return commtest::WaitUntil([form] { return !form->IsRunning(); });
    }
    QStringList Row(int row) const
    {
        QStringList cells;
        CQueryResultList* list = Result()->GetList();
        for (int c = 0; c < list->GetColumnCount(); ++c)
            cells << list->GetItemText(row, c);
        return cells;
    }

    CDataBase db;
};

} // namespace

TEST_F(ReportSiteTest, TheDailyReportPagesExportsAndPrints)
{
    CAtDockReportForm* form = Open(kDutySite);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(Result(), nullptr);
    // The rows: the previous month, every department, every result type.
    CProperty* department = form->FilterRow(CAtDockReportForm::kDepartment);
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->GetOptionCount(), 3);
    EXPECT_EQ(department->GetOption(2), "Office");
    EXPECT_EQ(form->FilterRow(CAtDockReportForm::kStart)->GetValue().ToDate().date(), QDate(2026, 3, 1));
    EXPECT_EQ(form->FilterRow(CAtDockReportForm::kEnd)->GetValue().ToDate().date(), QDate(2026, 3, 31));
    EXPECT_EQ(form->FilterRow(CAtDockReportForm::kType)->GetOptionCount(), 8);
    ASSERT_EQ(Result()->GetQueryInfo()->columnCount, 21);
    EXPECT_EQ(Result()->GetQueryInfo()->columns[11].title, LangText(1, kDutyTexts, 19));

    Result()->m_pageSize = 25;
    form->OnCmdMsg(CAcDockQueryPane::kCmdQuery);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Result()->GetInfo(), Fmt(LangText(1, 10, 10), 1, 3));
    ASSERT_EQ(Result()->GetList()->GetItemCount(), 25);
    // Office (Bob) comes before Works (Ann).
    EXPECT_EQ(Row(0).mid(0, 6), (QStringList{"1", "Office", "E2", "Bob", "", "2026-03-01"}));
    // The last page: Ann's last days, her card, her next-morning punch.
    Result()->OnCommand(CDockQueryResult::kCmdLastPage);
    ASSERT_TRUE(Finish(form));
    EXPECT_EQ(Result()->GetInfo(), Fmt(LangText(1, 10, 10), 3, 3));
    ASSERT_EQ(Result()->GetList()->GetItemCount(), 12);
    const QStringList last = Row(11);
    EXPECT_EQ(last.mid(0, 6), (QStringList{"62", "Works", "E1", "Ann", "4711", "2026-03-31"}));
    EXPECT_EQ(last[8], "09:00");
    EXPECT_EQ(last[9], "18:00");
    EXPECT_EQ(last[11], "T06:10");
    EXPECT_EQ(last.mid(18), (QStringList{LangText(1, kDutyTexts, 61), "60", "1.5"}));

    const QImage shot = Render(QStringLiteral("attendance-daily-report.png"));
    // The list's rows are drawn: more than a few colours in the result pane's area.
    const QRect area(Result()->mapTo(frame.get(), QPoint(0, 0)), Result()->size());
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 3)
        for (int x = area.left(); x < area.right(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);

    // Exported and read back: the titles without dots, then the rows of the page.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("daily.xlsx"));
    {
        testsupport::FileAnswer file(path);
        commtest::BoxAnswer done(0);
        Result()->OnCommand(CDockQueryResult::kCmdExport);
        // The workbook got the name typed: the box says its text alone.
        EXPECT_EQ(done.Text(), LangText(1, 14, 2));
    }
    const XlsxTest::Workbook book = XlsxTest::Read(path);
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(book.cells.size(), 13u);
    EXPECT_EQ(book.cells[0][3], LangText(1, kDutyTexts, 12).remove(u'.'));
    EXPECT_EQ(book.cells[12][11], "T06:10");

    // The operator moves the date column to the front: the printout follows the moved order.
    Result()->GetList()->Header()->moveSection(5, 0);
    QueryResultPrintList printed(*Result());
    ASSERT_FALSE(printed.Columns().isEmpty());
    EXPECT_EQ(printed.Columns().first().title, LangText(1, kDutyTexts, 14));
    EXPECT_EQ(DutyColumns().Info()->columns[5].order, 0) << "the table keeps the order for the next site";
    EXPECT_EQ(printed.Title(), LangText(1, kDutyTexts, 1));
    EXPECT_EQ(printed.RowCount(), 12);
    // Printed into a folder of this run's own (the executable may run twice at once), then kept to look at.
    QTemporaryDir own;
    const QString pdfPath = own.filePath(QStringLiteral("attendance-daily-report.pdf"));
    {
        QPdfWriter pdf(pdfPath);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        ListPrintJob job(printed, PrintSettings(), QDateTime(QDate(2026, 4, 14), QTime(9, 0)));
        EXPECT_GE(job.PrintAll(pdf), 1);
    }
    QFile pdfFile(pdfPath);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    QFile::remove(TestOutputDir() + QStringLiteral("/attendance-daily-report.pdf"));
    QFile::copy(pdfPath, TestOutputDir() + QStringLiteral("/attendance-daily-report.pdf"));
    Result()->GetList()->Header()->moveSection(0, 5);
    Result()->SaveColumnInfo();
}

TEST_F(ReportSiteTest, TheDateRuleKeepsTheRangeAndTheChecksRefuseAReversedOne)
{
    CAtDockReportForm* form = Open(kDutySite);
    ASSERT_NE(form, nullptr);
    auto* start = static_cast<CPropDateTime*>(form->FilterRow(CAtDockReportForm::kStart));
    auto* end = static_cast<CPropDateTime*>(form->FilterRow(CAtDockReportForm::kEnd));
    start->SetDate(QDateTime(QDate(2026, 4, 5), QTime()));
    form->OnPropertyModified(CDockPropPane::kPropListId, start);
    EXPECT_EQ(end->GetDate().date(), QDate(2026, 4, 5)) << "the end follows a later start";
    end->SetDate(QDateTime(QDate(2026, 2, 20), QTime()));
    form->OnPropertyModified(CDockPropPane::kPropListId, end);
    EXPECT_EQ(start->GetDate().date(), QDate(2026, 2, 20)) << "the start follows an earlier end";

    // Reports with a date check refuse a start after the end for their command, with their text.
    struct Case {
        int site;
        unsigned command;
        unsigned section;
    };
    const Case cases[] = {{40, CAcDockQueryPane::kCmdQuery, kOtNoteTitleTexts},
                          {41, CAcDockQueryPane::kCmdQuery, kSignTitleTexts},
                          {37, CAcDockQueryPane::kCmdFuzzy, kWorkTexts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        form = Open(c.site);
        ASSERT_NE(form, nullptr);
        static_cast<CPropDateTime*>(form->FilterRow(CAtDockReportForm::kStart))
            ->SetDate(QDateTime(QDate(2026, 3, 20), QTime()));
        static_cast<CPropDateTime*>(form->FilterRow(CAtDockReportForm::kEnd))
            ->SetDate(QDateTime(QDate(2026, 3, 10), QTime()));
        {
            commtest::BoxAnswer refused(0);
            EXPECT_EQ(form->OnCmdMsg(c.command), 1);
            EXPECT_EQ(refused.Text(), LangText(1, c.section, 101));
        }
        EXPECT_FALSE(form->IsRunning());
    }
}

// Each report as it first opens in the program's window on a 1280 x 800 screen: the form's
// rows show their names and values whole at the default font, also each option of its type
// rows once chosen. Renders report-form-<site>.png.
TEST_F(ReportSiteTest, EveryFormShowsItsRowsWhole)
{
    frame->resize(1280, 760);
    for (int site : {36, 37, 39, 40, 41}) {
        CAtDockReportForm* form = Open(site);
        ASSERT_NE(form, nullptr) << site;
        SaveWidgetPicture(*form, QStringLiteral("report-form-%1.png").arg(site).toUtf8().constData());
        int rows = 0;
        for (uint32_t id : {CAtDockReportForm::kName, CAtDockReportForm::kCard, CAtDockReportForm::kDepartment,
                            CAtDockReportForm::kStart, CAtDockReportForm::kEnd, CAtDockReportForm::kType,
                            CAtDockReportForm::kSecondType}) {
            const CProperty* row = form->FilterRow(id);
            if (!row)
                continue;
            ++rows;
            EXPECT_FALSE(row->IsNameTruncated()) << site << ": " << row->GetName().toStdString();
            EXPECT_FALSE(row->IsValueTruncated()) << site << ": " << row->GetName().toStdString() << " = "
                                                  << row->FormatProperty().toStdString();
        }
        EXPECT_GE(rows, 5) << site;
        // Every option of the type rows, chosen with the keys as the operator steps through them.
        for (uint32_t id : {CAtDockReportForm::kType, CAtDockReportForm::kSecondType}) {
            CProperty* row = form->FilterRow(id);
            for (int option = 1; row && option < row->GetOptionCount(); ++option) {
                QLineEdit* line = ClickRowValue(form->PropList(), row);
                ASSERT_NE(line, nullptr) << site << ": " << row->GetName().toStdString();
                QTest::keyClick(line, Qt::Key_Down);
                QTest::keyClick(line, Qt::Key_Return);
                form->grab();
                EXPECT_EQ(row->GetCurOptionItemData(), uint32_t(option)) << site;
                EXPECT_FALSE(row->IsValueTruncated()) << site << ": " << row->GetName().toStdString() << " = "
                                                      << row->FormatProperty().toStdString();
            }
        }
    }
}

TEST_F(ReportSiteTest, EveryReportQueriesWithoutAMessage)
{
    Run("INSERT INTO AttLeave (EmployeeID, LeaveType, LDateStart, LDateEnd) VALUES (1, 0, ?, ?)",
        {DbDateText(QDate(2026, 3, 2)), DbDateText(QDate(2026, 3, 4))});
    Run("INSERT INTO AttOvertime (EmployeeID, ODateStart, ODateEnd, OMinutes) VALUES (2, ?, ?, 60)",
        {DbDateText(QDateTime(QDate(2026, 3, 2), QTime(18, 0))), DbDateText(QDateTime(QDate(2026, 3, 2), QTime(19, 0)))});
    Run("INSERT INTO AttSignCard (EmployeeID, AriseTime, Ordinal) VALUES (1, ?, 1)",
        {DbDateText(QDateTime(QDate(2026, 3, 2), QTime(8, 0)))});
    struct Case {
        int site;
        int columns;
        int rows;
        int typeOptions;  // of the first type row, 0 for none
    };
    const Case cases[] = {{36, 21, 62, 8}, {37, 20, 2, 5}, {39, 11, 1, 3}, {40, 10, 1, 0}, {41, 8, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        CAtDockReportForm* form = Open(c.site);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(Result()->GetQueryInfo()->columnCount, c.columns);
        CProperty* type = form->FilterRow(CAtDockReportForm::kType);
        EXPECT_EQ(type ? type->GetOptionCount() : 0, c.typeOptions);
        commtest::BoxAnswer none(0);
        form->OnCmdMsg(CAcDockQueryPane::kCmdFuzzy);
        ASSERT_TRUE(Finish(form));
        EXPECT_EQ(none.Seen(), 0) << none.Text().toStdString();
        EXPECT_EQ(Result()->GetList()->GetItemCount(), c.rows);
        EXPECT_EQ(Result()->GetList()->GetColumnCount(), c.columns);
    }
    // With the extended mode the leave form offers the day-settings kind too.
    Run("UPDATE AttGlobalRegular SET Mode = 1");
    GlobalRegularCache::Instance().Reset();
    Open(36);
    CAtDockReportForm* leave = Open(39);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->FilterRow(CAtDockReportForm::kType)->GetOptionCount(), 4);
}
