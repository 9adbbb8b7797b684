// The import walk on a fresh database: the row rules that meet the database, the workbook
// reader, the savepoints and batches, and the questions after refused rows.
#include "access/personnel/employee/EmployeeImport.h"
#include "access/personnel/employee/EmployeeTexts.h"
#include "access/personnel/employee/ImportRowParser.h"
#include "access/personnel/frame/StatusLine.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/ErrorMessage.h"
#include "core/TextFormat.h"
#include "core/XlsWriter.h"
#include "tests/support/XlsTestWriter.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XlsxTestWriter.h"
#include "tests/support/ZipTestWriter.h"

#include "ui/panes/WorkerSlot.h"
#include "tests/support/HangLimit.h"

#include <QTest>
#include <QDir>
#include <QFile>

#include <QDate>
#include <deque>
#include <functional>

namespace {

using namespace employee_import;
using employee_text::PaneText;
using employee_text::RowError;

// One line as the walk reported it. The colour matters to the tests because refusals and failures
// come in red.
struct ReportedLine {
    QString text;
    uint32_t colour;
};

// Takes the pane's place: it records what the walk reports and answers its questions from a
// prepared queue. Assigning a new RecordingReport clears lines, answers, questions and departments
// between the runs of one test.
class RecordingReport : public ImportReport {
public:
    void toTop() override {}
    void line(const QString& text, uint32_t colour) override { lines.push_back({text, colour}); }
    std::optional<Answer> ask(const QString& question) override
    {
        questions << question;
        // With no answer queued the walk is told to go on, so a test that is not about the
        // questions needs no setup. The question itself is recorded either way.
        if (answers.empty())
            return Answer::Yes;
        const std::optional<Answer> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void departmentAdded(int id, const QString& name) override { departments << qMakePair(id, name); }

    // Keeps the order of the walk, so the last entry is the latest red line. The closing line
    // after refused rows is not red and therefore does not show up here.
    QStringList redLines() const
    {
        QStringList red;
        for (const ReportedLine& l : lines)
            if (l.colour == record_frame::kRed)
                red << l.text;
        return red;
    }

    std::vector<ReportedLine> lines;
    std::deque<std::optional<Answer>> answers;   // nullopt: stopped at the question
    QStringList questions;
    QList<QPair<int, QString>> departments;
};

// Name, code, department, card, gender, birthday, group in columns A..G.
QVector<QVariant> Row(const QVariant& name, const QVariant& code = {}, const QVariant& department = {},
                      const QVariant& card = {}, const QVariant& gender = QStringLiteral("Male"),
                      const QVariant& birthday = QStringLiteral("1990-01-02"), const QVariant& group = {})
{
    // The defaults for gender and birthday are valid, so a row with just a name passes the parser.
    // An empty cell would be refused in either column, because the fixture maps both.
    return {name, code, department, card, gender, birthday, group};
}

// Builds the line the walk is expected to report for a refused row: the row text, then each reason
// behind four dashes. The value of a RowError is also the id of its text. With no reasons only the
// row part is left, to which a test can add a reason of another kind.
QString RefusedLine(int sheetRow, const QVector<RowError>& errors)
{
    QString text = Fmt(PaneText(employee_text::Import::RowLine), sheetRow);
    for (RowError e : errors)
        text += QStringLiteral("----") + PaneText(unsigned(e));
    return text;
}

// Maps the columns the way Row fills them and runs the import on rows in memory. Settings, stop
// flag and report belong to the fixture, so several imports in one test share them; the report
// keeps growing until the test replaces it.
class EmployeeImport : public access_test::ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        settings.workbook = QStringLiteral("staff.xls");
        // The first word is stored as gender 0, the second as 1.
        settings.genderWords = {QStringLiteral("Male"), QStringLiteral("Female")};
        CEmpImportParam& p = settings.param;
        p.SheetName = QStringLiteral("Staff");
        p.EName = 1;
        p.Code = 2;
        p.Department = 3;
        p.Card = 4;
        p.Sex = 5;
        p.Birthday = 6;
        p.Group = 7;
    }

    // Each import gets a new source holding just these rows, under the sheet name the settings ask
    // for by default. The stop flag goes in by reference, so a test can set it while the walk
    // runs.
    ImportOutcome Import(const SheetRows& rows)
    {
        MemorySheetSource sheet;
        sheet.addSheet(QStringLiteral("Staff"), rows);
        return RunEmployeeImport(settings, sheet, stop, report);
    }
    // This lookup and the next paste the column into the statement, so an expression such as
    // length(EmployeeName) works too, while the name is bound. A name that is not stored gives
    // -999 here.
    qint64 EmployeeInt(const QString& column, const QString& name)
    {
        return Int(QStringLiteral("SELECT %1 FROM Employee WHERE EmployeeName = ?").arg(column), {name});
    }
    QString EmployeeText(const QString& column, const QString& name)
    {
        return Text(QStringLiteral("SELECT %1 FROM Employee WHERE EmployeeName = ?").arg(column), {name});
    }

