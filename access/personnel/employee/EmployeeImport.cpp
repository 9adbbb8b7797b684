/*
 * Runs one employee import from start to end on the calling thread: it reads the wanted sheet rows
 * into memory, then opens the database and takes the rows one by one. A row is parsed, its
 * department found or created, its group, name and card checked, and then it is either stored or
 * reported as refused. One transaction is open while a row is worked on, and a savepoint inside it
 * lets a single row be undone. Names looked up for one row are remembered for the next. Negative
 * results travel up to run(), which turns them into the closing line.
 */
#include "access/personnel/employee/EmployeeImport.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/employee/ImportRowParser.h"
#include "access/personnel/frame/StatusLine.h"
#include "access/service/DataService.h"
#include "access/service/ModifyFlag.h"
#include "access/service/RecordIds.h"
#include "core/ErrorMessage.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/WorkerGate.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"
#include "core/db/RecordId.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace employee_import {

using employee_text::PaneText;
using employee_text::RowError;
namespace Text = employee_text::Import;
using record_frame::kBlack;
using record_frame::kRed;

namespace {

// One savepoint name serves all rows, so a savepoint has to be released before the next row sets
// its own. ROLLBACK TO undoes the work but leaves the savepoint standing, which is why a release
// follows it as well.
const QString kSavepoint = QStringLiteral("SAVEPOINT import_row");
const QString kRelease = QStringLiteral("RELEASE SAVEPOINT import_row");
const QString kRollback = QStringLiteral("ROLLBACK TO SAVEPOINT import_row");

// A name looked up for the row before, and what the lookup gave (nothing: not found).
struct RememberedName {
    // Three states matter here: not valid means nothing was looked up yet, valid with an id means
    // found, and valid without an id means looked up and not found. The last one spares a repeated
    // query for a run of rows with the same unknown name.
    QString name;
    std::optional<int> id;
    bool valid = false;

    bool same(const QString& other) const { return valid && name.compare(other, Qt::CaseInsensitive) == 0; }
    void set(const QString& newName, std::optional<int> newId)
    {
        name = newName;
        id = newId;
        valid = true;
    }
};

// What the card of a good row does to table Card.
enum class CardWrite { None, Insert, TakeOver };

// One object serves one run. It keeps references to the settings, the sheet, the stop flag and the
// report, so these have to outlive it. The connection, the counters and the remembered names are
// its own.
class ImportWalk {
public:
    ImportWalk(const ImportSettings& settings, ISheetSource& sheet, const std::atomic<int>& stop, ImportReport& report)
        : m_settings(settings), m_param(settings.param), m_sheet(sheet), m_stop(stop), m_report(report),
          m_parser(settings.param, settings.genderWords)
    {
    }

    ImportOutcome run();

private:
    int readSheet(SheetRows& rows, bool& ended);
    int walkRows(const SheetRows& rows);
    int checkRow(ImportRow& row, CardWrite& card);
    int department(ImportRow& row, std::optional<int>& id);
    int writeRow(const ImportRow& row, const std::optional<int>& departmentId, CardWrite card, int index);
    int refuse(const ImportRow& row, int writeError);
    int begin();
    int commit();
    void endLine(int result);
    void sheetFailure();

