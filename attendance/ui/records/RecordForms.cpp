/*
 * Converts times and rates between stored numbers and text, keeps the last approver in the
 * profile, and decides how an edited record behaves. Each form compares its working record with
 * the copy taken at opening; a setter changes only the working record and repairs a start and end
 * that no longer fit together. Modified answers for one property, Mask gathers those answers into
 * bits, and OnOk turns the mask into an outcome. In add mode every property counts as changed, so
 * the mask then tells which values apply, not which were edited.
 */
#include "attendance/ui/records/RecordForms.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "core/TextConvert.h"

#include <algorithm>
#include <cmath>

namespace at_records {

// 2078 gives "08:30" and 6430 gives "25:30", a time on the following day.
QString ClockText(uint16_t time)
{
    return QString::asprintf("%02d:%02d", time / 256, time % 256);
}

QString RateText(uint8_t tenths)
{
    return QString::asprintf("%d.%d", tenths / 10, tenths % 10);
}

// The leading zero keeps a small rate in the tenths place: 5 becomes "05", which RateFromText
// reads back as 5, or 0.5.
QString RateDigits(uint8_t tenths)
{
    return QString::asprintf("%02d", int(tenths));
}

// Takes the first two digits and skips everything else, so "2.3" runs 2, then 2 * 10 + 3 = 23. A
// lone "7" is 7 tenths. Two digits give at most 99, which fits the byte.
uint8_t RateFromText(const QString& text)
{
    int value = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c.isDigit() && digits < 2) {
            value = value * 10 + c.digitValue();
            ++digits;
        }
    }
    return uint8_t(value);
}

// Stricter than RateFromText: exactly one point, with a number on both sides and a single-digit
// value after it. "2" and "1.25" give 0. Results over the byte's range are capped, so "30.0" gives
// 255 and not a wrapped 300.
uint8_t RateFromRowText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    bool wholeRead = false;
    bool tenthRead = false;
    const int whole = parts.value(0).toInt(&wholeRead);
    const int tenth = parts.value(1).toInt(&tenthRead);
    if (parts.size() != 2 || !wholeRead || !tenthRead || whole < 0 || tenth < 0 || tenth > 9)
        return 0;
    return uint8_t(std::min(whole * 10 + tenth, 255));
}

QString ApproverOffered(const QString& stored)
{
    return LeftWhole(stored, kTextLimit);
}

// A positive rc means the leave was read, so callers can take an empty result as nothing to show.
QString LeaveFindMessage(int rc)
{
    if (rc > 0)
        return QString();
    const QString reason = rc < 0 ? HarbixGetErrorMessage(rc) : LangText(1, kLeaveSection, 83);
    return LangText(1, kLeaveSection, 82) + QLatin1Char('\n') + reason;
}

namespace {
const QString kApproverContainer = QStringLiteral("AttReg");
const QString kApproverKey = QStringLiteral("Subscriber");
} // namespace

// GetString names only the key, so the container has to be found first. Without the container the
// approver is empty.
QString StoredApprover()
{
    CPropertiesManager* profile = GetGlobalPropMgr();
    if (!profile->FindContainer(kApproverContainer, 1))
        return QString();
    return ApproverOffered(profile->GetString(kApproverKey));
}

// Does nothing when the container is not found; the caller is not told. The text is cut here as
// well as on reading, so a longer value already in the profile is also limited.
void StoreApprover(const QString& approver)
{
    CPropertiesManager* profile = GetGlobalPropMgr();
    if (profile->FindContainer(kApproverContainer, 1))
        profile->SetProperty(kApproverKey, LeftWhole(approver, kTextLimit));
}


// ---- leave ----

LeaveForm::LeaveForm(const CLeave1& record, bool edit, int ruleMode)
    : RecordForm(record, edit), m_mode(ruleMode)
{
}

QVector<int> LeaveForm::TypeOptions() const
{
    return m_mode == 0 ? QVector<int>{0, 1} : QVector<int>{0, 1, 2};
}

// Code, name, type, start date, approver and memo fall to the default and are shown for every
// type. A new type-dependent property needs a case here, or it appears and counts in Mask
// everywhere.
bool LeaveForm::ShownFor(int property, int leaveType)
{
    switch (property) {
    case DateEnd:
        return leaveType == LeaveKind::WholeDays;
    case TimeStart:
    case TimeEnd:
        return leaveType == LeaveKind::PartOfDay;
    case ArriveFlag:
    case ArriveLimit:
    case WorkFlag:
    case WorkTimes:
        return leaveType == LeaveKind::DaySettings;
    default:
        return true;
    }
}

// The arrival limit and the work minutes can be edited only while their flag is set. This is
// separate from Shown: a disabled value still counts in Mask if it differs.
bool LeaveForm::Enabled(int property) const
{
    switch (property) {
    case Code:
    case Name:
        return false;
    case ArriveLimit:
        return m_record.ArriveLimitFlag != 0;
    case WorkTimes:
        return m_record.WorkTimesFlag != 0;
    default:
        return true;
    }
}