    ImportSettings settings;
    std::atomic<int> stop{0};
    RecordingReport report;
};

// Runs every case as an import of its own on one database. Employees of earlier cases stay in it,
// so each case that stores a row uses names of its own; a repeated name without a code would be
// refused as existing.
TEST_F(EmployeeImport, RowRules)
{
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (5, 'Sales')"));
    Exec(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (7, 'Night shift')"));
    // Only the last row is looked at closely. A row before it prepares the ground, as the first of
    // two equal employees or as the row with the other separator, and has to be stored: a refused
    // case expects exactly one refusal.
    struct Case {
        const char* label;
        std::function<void(CEmpImportParam&)> setup;
        SheetRows rows;
        QVector<RowError> lastRowErrors;   // empty: the last row is stored
        const char* column = nullptr;      // of the last row's employee
        const char* stored = nullptr;      // its text; none: the employee exists
    };
    const auto keep = [](CEmpImportParam&) {};
    const auto dayMonthYear = [](CEmpImportParam& p) { p.DateFormat = ImportDateFormat::DayMonthYear; };
    // Some cases by their numbers: 99 letters and one character of two UTF-16 units make 101, the
    // limit of 100 falls inside that character, and 99 remain. "' Smith" has nothing to trim at
    // its front, so removing the apostrophe leaves " Smith", six characters. Without a code column
    // the codes 7 and 8 are not read, so the second D4 counts as existing. A code of blanks equals
    // a missing one.
    const Case cases[] = {
        {"no leap year", dayMonthYear, {Row("A1", {}, {}, {}, "Male", "29/02/2023")}, {RowError::BadBirthday}},
        {"leap year", dayMonthYear, {Row("A2", {}, {}, {}, "Male", "29/02/2024")}, {}, "Birthday", "2024-02-29 00:00:00"},
        {"year 1752", keep, {Row("A3", {}, {}, {}, "Male", "1752-12-31")}, {RowError::BadBirthday}},
        {"year 10000", keep, {Row("A4", {}, {}, {}, "Male", "10000-01-01")}, {RowError::BadBirthday}},
        {"separator of the row before", dayMonthYear,
         {Row("A5", {}, {}, {}, "Male", "01/02/1990"), Row("A6", {}, {}, {}, "Male", "01.02.1990")},
         {RowError::BadBirthday}},
        {"no birthday column", [](CEmpImportParam& p) { p.Birthday = 0; }, {Row("A7", {}, {}, {}, "Male", "junk")}, {},
         "Birthday", "2000-01-01 00:00:00"},
        {"gender word", keep, {Row("G1", {}, {}, {}, "female")}, {}, "Gender", "1"},
        {"gender unknown word", keep, {Row("G2", {}, {}, {}, "Woman")}, {RowError::BadGender}},
        {"gender text, TRUE is 0", [](CEmpImportParam& p) { p.SexFormat = ImportSexFormat::TrueIsZero; },
         {Row("G3", {}, {}, {}, "false")}, {}, "Gender", "1"},
        {"gender boolean, TRUE is 1", [](CEmpImportParam& p) { p.SexFormat = ImportSexFormat::TrueIsOne; },
         {Row("G4", {}, {}, {}, true)}, {}, "Gender", "1"},
        {"gender number, TRUE is 1", [](CEmpImportParam& p) { p.SexFormat = ImportSexFormat::TrueIsOne; },
         {Row("G5", {}, {}, {}, qlonglong(1))}, {RowError::BadGender}},
        {"gender number, TRUE is 0", [](CEmpImportParam& p) { p.SexFormat = ImportSexFormat::TrueIsZero; },
         {Row("G6", {}, {}, {}, qlonglong(0))}, {RowError::BadGender}},
        {"largest decimal card", keep, {Row("C1", {}, {}, "1099511627775")}, {}, "EmployeeID"},
        {"decimal card too large", keep, {Row("C2", {}, {}, "1099511627776")}, {RowError::BadCard}},
        {"ten hex digits", [](CEmpImportParam& p) { p.CardFormat = ImportCardFormat::Hex; },
         {Row("C3", {}, {}, "fffffffffe")}, {}, "EmployeeID"},
        {"eleven hex digits", [](CEmpImportParam& p) { p.CardFormat = ImportCardFormat::Hex; },
         {Row("C4", {}, {}, "FFFFFFFFFFF")}, {RowError::BadCard}},
        {"same code and name", keep, {Row("D1", "7"), Row("D1", "7")}, {RowError::Exists}},
        {"same name, other code", keep, {Row("D2", "7"), Row("D2", "8")}, {}, "EmployeeID"},
        {"same name, both without code", keep, {Row("D3"), Row("D3", "  ")}, {RowError::Exists}},
        {"same name, no code column", [](CEmpImportParam& p) { p.Code = 0; }, {Row("D4", "7"), Row("D4", "8")},
         {RowError::Exists}},
        {"a name cut at a whole character", keep, {Row(QString(99, u'N') + QString::fromUtf8("\xF0\x9F\x98\x80"))}, {},
         "length(EmployeeName)", "99"},
        {"apostrophes", keep, {Row("O'Ne'il", "1'2")}, {}, "Code", "12"},
        {"an apostrophe-led name keeps its space", keep, {Row("' Smith")}, {}, "length(EmployeeName)", "6"},
        {"empty name", keep, {Row("  '' ")}, {RowError::EmptyName}},
        {"known department", keep, {Row("P1", {}, "SALES")}, {}, "DepartmentID", "5"},
        {"unknown department refused", keep, {Row("P2", {}, "Research")}, {RowError::UnknownDepartment}},
        {"no department", keep, {Row("P3", {}, "")}, {}, "DepartmentID", ""},
        {"reasons in order", keep, {Row("", {}, {}, "x", "Robot", "1990-13-01")},
         {RowError::BadBirthday, RowError::BadGender, RowError::EmptyName, RowError::BadCard}},
        {"fixed group", [](CEmpImportParam& p) { p.GroupType = ImportGroupType::Fixed; p.GroupID = 7; },
         {Row("R1")}, {}, "EmployeesID", "7"},
        {"no group", keep, {Row("R2", {}, {}, {}, "Male", "1990-01-02", "Night shift")}, {}, "EmployeesID", "0"},
        {"group by name", [](CEmpImportParam& p) { p.GroupType = ImportGroupType::FromColumn; p.GroupID = 1; },
         {Row("R3", {}, {}, {}, "Male", "1990-01-02", "night SHIFT")}, {}, "EmployeesID", "7"},
        {"unknown group", [](CEmpImportParam& p) { p.GroupType = ImportGroupType::FromColumn; p.GroupID = 1; },
         {Row("R4", {}, {}, {}, "Male", "1990-01-02", "Day shift")}, {}, "EmployeesID", "1"},
    };
    // Every case changes a copy of these settings, so a format or column set by one does not reach
    // the next.
    const CEmpImportParam base = settings.param;
    for (const Case& c : cases) {
        settings.param = base;
        c.setup(settings.param);
        report = RecordingReport();
        const ImportOutcome outcome = Import(c.rows);
        EXPECT_EQ(outcome.result, 0) << c.label;
        // Employees are stored under the cleaned name, so the lookup cleans the cell in the same
        // way, with the parser's name length of 100.
        const QString lastName = CleanCell(c.rows.back()[0], 100);
        if (!c.lastRowErrors.isEmpty()) {
            // Without a red line back() would have nothing to return, so the case is reported by
            // its label and the others still run.
            if (report.redLines().isEmpty()) {
                ADD_FAILURE() << c.label << ": the last row was not refused";
                continue;
            }
            // The refused row is the last one, so its sheet row equals the number of rows. The
            // full text is compared, which checks the reasons and their order as well.
            EXPECT_EQ(report.redLines().back(), RefusedLine(int(c.rows.size()), c.lastRowErrors)) << c.label;
            EXPECT_EQ(outcome.refused, 1) << c.label;
            continue;
        }
        EXPECT_EQ(outcome.refused, 0) << c.label;
        EXPECT_EQ(outcome.imported, int(c.rows.size())) << c.label;
        // Without an expected text it is enough that the employee is found, since a missing one
        // gives a negative number.
        if (c.stored)
            EXPECT_EQ(EmployeeText(QString::fromLatin1(c.column), lastName), QString::fromLatin1(c.stored)) << c.label;
        else
            EXPECT_GE(EmployeeInt(QString::fromLatin1(c.column), lastName), 0) << c.label;
    }
    // The cards of the rows above, as stored (CardLow holds the low 32 bits as a signed number).
    const auto cardOf = [this](const char* name) {
        // The mask turns the signed low part back into its 32 bits. For 1099511627775 the row
        // holds high 255 and low -1: 255 * 4294967296 + 4294967295 gives the number again.
        return Int(QStringLiteral("SELECT CardHigh * 4294967296 + (CardLow & 4294967295) FROM Card WHERE EmployeeID = ?"),
                   {EmployeeInt(QStringLiteral("EmployeeID"), QString::fromLatin1(name))});
    };
    EXPECT_EQ(cardOf("C1"), 0xFFFFFFFFFFll);
    EXPECT_EQ(cardOf("C3"), 0xFFFFFFFFFEll);
}

// Covers the byte-reversed card format together with departments that the import creates by
// itself, including one asked for by a row that is refused.
TEST_F(EmployeeImport, ReversedHexCardAndDepartmentsCreatedOnDemand)
{
    settings.param.CardFormat = ImportCardFormat::ReversedHex;
    settings.param.AddDepartment = 1;
    // A new department's id follows the highest (the lowest free one is not looked for while
    // the top of the range is free).
    Exec(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (7, 'Sales')"));
    // "ABC" is read as 0ABC with its first pair lowest, hence 0xBC0A below. "ZZ" is no hexadecimal
    // number, so the third row is refused, but only after its department was added.
    const ImportOutcome outcome =
        Import({Row("H1", {}, "Research", "ABC"), Row("H2", {}, "research"), Row("H3", {}, "Lab", "ZZ")});
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT CardLow FROM Card WHERE EmployeeID = ?"), {EmployeeInt("EmployeeID", "H1")}),
              0xBC0A);
    // One department for both spellings; the refused row's department stays.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Department")), 3);
    EXPECT_EQ(EmployeeInt("DepartmentID", "H1"), 8);
    EXPECT_EQ(EmployeeInt("DepartmentID", "H2"), 8);
    // The page is told of a department once, when it is created; the second spelling of Research
    // adds no entry.
    ASSERT_EQ(report.departments.size(), 2);
    EXPECT_EQ(report.departments[0], qMakePair(8, QStringLiteral("Research")));
    EXPECT_EQ(report.departments[1], qMakePair(9, QStringLiteral("Lab")));
}

// The two rows differ only in their card, so the difference between the flags 3 and 1 comes from
// the card alone.
TEST_F(EmployeeImport, CardHoldersAreMarkedForTheirCredentials)
{
    const ImportOutcome outcome = Import({Row("With card", {}, {}, "4711"), Row("Without card")});
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(EmployeeInt("ModifyFlag", "With card"), 3);
    EXPECT_EQ(EmployeeInt("ModifyFlag", "Without card"), 1);
}

// Employee 0 carries ModifyFlag 2 and still holds card 4711; employee 2 carries 0 and holds 4712.
// The first may be imported again under the same name and code and gives up the card, while the
// card of the second is taken and its row is refused.
TEST_F(EmployeeImport, PendingLeftEmployeeKeepsHisRowAndLosesHisCard)
{
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) VALUES (0, 'Gone', '9', 2)"));
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (4711, 0, 0)"));
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, ModifyFlag) VALUES (2, 'Here', '8', 0)"));
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (4712, 0, 2)"));
    const ImportOutcome outcome =
        Import({Row("Gone", "9", {}, "4711"), Row("New", {}, {}, "4712"), Row("Next")});
    // Two of the three rows are stored. The refused second row uses up no id, so the last row gets
    // the next free one.
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(report.redLines().value(0), RefusedLine(2, {RowError::CardTaken}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 0")), 2);
    EXPECT_EQ(Text(QStringLiteral("SELECT EmployeeName FROM Employee WHERE EmployeeID = 0")), "Gone");
    // Ids come from free ids only: 1 and then 3.
    EXPECT_EQ(Ints(QStringLiteral("SELECT EmployeeID FROM Employee ORDER BY EmployeeID")),
              (std::vector<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = 4711")), 1);
}

// The trigger makes the database refuse card 666 after the row has passed every check of the
// parser. The row has to be undone as a whole, employee and new department included, and the walk
// has to carry on with the next one.
TEST_F(EmployeeImport, FailingCardWriteLeavesNoEmployee)
{
    Exec(QStringLiteral("CREATE TRIGGER refuse_card BEFORE INSERT ON Card WHEN NEW.CardLow = 666 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    settings.param.AddDepartment = 1;
    const ImportOutcome outcome = Import({Row("Bad card", {}, "Fresh", "666"), Row("Good card", {}, {}, "667")});
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_EQ(EmployeeInt("EmployeeID", "Bad card"), -999);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Department")), 0);   // the row's department went with it
    // A department that was undone is not announced either, so the page never shows an id that
    // does not exist.
    EXPECT_TRUE(report.departments.isEmpty());
    ASSERT_EQ(report.redLines().size(), 1);
    // Only the beginning is compared, as the line may go on after the reason.
    EXPECT_TRUE(report.redLines()[0].startsWith(
        RefusedLine(1, {}) + QStringLiteral("----") + PaneText(employee_text::Import::CardNotWritten)));
    // The id 0 is free again, which shows that the undone employee left nothing behind.
    EXPECT_EQ(EmployeeInt("EmployeeID", "Good card"), 0);
}

// Rows 1, 3 and 4 have no name and are refused; One and Two are good. What differs between the
// runs is how the questions after the refusals are answered, and with it how far the walk gets.
TEST_F(EmployeeImport, QuestionsAfterRefusedRows)
{
    const SheetRows rows{Row(""), Row("One"), Row(""), Row(""), Row("Two")};
    struct Case {
        std::deque<std::optional<Answer>> answers;
        int questions, imported, result;
    };
    // Yes to everything asks once for each refused row. No ends the asking but not the import.
    // Cancel at the second question, after row 3, leaves only One stored.
    const Case cases[] = {
        {{Answer::Yes, Answer::Yes, Answer::Yes}, 3, 2, 0},
        {{Answer::No}, 1, 2, 0},                       // silenced; the red lines still come
        {{Answer::Yes, Answer::Cancel}, 2, 1, -53},    // what came before stays
        {{Answer::Yes, std::nullopt}, 2, 1, -53},      // stopped as it asks: ends as stopped
    };
    int run = 0;
    for (const Case& c : cases) {
        settings.param.Code = 0;
        settings.param.Department = 0;
        // Employees of the run before would make One and Two existing employees and spoil the
        // counts.
        Exec(QStringLiteral("DELETE FROM Employee"));
        report = RecordingReport();
        report.answers = c.answers;
        const ImportOutcome outcome = Import(rows);
        EXPECT_EQ(report.questions.size(), c.questions) << run;
        EXPECT_EQ(outcome.imported, c.imported) << run;
        EXPECT_EQ(outcome.result, c.result) << run;
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), c.imported) << run;
        const QStringList red = report.redLines();
        // Three in every run, for different reasons: either the three refused rows, or the
        // refusals of rows 1 and 3 followed by the red message for the cancelled walk.
        EXPECT_EQ(red.size(), 3) << run;
        EXPECT_EQ(red.last(), c.result < 0 ? HarbixGetErrorMessage(-53) : RefusedLine(4, {RowError::EmptyName}))
            << run;
        EXPECT_EQ(report.lines.back().text,
                  c.result < 0 ? HarbixGetErrorMessage(-53) : PaneText(employee_text::Import::FinishedWithRefusals))
            << run;
        ++run;
    }
}

// Seven rows in batches of two leave a last batch with a single row, which must be stored as well.
TEST_F(EmployeeImport, StopEndsBeforeTheNextRowAndSmallBatchesCommit)
{
    settings.batchRows = 2;
    SheetRows rows;
    for (int i = 0; i < 7; ++i)
        rows << Row(QStringLiteral("P%1").arg(i));
    EXPECT_EQ(Import(rows).imported, 7);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 7);

    // The flag is set before the walk starts, so not even the first row may be stored, and the
    // last line is the message for -53 instead of a finished text.
    stop = 1;
    Exec(QStringLiteral("DELETE FROM Employee"));
    const ImportOutcome stopped = Import(rows);
    EXPECT_EQ(stopped.result, -53);
    EXPECT_EQ(stopped.imported, 0);
    EXPECT_EQ(report.lines.back().text, HarbixGetErrorMessage(-53));
}

// The Stop question holds the walk on its worker before its next row; OK ends it there.
TEST_F(EmployeeImport, TheStopQuestionHoldsTheWalkBeforeItsNextRow)
{
    // Enough rows that the walk is still busy when the hold is asked for; with a handful it could
    // end before it meets the gate.
    constexpr int kRows = 5000;
    SheetRows rows;
    for (int i = 0; i < kRows; ++i)
        rows << Row(QStringLiteral("P%1").arg(i));
    CPaneWorker worker;
    ImportOutcome outcome;
    ASSERT_EQ(worker.Start([&] { outcome = Import(rows); }), 0);
    // Hold only asks for the pause. The wait that follows makes sure the walk has really reached
    // the gate before the flag changes.
    worker.Hold();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.WaitingAtGate(); }, korvtest::kHangMs)) << "the walk waits at the gate";
    // The flag has to be set before the release, or the walk could pass the gate and take further
    // rows first.
    stop = 1;
    worker.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.HasEnded(); }, korvtest::kHangMs));
    // The outcome is written on the worker's thread, so it is read only after the worker has ended
    // and been reaped.
    worker.Reap();
    EXPECT_EQ(outcome.result, -53);
    EXPECT_LT(outcome.imported, kRows);
}