    const ImportSettings& m_settings;
    const CEmpImportParam& m_param;
    ISheetSource& m_sheet;
    const std::atomic<int>& m_stop;
    ImportReport& m_report;
    ImportRowParser m_parser;
    CDataBase m_db;
    ImportOutcome m_outcome;
    RememberedName m_department;
    RememberedName m_group;
    std::optional<std::pair<int, QString>> m_createdDepartment;   // by the current row
    // Tells the two failures of writeRow() apart: set, the employee was stored but the card was
    // not, and the row is refused; clear, the employee could not be stored, and the walk ends.
    bool m_cardWriteFailed = false;
    bool m_asking = true;
    int m_rowsInBatch = 0;
    // Stays -1 until a row has been stored completely; writeRow() starts its search for a free id
    // just above it.
    int m_lastEmployeeId = -1;
};

// The sheet is read completely before the database is opened, so a slow workbook holds no
// connection. `ended` covers the cases where a red line has already explained the end although the
// result may still be 0.
ImportOutcome ImportWalk::run()
{
    m_report.toTop();
    m_report.line(Fmt(PaneText(Text::Start), m_settings.workbook, m_param.SheetName), kBlack);
    SheetRows rows;
    bool ended = false;
    int result = readSheet(rows, ended);
    m_parser.setNumbersMayBeBooleans(m_sheet.numbersMayBeBooleans());
    if (result >= 0 && !ended) {
        m_report.line(PaneText(Text::Reading), kBlack);
        result = OpenServiceDatabase(m_db);
        if (result >= 0)
            result = walkRows(rows);
        m_db.Close();
    }
    // The outcome knows 0 or an error, so a positive result of a database call is brought down to
    // 0.
    m_outcome.result = std::min(result, 0);
    endLine(m_outcome.result);
    return m_outcome;
}

// Must run right after the failed read, as it asks the sheet for the cause. A cause that is
// neither a missing sheet nor a file of the wrong kind is reported as unreadable.
void ImportWalk::sheetFailure()
{
    const SheetFailure failure = m_sheet.failure();
    const unsigned cause = failure == SheetFailure::NoSheet        ? Text::SheetMissing
                           : failure == SheetFailure::NotAWorkbook ? Text::NotAWorkbook
                                                                   : Text::WorkbookUnreadable;
    m_report.line(Fmt(PaneText(Text::WorkbookFailed), m_settings.workbook, m_param.SheetName)
                      + QStringLiteral("----") + PaneText(cause),
                  kRed);
}

// The rows StartLine..min(EndLine, rows of the sheet); `ended` when a red line ended the import.
int ImportWalk::readSheet(SheetRows& rows, bool& ended)
{
    // A negative count is a failure. With StartLine 2, EndLine 10 and 5 rows in the sheet, last is
    // 5 and rows 2 to 5 are read; with 1 row, last is 1, the read is skipped and the NoRows line
    // follows below.
    const int count = m_sheet.rowCount(m_param.SheetName);
    const int last = std::min(int(m_param.EndLine), count);
    int columns = 0;
    if (count < 0 || (last >= int(m_param.StartLine)
                      && !m_sheet.read(m_param.SheetName, int(m_param.StartLine), last, rows, columns))) {
        ended = true;
        if (m_sheet.failure() == SheetFailure::Stopped)
            return record_frame::kStopped;
        sheetFailure();
        return kSheetNotRead;
    }
    // The warning is given when the operator left EndLine at its highest value and so expected the
    // whole sheet. A smaller EndLine was chosen, and rows behind it are not missed. The import
    // goes on either way.
    if (m_sheet.rowsPastReach() && m_param.EndLine == quint32(kImportLastRow))
        m_report.line(Fmt(PaneText(Text::RowsPastReach), kImportLastRow), kRed);
    // Both cases below return 0 with `ended` set: nothing is imported, yet the run counts as
    // finished and gets the ordinary closing line.
    if (last < int(m_param.StartLine)) {
        m_report.line(PaneText(Text::NoRows), kRed);
        ended = true;
    } else if (columns < m_param.HighestColumn()) {
        m_report.line(PaneText(Text::TooFewColumns), kRed);
        ended = true;
    }
    return 0;
}

// Resets the batch counter together with the new transaction, so the counter holds the rows begun
// since the last commit.
int ImportWalk::begin()
{
    m_rowsInBatch = 0;
    return m_db.TransBegin();
}

// A failed commit is rolled back to leave no transaction open, and the error of the commit itself
// is what the caller gets.
int ImportWalk::commit()
{
    const int result = m_db.TransCommit();
    if (result < 0)
        m_db.TransRollback();
    return result;
}

// Walks the rows with a transaction open at the top of the loop. Whatever interrupts it, be it the
// gate, a full batch or a question in refuse(), commits first and begins anew afterwards, so the
// next savepoint again lies inside a transaction.
int ImportWalk::walkRows(const SheetRows& rows)
{
    int result = begin();
    for (int k = 0; result >= 0 && k < rows.size(); ++k) {
        // The Stop question holds the walk here, before its next row, with the rows before it
        // committed: nothing waits on its lock meanwhile.
        if (WorkerGateHeld()) {
            if ((result = commit()) < 0)
                break;
            WaitAtWorkerGate();
            if ((result = begin()) < 0)
                break;
        }
        if (m_stop.load() != 0) {
            result = record_frame::kStopped;
            break;
        }
        // With batchRows 500 the commit comes before the 501st row. Refused rows count too, since
        // they took a savepoint. The lower bound of 1 turns a setting of 0 or less into a commit
        // after each row.
        if (m_rowsInBatch >= std::max(1, m_settings.batchRows) && (result = commit()) >= 0)
            result = begin();
        if (result < 0 || (result = m_db.Excute(kSavepoint)) < 0)
            break;
        ++m_rowsInBatch;
        m_createdDepartment.reset();
        m_cardWriteFailed = false;
        // The row number is the one the operator sees in the sheet: with StartLine 2, the entry at
        // k = 0 is sheet row 2.
        ImportRow row = m_parser.parse(rows[k], int(m_param.StartLine) + k);
        CardWrite card = CardWrite::None;
        std::optional<int> departmentId;
        // Has to come before checkRow(), which skips its own queries when the department was
        // refused.
        result = department(row, departmentId);
        if (result >= 0)
            result = checkRow(row, card);
        int writeError = 0;
        if (result >= 0 && !row.refused()) {
            writeError = writeRow(row, departmentId, card, k);
            if (writeError < 0 && !m_cardWriteFailed)
                result = writeError;   // the employee could not be stored: the walk ends
        }
        // A row refused by the checks has written no employee and does not come here, so a
        // department created for it stays. After a rollback the remembered department must be
        // forgotten, or the next row of that name would use an id that no longer exists.
        if (result < 0 || writeError < 0) {
            m_db.Excute(kRollback);   // the row leaves nothing, its department included
            if (m_createdDepartment)
                m_department.valid = false;
            m_createdDepartment.reset();
        }
        // Also needed after the rollback, which keeps the savepoint; without it the savepoints of
        // failed rows would pile up in the transaction.
        m_db.Excute(kRelease);
        if (result < 0)
            break;
        // A rolled back department was cleared above, so the page does not hear of one that is
        // gone.
        if (m_createdDepartment)
            m_report.departmentAdded(m_createdDepartment->first, m_createdDepartment->second);
        if (row.refused() || writeError < 0)
            result = refuse(row, writeError);
        else
            ++m_outcome.imported;
    }
    // Commits after an error or a stop too, which keeps the rows already stored. The error that
    // ended the loop takes precedence over that of this commit.
    const int committed = commit();
    return result < 0 ? result : committed;
}

// The department of the row: found, created, or refused (error 45); database errors end the walk.
int ImportWalk::department(ImportRow& row, std::optional<int>& id)
{
    if (row.hasAny({RowError::BadBirthday, RowError::BadGender}))
        return 0;   // the department is looked at only while the row is good so far
    if (m_param.Department == 0 || row.department.isEmpty())
        return 0;
    // Rows of a sheet often repeat the department of the row before, and those cost no query. The
    // remembered answer may also be "not found"; the row is then refused without asking the
    // database again.
    if (!m_department.same(row.department)) {
        int result = m_db.Query(QStringLiteral("SELECT DepartmentID FROM Department WHERE DepartmentName = ?"),
                                {row.department});
        if (result < 0)
            return result;
        std::optional<int> found;
        if (m_db.HasData())
            found = m_db.GetField(0).toInt();
        if (!found && m_param.AddDepartment) {
            // A new department takes its id from the framework's allocator, as a new operator does.
            const IdRange& range = IdRanges::Department;
            int newId = 0;
            result = GetID(newId, &m_db, QString::fromLatin1(range.table), QString::fromLatin1(range.column), range.lo,
                           range.hi);
            if (result < 0)
                return result;
            result = m_db.Excute(QStringLiteral("INSERT INTO Department (DepartmentID, DepartmentName) VALUES (?, ?)"),
                                 {newId, row.department});
            if (result < 0)
                return result;
            found = newId;
            // Kept beside the remembered name so that walkRows() can tell a department made by
            // this very row, which a rollback removes, from one that was there before.
            m_createdDepartment = std::make_pair(newId, row.department);
        }
        m_department.set(row.department, found);
    }
    // An empty id at this point means the name is unknown and was not to be added. A row without a
    // department left earlier, also with no id but not refused, and is stored with a NULL
    // department.
    id = m_department.id;
    if (!id)
        row.refuse(RowError::UnknownDepartment);
    return 0;
}

// The group, the same person and the card; database errors end the walk.
int ImportWalk::checkRow(ImportRow& row, CardWrite& card)
{
    // With one of these errors the row is lost already, so the queries below are spared and no
    // further errors of theirs are added to its line.
    const std::initializer_list<RowError> earlier{RowError::BadBirthday, RowError::BadGender,
                                                  RowError::UnknownDepartment};
    int result = 0;
    if (!row.hasAny(earlier) && m_param.GroupType == ImportGroupType::FromColumn && !row.group.isEmpty()
        && !m_group.same(row.group)) {
        if ((result = m_db.Query(QStringLiteral("SELECT EmployeesID FROM Employees WHERE EmployeesName = ?"),
                                 {row.group})) < 0)
            return result;
        // An unknown group does not refuse the row: the missing id makes writeRow() fall back to
        // the group of the settings.
        m_group.set(row.group, m_db.HasData() ? std::optional<int>(m_db.GetField(0).toInt()) : std::nullopt);
    }
    // An employee marked as having left does not count as the same person, so someone who returns
    // can be imported again under the old name and code.
    if (!row.hasAny(earlier) && !row.name.isEmpty()) {
        // An empty code is a code like any other: a sheet without codes imported twice is refused
        // the second time. A stored code of no value (NULL) counts as empty.
        result = m_db.Query(QStringLiteral("SELECT 1 FROM Employee WHERE EmployeeName = ? AND COALESCE(Code, '') = ? "
                                           "AND ModifyFlag <> ?"),
                            {row.name, row.code, ModifyFlagRule::EmployeeLeft});
        if (result < 0)
            return result;
        if (m_db.HasData())
            row.refuse(RowError::Exists);
    }
    // The card is looked at last, as a row refused for its name must not claim one. The outer join
    // keeps a card whose employee is gone: its ModifyFlag is then NULL, and the card may be taken
    // over like that of an employee who left.
    if (row.card && !row.hasAny(earlier) && !row.hasAny({RowError::EmptyName, RowError::Exists})) {
        result = m_db.Query(QStringLiteral("SELECT c.EmployeeID, e.ModifyFlag FROM Card c "
                                           "LEFT JOIN Employee e ON e.EmployeeID = c.EmployeeID "
                                           "WHERE c.CardLow = ? AND c.CardHigh = ?"),
                            {qint32(card_number::CardLow(*row.card)), qint32(card_number::CardHigh(*row.card))});
        if (result < 0)
            return result;
        if (!m_db.HasData())
            card = CardWrite::Insert;
        else if (m_db.IsNullField(1) || m_db.GetField(1).toInt() == ModifyFlagRule::EmployeeLeft)
            card = CardWrite::TakeOver;
        else
            row.refuse(RowError::CardTaken);
    }
    return 0;
}

// The employee and his card; the error of the first failing statement.
int ImportWalk::writeRow(const ImportRow& row, const std::optional<int>& departmentId, CardWrite card, int index)
{
    // Needs a row that passed the checks and the CardWrite that checkRow() chose for it. It does
    // not undo anything itself: on failure walkRows() rolls back to the savepoint.
    int employeeId = 0;
    const IdRange& range = IdRanges::Employee;
    // Ids below the last one given were taken when it was given: look from the next one on.
    int result = CDataService::GetID(employeeId, m_db, QString::fromLatin1(range.table),
                                     QString::fromLatin1(range.column), std::max(range.lo, m_lastEmployeeId + 1),
                                     range.hi, range.fillsGaps);
    // The first search began above the last id, so a full result speaks for the upper part of the
    // range alone. For example, after id 41 it looked from 42 on; ids freed below are found by
    // searching once more from range.lo.
    if (result == ServiceError::IdRangeFull && m_lastEmployeeId >= 0)
        result = CDataService::GetID(employeeId, m_db, QString::fromLatin1(range.table),
                                     QString::fromLatin1(range.column), range.lo, range.hi, range.fillsGaps);
    if (result < 0)
        return result;
    // A group name that was found wins. An empty cell or an unknown name takes GroupID from the
    // settings, as does a fixed group, and with ImportGroupType::None the value stays 0.
    int group = 0;
    if (m_param.GroupType == ImportGroupType::FromColumn && !row.group.isEmpty() && m_group.id)
        group = *m_group.id;
    else if (m_param.GroupType != ImportGroupType::None)
        group = m_param.GroupID;
    const int mark = card != CardWrite::None ? ModifyFlagRule::EmployeeCredentials : ModifyFlagRule::EmployeeData;
    result = m_db.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, Code, DepartmentID, Gender, "
                                        "Birthday, Job, Education, Telephone, Address, Remark, EmployeesID, ModifyFlag) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {employeeId, row.name, row.code, departmentId ? QVariant(*departmentId) : QVariant(),
                          row.gender, DbDateText(QDate::fromString(row.birthday, Qt::ISODate)), row.job,
                          row.education, row.telephone, row.address, row.remark, group, mark});
    if (result < 0)
        return result;
    // Built for rows without a card as well, where the 0 is a filler: checkRow() chooses Insert or
    // TakeOver for rows with a card alone, so the filler does not reach a statement.
    const QVariantList cardKey{qint32(card_number::CardLow(row.card.value_or(0))),
                               qint32(card_number::CardHigh(row.card.value_or(0)))};
    if (card == CardWrite::TakeOver)
        result = m_db.Excute(QStringLiteral("UPDATE Card SET EmployeeID = ? WHERE CardLow = ? AND CardHigh = ?"),
                             QVariantList{employeeId} + cardKey);
    else if (card == CardWrite::Insert)
        result = m_db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, AddTime, AddNum) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             cardKey + QVariantList{employeeId, DbDateText(QDateTime::currentDateTime()), index});
    if (result < 0) {
        m_cardWriteFailed = true;
        return result;
    }
    // Set after the card was written too. Had it been set earlier, a rolled back row would leave
    // its id behind as taken.
    m_lastEmployeeId = employeeId;
    // Logged on the same connection before the savepoint is released, so the entry belongs to the
    // same transaction as the employee.
    InsertLog(m_db, Fmt(employee_text::Text(employee_text::kLogType, employee_text::kLogSection, Text::LogImported),
                        row.name));
    return 0;
}