// The values of the other types are left in the record, so switching back brings them up again.
// Mask ignores them while they are hidden.
void LeaveForm::SetType(int type)
{
    m_record.LeaveType = uint8_t(type);
}

// An end before the new start is set to the start. An end too far away is pulled in: start 1
// January 2023 with end 1 March 2024 is 425 days, so the end becomes 1 January 2024. Exactly 365
// days is allowed. The end is adjusted even while the type hides it.
int LeaveForm::SetStartDate(const QDate& date)
{
    const QTime midnight(0, 0);
    m_record.LDateStart = QDateTime(date, midnight);
    const QDate end = m_record.LDateEnd.date();
    if (date > end) {
        m_record.LDateEnd = QDateTime(date, midnight);
        return DateEnd;
    }
    if (date.daysTo(end) > kLeaveSpanDays) {
        m_record.LDateEnd = QDateTime(date.addDays(kLeaveSpanDays), midnight);
        return DateEnd;
    }
    return -1;
}

// The mirror of SetStartDate: the date just entered stands and the start gives way, also when the
// span is too long. OvertimeForm::SetEnd differs there.
int LeaveForm::SetEndDate(const QDate& date)
{
    const QTime midnight(0, 0);
    m_record.LDateEnd = QDateTime(date, midnight);
    const QDate start = m_record.LDateStart.date();
    if (start > date) {
        m_record.LDateStart = QDateTime(date, midnight);
        return DateStart;
    }
    if (start.daysTo(date) > kLeaveSpanDays) {
        m_record.LDateStart = QDateTime(date.addDays(-kLeaveSpanDays), midnight);
        return DateStart;
    }
    return -1;
}

// Packed times compare in clock order because the minute stays below 256: 08:59 is 2107 and 09:00
// is 2304. Equal start and end are accepted.
int LeaveForm::SetStartTime(uint16_t time)
{
    m_record.TimeStart = time;
    if (time > m_record.TimeEnd) {
        m_record.TimeEnd = time;
        return TimeEnd;
    }
    return -1;
}

int LeaveForm::SetEndTime(uint16_t time)
{
    m_record.TimeEnd = time;
    if (m_record.TimeStart > time) {
        m_record.TimeStart = time;
        return TimeStart;
    }
    return -1;
}

void LeaveForm::SetWorkTimes(int minutes)
{
    // Bounded before the cast, so that a negative or very large number cannot wrap: 0 becomes 5
    // and 2000 becomes 1440.
    m_record.WorkTimes = uint16_t(qBound(kWorkMinutesMin, minutes, kWorkMinutesMax));
}

bool LeaveForm::Modified(int property) const
{
    if (!m_edit)
        return true;
    const CLeave1& a = m_record;
    const CLeave1& b = m_original;
    switch (property) {
    case Type: return a.LeaveType != b.LeaveType;
    // Only the day counts. The setters put the time at midnight, so a stored time of day must not
    // make an untouched date look changed.
    case DateStart: return a.LDateStart.date() != b.LDateStart.date();
    case DateEnd: return a.LDateEnd.date() != b.LDateEnd.date();
    case TimeStart: return a.TimeStart != b.TimeStart;
    case TimeEnd: return a.TimeEnd != b.TimeEnd;
    // Flags compare as on or off, because the setter writes 1 while a stored flag may be another
    // nonzero value.
    case ArriveFlag: return (a.ArriveLimitFlag != 0) != (b.ArriveLimitFlag != 0);
    case ArriveLimit: return a.ArriveLimit != b.ArriveLimit;
    case WorkFlag: return (a.WorkTimesFlag != 0) != (b.WorkTimesFlag != 0);
    case WorkTimes: return a.WorkTimes != b.WorkTimes;
    case Subscriber: return a.Subscriber != b.Subscriber;
    case Memo: return a.Memo != b.Memo;
    default: return false;
    }
}

// Starts at Type, since code and name cannot be edited. A new whole-days leave gives bits 2, 3, 4,
// 11 and 12, which is 0x181C. The shown test matters most in add mode, where Modified is true for
// everything.
uint32_t LeaveForm::Mask() const
{
    uint32_t mask = 0;
    for (int property = Type; property < PropertyCount; ++property) {
        if (Modified(property) && Shown(property))
            mask |= 1u << property;
    }
    return mask;
}

OkOutcome LeaveForm::OnOk() const
{
    // Tested before the refusal, so an untouched record closes as unchanged even if it would be
    // refused.
    if (Mask() == 0)
        return OkOutcome::Unchanged;
    if (m_record.LeaveType == LeaveKind::DaySettings && !m_record.ArriveLimitFlag && !m_record.WorkTimesFlag)
        return OkOutcome::Refused;
    return OkOutcome::Confirm;
}