// Two settings that do not fit the sheet: a first line below its last row, and a column to the
// right of its last one. Both give a single red line and store nothing.
TEST_F(EmployeeImport, RangeAndColumnsOfTheSheet)
{
    settings.param.StartLine = 3;
    settings.param.EndLine = 65536;
    // The sheet has two rows and the range starts at the third. That is reported in red, yet the
    // walk still closes with its normal finished line.
    Import({Row("A"), Row("B")});
    EXPECT_EQ(report.redLines(), QStringList{PaneText(employee_text::Import::NoRows)});
    EXPECT_EQ(report.lines.back().text, PaneText(employee_text::Import::Finished));

    report = RecordingReport();
    settings.param.StartLine = 1;
    settings.param.Remark = 9;   // beyond the sheet's seven columns
    Import({Row("A"), Row("B")});
    EXPECT_EQ(report.redLines(), QStringList{PaneText(employee_text::Import::TooFewColumns)});
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 0);
}

// Takes an .xls file through the real reader, so numbers, booleans and dates arrive as typed
// cells, and then tries a missing sheet and a missing file.
TEST_F(EmployeeImport, WorkbookThroughTheReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.xls"));
    XlsTestSheet staff{QStringLiteral("Staff"), {}};
    // The values follow the row number, so each employee can be checked by it: Person 3 has card
    // 1003, Person 7 was born on 1980-01-07, and only even numbers have a TRUE gender cell.
    for (int i = 1; i <= 10; ++i)
        staff.rows << QVector<QVariant>{QStringLiteral("Person %1").arg(i), i, QVariant(), 1000 + i, i % 2 == 0,
                                        QDate(1980, 1, i)};
    ASSERT_TRUE(WriteXlsWorkbook(path, {staff, XlsTestSheet{QStringLiteral("Other"), {{QStringLiteral("x")}}}}));
    settings.param.SexFormat = ImportSexFormat::TrueIsOne;
    settings.param.DateFormat = ImportDateFormat::DayMonthYear;   // date cells read as such all the same
    // Far past the ten rows of the sheet; the range ends where the sheet does, without refusals
    // for the rest.
    settings.param.EndLine = 65536;
    settings.workbook = path;

    XlsSheetSource sheet(path);
    const ImportOutcome outcome = RunEmployeeImport(settings, sheet, stop, report);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.imported, 10);
    EXPECT_EQ(outcome.refused, 0) << report.redLines().join(u'\n').toStdString();
    EXPECT_EQ(EmployeeText("Birthday", "Person 7"), "1980-01-07 00:00:00");
    EXPECT_EQ(EmployeeInt("Gender", "Person 4"), 1);
    EXPECT_EQ(EmployeeInt("Gender", "Person 7"), 0);
    EXPECT_EQ(EmployeeText("Code", "Person 10"), "10");
    EXPECT_EQ(Int(QStringLiteral("SELECT CardLow FROM Card WHERE EmployeeID = ?"), {EmployeeInt("EmployeeID", "Person 3")}),
              1003);

    // The expected line names the workbook and the sheet, then gives the cause behind four dashes.
    const auto failureLine = [&](const QString& workbook, const QString& sheetName, unsigned cause) {
        return Fmt(PaneText(employee_text::Import::WorkbookFailed), workbook, sheetName) + QStringLiteral("----")
               + PaneText(cause);
    };
    report = RecordingReport();
    settings.param.SheetName = QStringLiteral("Missing");
    // A source keeps its workbook and the sheet it has loaded, so each attempt starts with a new
    // one.
    XlsSheetSource again(path);
    const ImportOutcome missing = RunEmployeeImport(settings, again, stop, report);
    EXPECT_EQ(missing.imported, 0);
    EXPECT_EQ(missing.result, kSheetNotRead) << "a sheet that cannot be read is no success";
    EXPECT_EQ(report.redLines(), QStringList{failureLine(path, "Missing", employee_text::Import::SheetMissing)});
    EXPECT_EQ(report.lines.back().colour, record_frame::kRed) << "no finished line after it";

    report = RecordingReport();
    // The sheet name is still the missing one, but the reported cause is the file, because the
    // workbook is opened before its sheets are looked at.
    const QString absent = dir.filePath(QStringLiteral("absent.xls"));
    settings.workbook = absent;
    XlsSheetSource none(absent);
    RunEmployeeImport(settings, none, stop, report);
    EXPECT_EQ(report.redLines(), QStringList{failureLine(absent, "Missing", employee_text::Import::WorkbookUnreadable)});
    // The ten employees of the first run are untouched by the two failed ones.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 10);
}

