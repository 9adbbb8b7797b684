/*
 * Implements the filter form shared by five attendance reports and the readers that turn a
 * database row into table cells. Each report class only passes a spec to CAtDockReportForm: column
 * table, statement builder, row reader, type rows and date check. AddFilterRows builds the form
 * from that spec, ReadForm copies the entered values into m_filter and m_refused, and MakeJob
 * makes the statement and the reader from them. ReadForm therefore has to run before MakeJob,
 * which does not look at the filter rows itself.
 */
#include "attendance/ui/report/ReportForms.h"

#include "attendance/engine/GlobalRegular.h"
#include "attendance/ui/AtToday.h"
#include "attendance/ui/CountRules.h"
#include "attendance/ui/report/ReportColumns.h"
#include "attendance/ui/report/RowFormatter.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"
#include "ui/propgrid/PropKinds.h"

using namespace at_report;

namespace {

constexpr unsigned kFormDateFields = kDtYear | kDtMonth | kDtDay;
constexpr int kNameLength = 100;

constexpr QueryText FormDutyText(unsigned id)
{
    return QueryText{1, kDutyTexts, id};
}

// ---- the current row ----

Value Opt(CDataBase& db, const char* column)
{
    // NULL stays apart from a stored 0: NULL gives nullopt, 0 gives a Value holding 0. Int below
    // gives up that difference.
    const QString name = QLatin1String(column);
    if (db.IsNullField(name))
        return std::nullopt;
    return db.GetField(name).toInt();
}

int Int(CDataBase& db, const char* column)
{
    return Opt(db, column).value_or(0);
}

qint64 Sum(CDataBase& db, const char* column)
{
    // Read as 64 bits, so a total beyond the range of int is not cut.
    return db.GetField(QLatin1String(column)).toLongLong();
}

QString FieldText(CDataBase& db, const char* column)
{
    // The QLatin1String argument selects the other FieldText overload; passing column itself would
    // call this function again without end.
    return FieldText(db, QLatin1String(column));
}

// A stored time as the wall-clock time it names, kept apart from the local time zone: no zone
// lookup for each cell, and an hour that a daylight-saving change skips stays as stored.
QDateTime Time(CDataBase& db, const char* column)
{
    const QString text = FieldText(db, column).trimmed();
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // Two lengths are accepted: 10 characters for a day alone, which reads as midnight, and 19
    // with a blank after the day. text[10] is read only once the size is known to be 19. Anything
    // else, such as a time without seconds, gives an invalid QDateTime.
    if (!day.isValid() || (text.size() != 10 && (text.size() != 19 || text[10] != QLatin1Char(' '))))
        return {};
    const QTime clock = text.size() == 10 ? QTime(0, 0) : QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    return clock.isValid() ? QDateTime(day, clock, Qt::UTC) : QDateTime();
}

EmployeeCells EmployeeOf(CDataBase& db)
{
    EmployeeCells e;
    e.department = FieldText(db, "DepartmentName");
    e.code = FieldText(db, "Code");
    e.name = FieldText(db, "EmployeeName");
    // With a NULL card number, card keeps the value EmployeeCells starts with.
    if (!db.IsNullField(QStringLiteral("CardNumber")))
        e.card = quint64(db.GetField(QStringLiteral("CardNumber")).toLongLong());
    return e;
}

int GlobalRuleMode()
{
    CGlobalRegular rule;
    GetGlobalRegular(rule);
    return rule.Mode;
}

} // namespace

// ---- rows ----