// The red line of a refused row and, while asking is on, the question; -53 when cancelled.
int ImportWalk::refuse(const ImportRow& row, int writeError)
{
    // Counted here for both kinds, rows refused by the checks and rows whose card could not be
    // written.
    ++m_outcome.refused;
    // The line is the row text followed by the errors, each set off by four dashes; the same text
    // heads the question below.
    QString text = Fmt(PaneText(Text::RowLine), row.sheetRow);
    for (RowError error : row.orderedErrors())
        text += QStringLiteral("----") + PaneText(unsigned(error));
    if (writeError < 0)
        text += QStringLiteral("----") + PaneText(Text::CardNotWritten) + HarbixGetErrorMessage(writeError);
    m_report.line(text, kRed);
    if (!m_asking)
        return 0;
    int result = commit();   // nothing stays locked while the operator reads the question
    if (result < 0)
        return result;
    const std::optional<Answer> answer = m_report.ask(text + QLatin1Char('\n') + PaneText(Text::AskAfterRefusal));
    switch (answer.value_or(Answer::Cancel)) {
    // The commit above closed the transaction, and walkRows() commits once more on its way out, so
    // an empty one is opened for it. A missing answer is treated as Cancel.
    case Answer::Cancel:   // cancelled, or stopped at the question
        begin();
        return record_frame::kStopped;
    // No ends the questions, not the import: later refused rows get their red line and the walk
    // goes straight on.
    case Answer::No:
        m_asking = false;
        break;
    case Answer::Yes:
        break;
    }
    return begin();
}

// Writes the one closing line of the run. A stop is an error code here as well and is told through
// its message; rows refused on the way change the wording of a finished run but not its result.
void ImportWalk::endLine(int result)
{
    if (result == kSheetNotRead)
        return;   // its red line said it all
    if (result < 0) {
        m_report.line(HarbixGetErrorMessage(result), kRed);
        return;
    }
    m_report.line(PaneText(m_outcome.refused ? Text::FinishedWithRefusals : Text::Finished), kBlack);
}

} // namespace

// Blocks until the walk has ended. The stop flag is looked at between rows, so a row in progress
// is completed first.
ImportOutcome RunEmployeeImport(const ImportSettings& settings, ISheetSource& sheet, const std::atomic<int>& stop,
                                ImportReport& report)
{
    ImportWalk walk(settings, sheet, stop, report);
    return walk.run();
}

} // namespace employee_import