// A list exported from the program (every value as text, in the shared string table) imports
// back as it reads; so does a workbook whose cells hold numbers, dates and booleans, with its
// strings kept in the cells.
TEST_F(EmployeeImport, TheProgramsOwnExportAndOtherXlsxWorkbooksImport)
{
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("list.xlsx"));
    {
        // The writer lives in a block of its own, so it is gone before the file is opened for
        // reading.
        CXlsWriter writer(exported, QStringLiteral("Sheet1"), true);
        ASSERT_TRUE(writer.SetHeaderRow({"Name", "Code", "Department", "Card", "Gender", "Birthday", "Group"}));
        ASSERT_TRUE(writer.AppendRow({"Ann O'Hara", "0042", "", "1099511627775", "Female", "1984-02-29", ""}));
        ASSERT_TRUE(writer.AppendRow({QStringLiteral("李小龍"), "7", "", "", "Male", "1975-12-01", ""}));
        ASSERT_TRUE(writer.AppendRow({"Bob", "8", "", "x1", "Male", "1980-01-01", ""}));
        ASSERT_TRUE(writer.Save());
    }
    const QString typed = dir.filePath(QStringLiteral("typed.xlsx"));
    ASSERT_TRUE(WriteXlsxWorkbook(typed,
                                  {XlsTestSheet{QStringLiteral("Staff"),
                                                {{QStringLiteral("Cid"), 9, QVariant(), 4565536.0, true, QDate(1990, 3, 4)},
                                                 {QStringLiteral("Dee"), 10, QVariant(), QVariant(), false,
                                                  QDateTime(QDate(1991, 5, 6), QTime(12, 0))}}}},
                                  XlsxStrings::Inline));

    settings.param.SheetName = QStringLiteral("Sheet1");
    // Sheet rows keep their own numbers although the header is skipped: Bob stands in sheet row 4,
    // and the refused line says so.
    settings.param.StartLine = 2;   // below the header row
    settings.workbook = exported;
    XlsSheetSource list(exported);
    ImportOutcome outcome = RunEmployeeImport(settings, list, stop, report);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.imported, 2);
    // Bob's card "x1" has no leading digit, so it is refused as a card even though the rest of his
    // row is good.
    EXPECT_EQ(report.redLines(), QStringList{RefusedLine(4, {RowError::BadCard})});
    // The apostrophe of Ann O'Hara is removed on import, so she is looked up without it.
    EXPECT_EQ(EmployeeText("Code", "Ann OHara"), "0042") << "a code that looks like a number stays as written";
    EXPECT_EQ(EmployeeText("Birthday", "Ann OHara"), "1984-02-29 00:00:00");
    EXPECT_EQ(EmployeeInt("Gender", QStringLiteral("李小龍")), 0);
    // The largest card, 2^40 - 1, keeps its upper eight bits in CardHigh, hence 255.
    EXPECT_EQ(Int(QStringLiteral("SELECT CardHigh FROM Card WHERE EmployeeID = ?"), {EmployeeInt("EmployeeID", "Ann OHara")}),
              255);

    report = RecordingReport();
    // Back to default settings, so that nothing of the first workbook's mapping is left over. The
    // sheet is asked for as "staff" and stored as "Staff", as letter case does not count.
    settings.param = CEmpImportParam();
    settings.param.SheetName = QStringLiteral("staff");
    settings.param.EName = 1;
    settings.param.Code = 2;
    settings.param.Department = 0;
    settings.param.Card = 4;
    settings.param.Sex = 5;
    settings.param.SexFormat = ImportSexFormat::TrueIsOne;
    settings.param.Birthday = 6;
    settings.param.DateFormat = ImportDateFormat::DayMonthYear;   // date cells are read as dates all the same
    settings.workbook = typed;
    XlsSheetSource cells(typed);
    outcome = RunEmployeeImport(settings, cells, stop, report);
    EXPECT_EQ(outcome.imported, 2) << report.redLines().join(u'\n').toStdString();
    // The code cell holds the number 9 and is stored as "9". In the same way the card 4565536.0
    // must be read without an exponent, or its digits would end at the first point.
    EXPECT_EQ(EmployeeText("Code", "Cid"), "9");
    EXPECT_EQ(EmployeeInt("Gender", "Cid"), 1);
    EXPECT_EQ(EmployeeInt("Gender", "Dee"), 0);
    EXPECT_EQ(EmployeeText("Birthday", "Cid"), "1990-03-04 00:00:00");
    // The cell says noon, but a birthday keeps only its date.
    EXPECT_EQ(EmployeeText("Birthday", "Dee"), "1991-05-06 00:00:00");
    EXPECT_EQ(Int(QStringLiteral("SELECT CardLow FROM Card WHERE EmployeeID = ?"), {EmployeeInt("EmployeeID", "Cid")}),
              4565536);
}