// ---- overtime ----

OvertimeForm::OvertimeForm(const COvertime& record, bool edit) : RecordForm(record, edit)
{
    // The minutes of the incoming record are replaced by the computed ones, so the dialog opens
    // with a figure that matches the two times.
    m_record.OMinutes = MinutesOf(m_record.ODateStart, m_record.ODateEnd);
}

// 18:00 to 20:00 is 7200 seconds, 120 + 1 = 121 minutes; equal times give 1, and the longest span
// of 1439 gives 1440, a full day. The floor matters when the end lies before the start: -30
// seconds gives 0, where truncation would give 1.
int OvertimeForm::MinutesOf(const QDateTime& start, const QDateTime& end)
{
    const auto toSecond = [](const QDateTime& t) { return (t.toMSecsSinceEpoch() + 500) / 1000; };
    const qint64 seconds = toSecond(end) - toSecond(start);
    return int(std::floor(double(seconds) / 60.0)) + 1;
}

// If the new start passes the end, both become equal and the minutes 1. The minutes are computed
// last, after any move of the end.
int OvertimeForm::SetStart(const QDateTime& start)
{
    int moved = -1;
    m_record.ODateStart = start;
    if (start > m_record.ODateEnd) {
        m_record.ODateEnd = start;
        moved = End;
    } else if (start.secsTo(m_record.ODateEnd) > qint64(kOvertimeSpanMinutes) * 60) {
        m_record.ODateEnd = start.addSecs(qint64(kOvertimeSpanMinutes) * 60);
        moved = End;
    }
    m_record.OMinutes = MinutesOf(m_record.ODateStart, m_record.ODateEnd);
    return moved;
}

int OvertimeForm::SetEnd(const QDateTime& end)
{
    int moved = -1;
    m_record.ODateEnd = end;
    if (m_record.ODateStart > end) {
        m_record.ODateStart = end;
        moved = Start;
    } else if (m_record.ODateStart.secsTo(end) > qint64(kOvertimeSpanMinutes) * 60) {
        // The start stays: an end too far after it is pulled back to the longest span.
        m_record.ODateEnd = m_record.ODateStart.addSecs(qint64(kOvertimeSpanMinutes) * 60);
        moved = End;
    }
    m_record.OMinutes = MinutesOf(m_record.ODateStart, m_record.ODateEnd);
    return moved;
}

// Times compare by whole minutes because the dialog's rows go no finer: 18:00:40 and 18:00:00
// count as equal.
bool OvertimeForm::Modified(int property) const
{
    if (!m_edit)
        return true;
    const auto minute = [](const QDateTime& t) { return t.toSecsSinceEpoch() / 60; };
    switch (property) {
    case Start: return minute(m_record.ODateStart) != minute(m_original.ODateStart);
    case End: return minute(m_record.ODateEnd) != minute(m_original.ODateEnd);
    case Rate: return m_record.OTRate != m_original.OTRate;
    case Subscriber: return m_record.Subscriber != m_original.Subscriber;
    case Memo: return m_record.Memo != m_original.Memo;
    default: return false;
    }
}

// Minutes is left out because it follows from start and end. It has to be left out here, as
// Modified answers true for it in add mode. A new record gives bits 2, 3, 5, 6 and 7, which is
// 236.
uint32_t OvertimeForm::Mask() const
{
    uint32_t mask = 0;
    for (int property : {Start, End, Subscriber, Memo, Rate}) {
        if (Modified(property))
            mask |= 1u << property;
    }
    return mask;
}

// ---- manual sign ----

SourceSignForm::SourceSignForm(const CSourceSign& record, bool edit, int ruleMode)
    : RecordForm(record, edit), m_mode(ruleMode)
{
}

bool SourceSignForm::Modified(int property) const
{
    if (!m_edit)
        return true;
    const auto minute = [](const QDateTime& t) { return t.toSecsSinceEpoch() / 60; };
    switch (property) {
    case Time: return minute(m_record.AriseTime) != minute(m_original.AriseTime);
    case Role: return RoleShown() && m_record.Ordinal != m_original.Ordinal;
    case Subscriber: return m_record.Subscriber != m_original.Subscriber;
    case Memo: return m_record.Memo != m_original.Memo;
    default: return false;
    }
}

// The role test is repeated here because Modified returns true in add mode before reaching its
// own. A new sign gives 52 in basic mode and 60 in extended mode, where bit 3 joins.
uint32_t SourceSignForm::Mask() const
{
    uint32_t mask = 0;
    for (int property : {Time, Role, Subscriber, Memo}) {
        if (Modified(property) && (property != Role || RoleShown()))
            mask |= 1u << property;
    }
    return mask;
}

} // namespace at_records
