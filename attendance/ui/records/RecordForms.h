#pragma once

// The rules of the leave, overtime and manual-sign dialogs, without widgets: each form holds the
// record being written, the values it was opened with, and which properties count as changed.
// A dialog hands every edit to its form and writes back the values the form moved.

#include "attendance/engine/Registrations.h"
#include "core/TextConvert.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>

namespace at_records {

// The language sections of the three record kinds.
inline constexpr unsigned kLeaveSection = 0xD0010007;
// (1, kLeaveSection, kLeaveTypeText + type): the name of a leave type.
inline constexpr unsigned kLeaveTypeText = 24;
inline constexpr unsigned kOvertimeSection = 0xD0010008;
inline constexpr unsigned kSourceSignSection = 0xD0010009;

inline constexpr int kTextLimit = 100;     // approver, memo, name
inline constexpr int kCodeLimit = 20;
inline constexpr int kLeaveSpanDays = 365;  // the end of a leave lies at most this far after its start
inline constexpr int kOvertimeSpanMinutes = 1439;
inline constexpr int kWorkMinutesMin = 5;
inline constexpr int kWorkMinutesMax = 1440;

// "hh:mm" of hour * 256 + minute; the hour may be 24 or more.
QString ClockText(uint16_t time);
// "%d.%d" of a rate in tenths.
QString RateText(uint8_t tenths);
// The rate digits as the rate property edits them ("%02d": 23 for 2.3).
QString RateDigits(uint8_t tenths);
// The tenths the rate property's text stands for ("2.3", "23" or "2_3" read as digits); 0 when no digit.
uint8_t RateFromText(const QString& text);
// The tenths a list row's rate text shows ("%d.%d": "12.5" is 125); 0 when it does not read.
uint8_t RateFromRowText(const QString& text);
// The approver offered by a new dialog: the stored one cut to the text limit.
QString ApproverOffered(const QString& stored);
// The approver kept in the profile ("AttReg"/"Subscriber") for the next dialog of any record kind.
QString StoredApprover();
void StoreApprover(const QString& approver);

// The box an update shows when LeaveFind gave `rc`: text 82 followed by the error text (rc < 0)
// or by text 83 (0, the leave is gone); empty when the leave was read.
QString LeaveFindMessage(int rc);

// What OK leads to.
enum class OkOutcome { Unchanged, Refused, Confirm };

// What every form holds: the record being written, the values it was opened with, add or edit.
template <class R>
class RecordForm {
public:
    const R& Record() const { return m_record; }
    bool Edit() const { return m_edit; }
    void SetSubscriber(const QString& text) { m_record.Subscriber = LeftWhole(text, kTextLimit); }
    void SetMemo(const QString& text) { m_record.Memo = LeftWhole(text, kTextLimit); }

protected:
    RecordForm(const R& record, bool edit) : m_original(record), m_record(record), m_edit(edit) {}

    R m_original;
    R m_record;
    bool m_edit;
};

// ---- leave ----
class LeaveForm : public RecordForm<CLeave1> {
public:
    enum Property {
        Code, Name, Type, DateStart, DateEnd, TimeStart, TimeEnd, ArriveFlag, ArriveLimit, WorkFlag, WorkTimes,
        Subscriber, Memo, PropertyCount
    };
    static constexpr unsigned kRefusalText = 81;

    // mode: the global rule's Mode (0 basic, else extended).
    LeaveForm(const CLeave1& record, bool edit, int ruleMode);

    // The leave types offered: 0 and 1 in basic mode, 0 to 2 otherwise.
    QVector<int> TypeOptions() const;
    // Times past 24:00 are allowed in extended mode.
    bool Hours48() const { return m_mode != 0; }
    static bool ShownFor(int property, int leaveType);
    bool Shown(int property) const { return ShownFor(property, m_record.LeaveType); }
    bool Enabled(int property) const;

    void SetType(int type);
    // The date setters move the other date to keep start <= end <= start + 365 days; the moved
    // property is returned (-1 when none moved).
    int SetStartDate(const QDate& date);
    int SetEndDate(const QDate& date);
    // The time setters keep start <= end the same way.
    int SetStartTime(uint16_t time);
    int SetEndTime(uint16_t time);
    void SetArriveFlag(bool on) { m_record.ArriveLimitFlag = on ? 1 : 0; }
    void SetArriveLimit(uint16_t time) { m_record.ArriveLimit = time; }
    void SetWorkFlag(bool on) { m_record.WorkTimesFlag = on ? 1 : 0; }
    void SetWorkTimes(int minutes);

    // Whether a property carries a change: every one in add mode, else a value that differs from
    // the one the dialog opened with.
    bool Modified(int property) const;
    // Bit n for each changed property n among 2..12 that is shown; OK is available while it is not 0.
    uint32_t Mask() const;
    // Type 2 needs the arrival limit or the work minutes.
    OkOutcome OnOk() const;

private:
    int m_mode;
};

// ---- overtime ----
class OvertimeForm : public RecordForm<COvertime> {
public:
    enum Property { Code, Name, Start, End, Minutes, Subscriber, Memo, Rate };

    OvertimeForm(const COvertime& record, bool edit);

    // Whole minutes from start to end (rounded to the second first), the end minute included.
    static int MinutesOf(const QDateTime& start, const QDateTime& end);

    // The setters keep start <= end <= start + 1439 minutes and recompute the minutes: a start or
    // end that crosses the other pulls it along; a span too long moves the end. The property
    // rewritten is returned (-1 when none).
    int SetStart(const QDateTime& start);
    int SetEnd(const QDateTime& end);
    void SetRate(uint8_t tenths) { m_record.OTRate = tenths; }

    bool Modified(int property) const;
    uint32_t Mask() const;
    OkOutcome OnOk() const { return Mask() ? OkOutcome::Confirm : OkOutcome::Unchanged; }
};

// ---- manual sign ----
class SourceSignForm : public RecordForm<CSourceSign> {
public:
    enum Property { Code, Name, Time, Role, Subscriber, Memo };

    SourceSignForm(const CSourceSign& record, bool edit, int ruleMode);

    // The in/out choice exists only in extended mode.
    bool RoleShown() const { return m_mode != 0; }
    void SetTime(const QDateTime& time) { m_record.AriseTime = time; }
    void SetOrdinal(int ordinal) { m_record.Ordinal = uint8_t(ordinal == 1 ? 1 : 0); }

    bool Modified(int property) const;
    uint32_t Mask() const;
    OkOutcome OnOk() const { return Mask() ? OkOutcome::Confirm : OkOutcome::Unchanged; }

private:
    int m_mode;
};

} // namespace at_records
