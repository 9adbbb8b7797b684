/*
 * Turns database rows into the fixed-layout records a controller takes, and sends card holders to
 * it. The row readers work on the current row of a query the caller has already run; they neither
 * move the cursor nor report a read error. Packed integers from the database are split by shifts
 * and masks, so the results do not depend on the host's byte order. For holders, the select text,
 * the reader that takes its columns by position and the sender form one chain, and a change to the
 * first must be carried into the second.
 */
#include "access/service/DownloadRecords.h"

#include "access/service/AccessRecords.h"
#include "access/service/ControllerDates.h"
#include "access/service/Downloads.h"
#include "access/service/HostAddress.h"
#include "access/service/PinSecret.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

namespace {
void PutWord(uint8_t* out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}
} // namespace

// The running index n equals 3 * day + segment - 1, so W2Seg3 is entry 8 and fills bytes 32 to 35;
// 21 entries of 4 bytes make the 84.
std::array<uint8_t, PELLOGEN_WEEK_BYTES> WeekTableOf(CDataBase& row)
{
    std::array<uint8_t, PELLOGEN_WEEK_BYTES> table{};
    int n = 0;
    for (int day = 0; day < 7; ++day)
        for (int segment = 1; segment <= 3; ++segment, ++n)
            PutWord(&table[size_t(4 * n)], quint32(row.GetField(QStringLiteral("W%1Seg%2").arg(day).arg(segment)).toLongLong()));
    return table;
}

std::array<uint8_t, PELLOGEN_HOLIDAY_BYTES> HolidayTableOf(CDataBase& row)
{
    std::array<uint8_t, PELLOGEN_HOLIDAY_BYTES> table{};
    for (int k = 0; k < 16; ++k)
        PutWord(&table[size_t(4 * k)], quint32(row.GetField(QStringLiteral("Date%1").arg(k + 1)).toLongLong()));
    // A pair that is no day of any year (30 February, day 0, month 13) is no holiday: it goes as an
    // unused entry, as the schedule's page shows it, never as a date the controller cannot hold.
    constexpr int kLeapYear = 2008;
    // Each pair is month, then day: a Date1 of 0x05011D02 gives bytes 02 1D 01 05, which are 29
    // February and 5 January. The year must be a leap year, or 29 February would be wiped as
    // invalid.
    for (size_t i = 0; i < table.size(); i += 2)
        if (!QDate(kLeapYear, table[i], table[i + 1]).isValid())
            table[i] = table[i + 1] = 0xFF;
    return table;
}

OutputLink OutputLinkOf(quint32 outInMode, int modeShift, quint8 delay, quint32 outIn)
{
    // Position k of the result takes the nibble at the k-th shift, so an outIn of 0x1000 sets K[0]
    // to 1 and leaves the others 0. Bits 28 to 31 are not read.
    static const int kFieldShifts[7] = {12, 16, 8, 4, 0, 20, 24};
    OutputLink link;
    link.mode.Mode = int32_t((outInMode >> modeShift) & 0x3);
    link.mode.Delay = delay;
    for (int k = 0; k < 7; ++k)
        link.inputs.K[k] = int32_t((outIn >> kFieldShifts[k]) & 0xF);
    return link;
}

ReaderParam ReaderParamOf(CDataBase& row, std::u16string& urgency)
{
    const int auth = row.GetField(QStringLiteral("AuthMode")).toInt();
    urgency = row.GetField(QStringLiteral("UrgencyCode")).toString().toStdU16String();
    ReaderParam p{};
    p.AuthModeLow = auth & 0xF;
    p.AuthModeHigh = (auth >> 4) & 0xF;
    p.FirstAuth = row.GetField(QStringLiteral("FirstAuth")).toInt();
    p.RemoteAuth = row.GetField(QStringLiteral("RemoteAuth")).toInt() != 0 ? 1 : 0;
    p.ExtraAuth = row.GetField(QStringLiteral("ExtraAuth")).toInt();
    // This pointer reaches into the caller's string, which must stay alive and unchanged for as
    // long as the record is used.
    p.UrgencyCode = urgency.c_str();
    return p;
}

ReaderProtocolSetting ReaderProtocolOf(quint32 value)
{
    ReaderProtocolSetting s;
    // Bit 31 selects the custom format. With it clear, the shift by 30 below can only give 0 or 1,
    // so 2 is left to mean custom.
    if (value & 0x80000000u) {
        s.custom = true;
        // Five six-bit fields, not stored in ascending order: 0x9A000000 gives fields[0] = 26 and
        // zeros elsewhere.
        const int shifts[5] = {24, 18, 0, 6, 12};
        for (int i = 0; i < 5; ++i)
            s.fields[i] = int((value >> shifts[i]) & 63);
        s.protocol = 2;
    } else {
        s.protocol = int(value >> 30);
    }
    return s;
}