namespace at_report {

// The returned function reads whatever row db stands on when it is called, and holds its own copy
// of the card format. The unnamed int is the rule mode, accepted only to fit the signature the
// readers share. Opt passes NULL on to DutyCells as a missing value.
QueryRowCells DutyRowReader(int cardFormat, int)
{
    return [format = cardFormat](CDataBase& db) {
        DutyRow r;
        r.employee = EmployeeOf(db);
        r.causeDate = Time(db, "CauseDate");
        r.regularType = Opt(db, "RegularType");
        r.leaveType = Opt(db, "LeaveType");
        r.onDuty = Opt(db, "OnDuty");
        r.offDuty = Opt(db, "OffDuty");
        r.factOnDuty = Opt(db, "FactOnDuty");
        r.factOffDuty = Opt(db, "FactOffDuty");
        r.factTimes = Opt(db, "FactTimes");
        r.lateType = Opt(db, "LateType");
        r.lateTimes = Opt(db, "LateTimes");
        r.leaveEarType = Opt(db, "LeaveEarType");
        r.leaveEarTimes = Opt(db, "LeaveEarTimes");
        r.absentTimes = Opt(db, "AbsentTimes");
        r.otType = Opt(db, "OTType");
        r.otTimes = Opt(db, "OTTimes");
        r.otRate = Opt(db, "OTRate");
        return DutyCells(r, format);
    };
}

QueryRowCells LeaveRowReader(int cardFormat, int)
{
    // Int turns NULL into 0, so a NULL flag reads as not set. arriveLimit and workTimes are handed
    // over whatever their flags say; LeaveCells gets both.
    return [format = cardFormat](CDataBase& db) {
        LeaveRow r;
        r.employee = EmployeeOf(db);
        r.leaveType = Int(db, "LeaveType");
        r.start = Time(db, "LDateStart");
        r.end = Time(db, "LDateEnd");
        r.timeStart = Int(db, "TimeStart");
        r.timeEnd = Int(db, "TimeEnd");
        r.arriveLimitFlag = Int(db, "ArriveLimitFlag");
        r.arriveLimit = Int(db, "ArriveLimit");
        r.workTimesFlag = Int(db, "WorkTimesFlag");
        r.workTimes = Int(db, "WorkTimes");
        r.subscriber = FieldText(db, "Subscriber");
        r.memo = FieldText(db, "Memo");
        return LeaveCells(r, format);
    };
}

QueryRowCells OtNoteRowReader(int cardFormat, int)
{
    return [format = cardFormat](CDataBase& db) {
        OtNoteRow r;
        r.employee = EmployeeOf(db);
        r.start = Time(db, "ODateStart");
        r.end = Time(db, "ODateEnd");
        r.minutes = Int(db, "OMinutes");
        r.rate = Int(db, "OTRate");
        r.subscriber = FieldText(db, "Subscriber");
        r.memo = FieldText(db, "Memo");
        return OtNoteCells(r, format);
    };
}

QueryRowCells SignRowReader(int cardFormat, int ruleMode)
{
    // This reader does use the rule mode. It copies the mode when it is made, so all rows it reads
    // are formatted under the same one.
    return [format = cardFormat, mode = ruleMode](CDataBase& db) {
        SignRow r;
        r.employee = EmployeeOf(db);
        r.time = Time(db, "AriseTime");
        r.ordinal = Int(db, "Ordinal");
        r.subscriber = FieldText(db, "Subscriber");
        r.memo = FieldText(db, "Memo");
        return SignCells(r, format, mode);
    };
}

QueryRowCells WorkTotalsRowReader(int cardFormat, int)
{
    return [format = cardFormat](CDataBase& db) {
        WorkTotals r;
        r.employee = EmployeeOf(db);
        r.factTime = Sum(db, "FactTime");
        r.otTime = Sum(db, "OTTime");
        r.otTime2 = db.GetField(QStringLiteral("OTTime2")).toDouble();
        r.late = Sum(db, "Late");
        r.lateTime = Sum(db, "LateTime");
        r.late2 = Sum(db, "Late2");
        r.lateTime2 = Sum(db, "LateTime2");
        r.early = Sum(db, "Early");
        r.earlyTime = Sum(db, "EarlyTime");
        r.early2 = Sum(db, "Early2");
        r.earlyTime2 = Sum(db, "EarlyTime2");
        r.absent = Sum(db, "Absent");
        r.absentTime = Sum(db, "AbsentTime");
        r.lost = Sum(db, "Lost");
        return WorkTotalsCells(r, format);
    };
}

} // namespace at_report

// ---- the shared form ----

void CAtDockReportForm::AddFilterRows(CProperty& group)
{
    AddTextRow(group, FormDutyText(3), kName, kNameLength);
    AddCardRow(group, FormDutyText(4), kCard);
    CProperty* department = AddOptionRow(group, FormDutyText(5), kDepartment, FormDutyText(9));
    AddLookupOptions(*department, QStringLiteral("SELECT DepartmentName, DepartmentID FROM Department ORDER BY DepartmentID"));
    // The form starts with the month before today's as its range. QTime() together with a valid
    // date stands for midnight.
    const count_pane::DateRange range = count_pane::PreviousMonth(AtToday());
    group.AddSubItem(new CPropDateTime(FormDutyText(6).Get(), QDateTime(range.start, QTime()), QString(), kStart, kFormDateFields));
    group.AddSubItem(new CPropDateTime(FormDutyText(7).Get(), QDateTime(range.end, QTime()), QString(), kEnd, kFormDateFields));
    const int mode = GlobalRuleMode();
    for (const TypeRowSpec& t : m_spec.typeRows) {
        CProperty* row = AddOptionRow(group, t.name, t.id, QueryText{1, t.section, t.first});
        // The extended count applies only with a nonzero mode and a type row that defines one. The
        // leave row starts at text 23 with counts 3 and 4: mode 0 adds texts 24 and 25 as options
        // 1 and 2, another mode also adds 26 as option 3. The loop starts at 1 because
        // AddOptionRow was already given the first text.
        const int count = mode != 0 && t.extendedCount != 0 ? t.extendedCount : t.count;
        for (int i = 1; i < count; ++i)
            row->AddOption(QueryText{1, t.section, t.first + unsigned(i)}.Get(), uint32_t(i));
    }
}