// A file that is no workbook of either kind is named so, apart from one that cannot be opened.
TEST_F(EmployeeImport, AFileThatIsNoWorkbookIsNamedAsSuch)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("staff.xlsx"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text under a workbook's file name, so the content has to decide and not the extension.
    file.write("Name;Code\r\nAnn;1\r\n");
    file.close();
    struct Case {
        QString path;
        unsigned cause;
    };
    const Case cases[] = {
        {text, employee_text::Import::NotAWorkbook},
        {dir.filePath(QStringLiteral("absent.xlsx")), employee_text::Import::WorkbookUnreadable},
    };
    // Both files end with the same result and the same first part of the line; only the cause
    // tells an existing file of the wrong kind from one that is absent.
    for (const Case& c : cases) {
        report = RecordingReport();
        settings.workbook = c.path;
        XlsSheetSource sheet(c.path);
        const ImportOutcome outcome = RunEmployeeImport(settings, sheet, stop, report);
        EXPECT_EQ(outcome.result, kSheetNotRead);
        EXPECT_EQ(report.redLines(), QStringList{Fmt(PaneText(employee_text::Import::WorkbookFailed), c.path, "Staff")
                                                 + QStringLiteral("----") + PaneText(c.cause)});
        // An empty text would compare equal to the null one here, so a cause without words fails
        // the test.
        EXPECT_NE(PaneText(c.cause), QString()) << "the language file has the text";
    }
}