// The column order is a contract with CardHolderOf, which reads by index. The text ends after the
// joins, so a caller can append a WHERE; its parameters then follow the controller's ID. Masking
// CardLow makes a value stored as negative compare as unsigned.
QString HolderSelect()
{
    // A controller keeps one card per employee: of several, the first in number order (as the
    // card list shows them) goes, so that each holder is one row.
    return QStringLiteral(
        "SELECT e.EmployeeID, e.EmployeeName, e.EmployeesID, e.Flag, e.ValidNum, e.ValidDate, e.Password, e.ModifyFlag, "
        "c.CardLow, c.CardHigh, l.LiftLvl1, l.LiftLvl2, l.LiftLvl3, f.Template, f.Template1, f.Template2 "
        "FROM Employee e LEFT JOIN Card c ON c.EmployeeID = e.EmployeeID AND NOT EXISTS (SELECT 1 FROM Card k "
        "WHERE k.EmployeeID = e.EmployeeID AND (k.CardHigh < c.CardHigh OR (k.CardHigh = c.CardHigh "
        "AND (k.CardLow & 4294967295) < (c.CardLow & 4294967295)))) "
        "LEFT JOIN Lift l ON l.EmployeeID = e.EmployeeID AND l.CtrlID = ? "
        "LEFT JOIN Fingerprint f ON f.EmpID = e.EmployeeID");
}

CardHolder CardHolderOf(CDataBase& row)
{
    CardHolder h;
    h.employeeId = row.GetField(0).toInt();
    h.name = row.GetField(1).toString();
    h.group = row.GetField(2).toInt();
    h.flag = row.GetField(3).toInt();
    h.validNum = row.GetField(4).toInt();
    h.validDate = ParseDbDate(row.GetField(5).toString());
    h.pin = ReadPin(row.GetField(6).toString());
    h.mark = row.GetField(7).toInt();
    // The left join yields NULL here when the employee has no card; both number words then stay 0.
    h.hasCard = !row.IsNullField(8);
    if (h.hasCard) {
        h.cardLow = uint32_t(row.GetField(8).toLongLong());
        h.cardHigh = uint32_t(row.GetField(9).toLongLong());
    }
    for (int i = 0; i < 3; ++i) {
        h.lift[i] = row.IsNullField(10 + i) ? -1 : row.GetField(10 + i).toInt();
        h.templates[i] = row.GetField(13 + i).toString();
    }
    return h;
}

bool IsFingerprintController(quint32 type) { return type >= 0x10260 && type <= 0x10280; }

bool HolderHasTemplate(const CardHolder& h)
{
    return !h.templates[0].isEmpty() || !h.templates[1].isEmpty() || !h.templates[2].isEmpty();
}

int SendCardHolder(CtrlHandle handle, const CardHolder& h, int replace, bool fingerprintController, bool remove,
                   bool deleteMissingFingers, ProgressReport* report)
{
    // The card record holds bare pointers to these two strings, so they must outlive the
    // QV_CT_SetCard call.
    const std::u16string pin = h.pin.toStdU16String();
    const std::u16string name = h.name.toStdU16String();
    CardParam card{};
    card.EmployeesID = h.group;
    // The last two are swapped: Option[3] comes from bit 4 and Option[4] from bit 3, so a flag of
    // 8 sets Option[4].
    const int optionBits[5] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; ++i)
        card.Option[i] = (h.flag >> optionBits[i]) & 1;
    // A stored date the controllers cannot hold would reach them as another one: they get the
    // nearest they hold, and a card that expires there is named.
    const QDateTime validity = controller_dates::ValidityFor(h.validDate);
    const bool validityMoved = !remove && (h.flag & EmployeeFlag::Expires) && !controller_dates::HoldsValidity(h.validDate);
    const QDate d = validity.date();
    const QTime t = validity.time();
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the other
    // days alone.
    card.ValidDate = SystemTime{uint16_t(d.year()), uint16_t(d.month()), uint16_t(d.dayOfWeek() % 7), uint16_t(d.day()),
                                uint16_t(t.hour()), uint16_t(t.minute()), uint16_t(t.second()), 0};
    card.ValidNum = h.validNum;
    card.Password = pin.c_str();
    card.EmployeeName = name.c_str();
    card.LiftLvl1 = h.lift[0];
    card.LiftLvl2 = h.lift[1];
    card.LiftLvl3 = h.lift[2];
    const bool pinOnly = !remove && !h.hasCard;
    const uint32_t low = remove ? 0xFFFFFFFFu : h.cardLow;
    const uint32_t high = remove ? 0xFFFFFFFFu : h.cardHigh;
    int result = QV_CT_SetCard(handle, uint32_t(h.employeeId), pinOnly ? 1 : 0, low, high, replace, &card);
    if (result >= 0 && validityMoved && report)
        report->Failure(ProgressCardValidityMoved, h.name, ServiceError::ValidityNotHeld);
    if (result < 0 || !fingerprintController)
        return result;
    for (int finger = 0; finger < 3; ++finger) {
        uint8_t bytes[PELLOGEN_FINGERPRINT_BYTES];
        // Only a template that decodes to the full length counts as present; a shorter one is
        // handled like a finger not enrolled.
        const bool present = !remove && HexStringToBytes(h.templates[finger], PELLOGEN_FINGERPRINT_BYTES, bytes)
                                            == PELLOGEN_FINGERPRINT_BYTES;
        if (present)
            result = QV_CT_SetFingerprint(handle, replace, uint32_t(h.employeeId), finger, bytes);
        else if (remove || deleteMissingFingers)
            result = QV_CT_SetFingerprint(handle, 1, uint32_t(h.employeeId), finger, nullptr);
        if (result < 0)
            return result;
    }
    return result;
}
