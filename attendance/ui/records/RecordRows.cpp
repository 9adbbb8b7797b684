/*
 * Turns leave, overtime and sign records into the texts of list rows, and builds overtime and sign
 * records back from such rows. Both directions rely on the same column positions, so a column
 * moved in a row builder has to move in its reader too. Times are shown to the minute only; the
 * readers give ReadRowTime the seconds to add.
 */
#include "attendance/ui/records/RecordRows.h"

#include "attendance/ui/records/RecordForms.h"

namespace at_records {

QString DayText(const QDateTime& date)
{
    const QDate d = date.date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString DayTimeText(const QDate& day, uint16_t time)
{
    return DayText(QDateTime(day, QTime(0, 0))) + QLatin1Char(' ') + ClockText(time);
}

QString MinuteText(const QDateTime& time)
{
    return DayText(time) + QString::asprintf(" %02d:%02d", time.time().hour(), time.time().minute());
}

// An empty cell means the value does not apply: the end for DaySettings, and the limit and minutes
// unless their flag is set, so a flagged WorkTimes of 0 still shows as 0. A part-of-day leave
// takes both its days from LDateStart and ignores LDateEnd.
QStringList LeaveRow(const CLeave1& leave, const QString& typeText)
{
    QString start, end, limit, minutes;
    switch (leave.LeaveType) {
    case LeaveKind::PartOfDay:
        start = DayTimeText(leave.LDateStart.date(), leave.TimeStart);
        end = DayTimeText(leave.LDateStart.date(), leave.TimeEnd);
        break;
    case LeaveKind::DaySettings:
        start = DayText(leave.LDateStart);
        if (leave.ArriveLimitFlag)
            limit = ClockText(leave.ArriveLimit);
        if (leave.WorkTimesFlag)
            minutes = QString::number(leave.WorkTimes);
        break;
    default:
        start = DayText(leave.LDateStart);
        end = DayText(leave.LDateEnd);
        break;
    }
    return {leave.Code, leave.EmployeeName, typeText, start, end, limit, minutes, leave.Subscriber, leave.Memo};
}

QStringList OvertimeRow(const COvertime& overtime)
{
    return {overtime.Code, overtime.EmployeeName, MinuteText(overtime.ODateStart), MinuteText(overtime.ODateEnd),
            QString::number(overtime.OMinutes), RateText(overtime.OTRate), overtime.Subscriber, overtime.Memo};
}

QStringList SourceSignRow(const CSourceSign& sign, int ruleMode, const QString& roleText)
{
    return {sign.Code, sign.EmployeeName, MinuteText(sign.AriseTime), ruleMode != 0 ? roleText : QString(),
            sign.Subscriber, sign.Memo};
}

QDateTime ReadRowTime(const QString& text, const QString& seconds)
{
    return QDateTime::fromString(text + seconds, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// A row with too few columns reads as empty text instead of being indexed past its end; toInt then
// gives 0.
QString Column(const QStringList& row, int index)
{
    return index < row.size() ? row.at(index) : QString();
}
} // namespace

COvertime OvertimeFromRow(const QStringList& row, int employeeId)
{
    COvertime overtime;
    overtime.EmployeeID = employeeId;
    overtime.Code = Column(row, 0);
    overtime.EmployeeName = Column(row, 1);
    overtime.ODateStart = ReadRowTime(Column(row, 2), QStringLiteral(":00"));
    // A shown end of 18:30 comes back as 18:30:59, so the end minute is covered in full.
    overtime.ODateEnd = ReadRowTime(Column(row, 3), QStringLiteral(":59"));
    overtime.OMinutes = Column(row, 4).toInt();
    overtime.OTRate = RateFromRowText(Column(row, 5));
    overtime.Subscriber = Column(row, 6);
    overtime.Memo = Column(row, 7);
    return overtime;
}

quint64 SourceSignRowData(const CSourceSign& sign)
{
    // The uint32_t cast keeps a negative id from spreading its sign into the role bits. Ordinal 1
    // with employee 7 gives 0x100000007.
    return quint64(sign.Ordinal) << 32 | uint32_t(sign.EmployeeID);
}

CSourceSign SourceSignFromRow(const QStringList& row, quint64 data, const QString& outText)
{
    CSourceSign sign;
    sign.EmployeeID = int(uint32_t(data));
    sign.Code = Column(row, 0);
    sign.EmployeeName = Column(row, 1);
    sign.AriseTime = ReadRowTime(Column(row, 2), QStringLiteral(":00"));
    const QString role = Column(row, 3);
    sign.Ordinal = role.isEmpty() ? uint8_t(data >> 32) : role.compare(outText, Qt::CaseInsensitive) == 0 ? 1 : 0;
    sign.Subscriber = Column(row, 4);
    sign.Memo = Column(row, 5);
    return sign;
}

} // namespace at_records