// A gender cell holding a number is no boolean (the .xlsx reader tells them apart); a value below
// the last readable row is said, not dropped silently.
TEST_F(EmployeeImport, AnXlsxGenderNumberIsRefusedAndRowsPastTheLastAreSaid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.xlsx"));
    XlsTestSheet staff{QStringLiteral("Staff"), {}};
    // Ann's gender is a boolean cell and Bob's the number 1. Under TrueIsOne both would be stored
    // as 1 if the reader could not tell them apart.
    staff.rows = {Row("Ann", 1, {}, {}, true), Row("Bob", 2, {}, {}, 1)};
    // The rows between Bob and the last one stay empty. Zed ends up in row 70000, beyond row
    // 65536, the last one that is read.
    staff.rows.resize(70000);
    staff.rows.back() = Row("Zed", 3);
    ASSERT_TRUE(WriteXlsxWorkbook(path, {staff}));
    settings.param.SexFormat = ImportSexFormat::TrueIsOne;
    settings.param.Birthday = 0;
    settings.workbook = path;
    XlsSheetSource sheet(path);
    const ImportOutcome outcome = RunEmployeeImport(settings, sheet, stop, report);
    EXPECT_EQ(outcome.imported, 1);
    // The exact list also shows that the notice about unread rows comes before the refused row,
    // and that the empty rows in between are passed over without a line.
    EXPECT_EQ(report.redLines(),
              (QStringList{Fmt(PaneText(employee_text::Import::RowsPastReach), 65536), RefusedLine(2, {RowError::BadGender})}));
    EXPECT_EQ(EmployeeInt("Gender", "Ann"), 1);
}