int CAtDockReportForm::OnPropertyModified(int controlId, CProperty* row)
{
    // Only the two date rows are handled here; the null test has to come first, as GetData is
    // called on the row.
    if (row == nullptr || (row->GetData() != kStart && row->GetData() != kEnd))
        return CAcDockQueryPane::OnPropertyModified(controlId, row);
    // The casts hold because AddFilterRows creates both rows as CPropDateTime; another row type
    // under these ids would break them.
    auto* start = static_cast<CPropDateTime*>(FilterRow(kStart));
    auto* end = static_cast<CPropDateTime*>(FilterRow(kEnd));
    const count_pane::DateRange entered{start->GetDate().date(), end->GetDate().date()};
    if (!entered.start.isValid() || !entered.end.isValid())
        return 0;
    // KeepOrdered is told which end was edited, and only a date that it changed is written back to
    // its row.
    const count_pane::DateRange kept = count_pane::KeepOrdered(
        entered, row->GetData() == kStart ? count_pane::kStartDateRow : count_pane::kEndDateRow);
    if (kept.start != entered.start)
        start->SetDate(QDateTime(kept.start, QTime()));
    if (kept.end != entered.end)
        end->SetDate(QDateTime(kept.end, QTime()));
    return 0;
}

int CAtDockReportForm::OnCmdMsg(unsigned id)
{
    const DateCheck& check = m_spec.dateCheck;
    // Command 0 stands for a report without this check, and during a run the command goes straight
    // to the base class. Equal dates are accepted. With the start after the end the error is
    // shown, and returning 1 here keeps the command from reaching the base class.
    if (id == check.command && check.command != 0 && !IsRunning()) {
        const QDate start = DateOf(kStart).date();
        const QDate end = DateOf(kEnd).date();
        if (start.isValid() && end.isValid() && start > end) {
            ShowError(QueryText{1, check.section, 101}.Get());
            return 1;
        }
    }
    return CAcDockQueryPane::OnCmdMsg(id);
}

void CAtDockReportForm::ReadForm()
{
    // A fresh filter drops the values of the previous reading, including dayKind, which the branch
    // for a single type row does not set.
    m_filter = ReportFilter();
    // The name is compared as the row holds it (the grid takes typed text without its outer blanks).
    const CProperty* name = FilterRow(kName);
    m_filter.name = name ? name->GetValue().ToString() : QString();
    m_filter.nameContains = Fuzzy();
    // Typed as one decimal number, whatever the display format of cards.
    m_refused = card_number::ParseTypedCard(TextOf(kCard), 0, m_filter.card);
    m_filter.department = OptionOf(kDepartment);
    m_filter.start = DateOf(kStart).date();
    m_filter.end = DateOf(kEnd).date();
    // With two type rows the first one is the day kind.
    if (FilterRow(kSecondType) != nullptr) {
        // Only the work result report defines both rows. There kType holds the day kind, while in
        // a form with one type row it holds the type itself.
        m_filter.dayKind = OptionOf(kType);
        m_filter.type = OptionOf(kSecondType);
    } else {
        m_filter.type = OptionOf(kType);
    }
}

QueryJob CAtDockReportForm::MakeJob() const
{
    QueryJob job;
    job.refused = m_refused;
    // m_refused is negative when the typed card was not accepted; the job then carries that code
    // with neither statement nor reader.
    if (m_refused >= 0) {
        job.statement = m_spec.statement(m_filter);
        job.cells = m_spec.reader(CardFormat(), GlobalRuleMode());
    }
    return job;
}

// ---- the five reports ----

CAtDockQueryDuty::CAtDockQueryDuty()
    : CAtDockReportForm({DutyColumns, DutyStatement, DutyRowReader, {{FormDutyText(40), kType, kDutyTexts, 41, 8}}, {}})
{
}

// All, whole days, part of a day; the arrival and work-time kind only in the extended mode.
CAtDockQueryLeave::CAtDockQueryLeave()
    : CAtDockReportForm({LeaveColumns, LeaveStatement, LeaveRowReader,
                         {{QueryText{1, kLeaveTexts, 33}, kType, kLeaveTexts, 23, 3, 4}}, {}})
{
}

// Without type rows AddFilterRows adds only the common ones. The date check runs on kCmdQuery and
// takes text 101 of the title section as its error.
CAtDockQueryOtNote::CAtDockQueryOtNote()
    : CAtDockReportForm({OtNoteColumns, OtNoteStatement, OtNoteRowReader, {}, {kCmdQuery, kOtNoteTitleTexts}})
{
}

// The spec has the same shape as the overtime one, so a start after the end stops this query in
// OnCmdMsg too.
CAtDockQuerySourceSign::CAtDockQuerySourceSign()
    : CAtDockReportForm({SignColumns, SignStatement, SignRowReader, {}, {kCmdQuery, kSignTitleTexts}})
{
}

// The day kind, then the kind of exception an employee must have.
CAtDockQueryWorkResult::CAtDockQueryWorkResult()
    : CAtDockReportForm({WorkResultColumns, WorkResultStatement, WorkTotalsRowReader,
                         {{QueryText{1, kWorkTexts, 3}, kType, kWorkTexts, 30, 5},
                          {FormDutyText(40), kSecondType, kDutyTexts, 41, 7}},
                         {kCmdFuzzy, kWorkTexts}})
{
}