// Workbooks that end the .xls library or inflate past the limit: a red line names the file
// damaged, and nothing is stored.
TEST_F(EmployeeImport, ADamagedWorkbookIsNamedSoAndNothingIsStored)
{
    QTemporaryDir dir;
    const QDir hostile(TestSourceDir() + QStringLiteral("/fuzz/corpus/xls_workbook"));
    QStringList paths;
    for (const char* name : {"xls-heap-overflow-open.xls", "xls-iconv-1.xls"})
        paths << hostile.filePath(QString::fromLatin1(name));
    // Sheet, shared strings, styles and the workbook itself: one body of 22 MiB, some 30 KB packed.
    QByteArray body = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Staff\" r:id=\"rId1\"/></sheets>";
    body += ("<si><t>" + QByteArray(1 << 20, 'x') + "</t></si>").repeated(22);
    body += "</workbook>";
    // The parts are changed in place by index: the workbook part gets the large body as its
    // contents, and the other parts under xl/, apart from the relationship files, are replaced by
    // entries that keep only their names.
    QVector<ZipTestEntry> parts = XlsxParts(body, "<sst/>", "<styleSheet/>");
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].name == QLatin1String("xl/workbook.xml"))
            parts[i].contents = body;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].name != QLatin1String("xl/workbook.xml") && parts[i].name.startsWith(QLatin1String("xl/"))
            && !parts[i].name.contains(QLatin1String("_rels")))
            parts[i] = ZipTestEntry{parts[i].name, {}, 1};
    paths << dir.filePath(QStringLiteral("shared.xlsx"));
    ASSERT_TRUE(WriteZipFile(paths.back(), parts));
    // Confirms that the file itself is small, so what is tested is the size of its contents once
    // inflated and not its size on disk.
    ASSERT_LT(QFileInfo(paths.back()).size(), 1 << 20);
    // Every file must end in the same way, with one red line and the result for an unread sheet,
    // whichever reader gives up on it.
    for (const QString& path : paths) {
        report = RecordingReport();
        settings.workbook = path;
        XlsSheetSource sheet(path);
        const ImportOutcome outcome = RunEmployeeImport(settings, sheet, stop, report);
        EXPECT_EQ(outcome.result, kSheetNotRead) << path.toStdString();
        EXPECT_EQ(report.redLines(), QStringList{Fmt(PaneText(employee_text::Import::WorkbookFailed), path, "Staff")
                                                 + QStringLiteral("----") + PaneText(employee_text::Import::NotAWorkbook)})
            << path.toStdString();
    }
    // Counted once after the loop, so it covers all the files together.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 0);
}

} // namespace
