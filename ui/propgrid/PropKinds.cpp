/*
 * Turns the values of several kinds of property row into text, into an in-place editor and back.
 * For date, time and address rows CreateInPlaceEdit fills the plan, OnInPlaceEditCreated loads the
 * opened editor and OnUpdateValue reads it back, where false means the input is refused and the
 * old value stays. An accepted value goes into m_value first, and m_grid is told afterwards, so
 * that it finds the new value. Rows with a button run a dialog or a callback in OnClickButton
 * instead, take the result and hand the focus back. Both m_editor and m_grid can be null, so code
 * that may run without them tests them first.
 */
#include "ui/propgrid/PropKinds.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "core/SafeFileWrite.h"
#include "core/StandardError.h"
#include "core/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {

// Laid out like "09:30" with blank digits, so that a row with differing values loads the masked
// editor with blanks; OnUpdateValue then recognises the untouched input as four blanks.
const QString kTimeMultiText = QStringLiteral("  :  ");
const QString kAddressMultiText = QStringLiteral("   .   .   .   ");
constexpr int kMaxHour = 23;
constexpr int kMaxHour48 = 47;
constexpr int kMaxMinute = 59;
constexpr unsigned kMaxOctet = 255;
// The order must match DateFields and the format parts in DateTimePickerFormat, since all are
// indexed together; JoinDateFields also relies on the time starting at index 3.
constexpr unsigned kDateFieldFlags[6] = {kDtYear, kDtMonth, kDtDay, kDtHour, kDtMinute, kDtSecond};

// Joins the six fields of a date (year first) as the shown-field flags say: dashes inside the
// date, a blank between date and time, colons inside the time.
QString JoinDateFields(const std::array<QString, 6>& fields, unsigned flags)
{
    QString text;
    const auto shown = [flags](int i) { return (flags & kDateFieldFlags[i]) != 0; };
    const bool hasDatePart = (flags & (kDtYear | kDtMonth | kDtDay)) != 0;
    bool timeStarted = false;
    for (int i = 0; i < 6; ++i) {
        if (!shown(i))
            continue;
        // The first time field shown gets the blank, whichever it is, and only when a date part
        // stands before it. Year, month, hour and minute give "2026-12 09:30"; minute and second
        // alone give "30:15".
        if (i >= 3 && !timeStarted) {
            timeStarted = true;
            if (hasDatePart)
                text += u' ';
        } else if (i != 0 && i != 3 && shown(i - 1)) {
            // A separator needs the field directly before it to be shown as well, so a gap in the
            // flags joins its neighbours without one.
            text += i < 3 ? u'-' : u':';
        }
        text += fields[size_t(i)];
    }
    return text;
}

// An invalid date gives -1 in each field, a value no valid month, day or time part has, so it
// differs from a valid date in those fields while two invalid dates compare as equal.
std::array<int, 6> DateFields(const QDateTime& date)
{
    if (!date.isValid())
        return {-1, -1, -1, -1, -1, -1};
    const QDate d = date.date();
    const QTime t = date.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

// sscanf's "%<width>u" repeated `count` times over text: blanks before a number are skipped,
// a number is at most `width` characters; numbers that cannot be read are 0.
std::vector<unsigned> ScanFields(const QString& text, int width, int count)
{
    // Starts with all zeros, so the result has `count` entries even when reading stops early, and
    // callers can index it without checking its size.
    std::vector<unsigned> values(size_t(count), 0);
    int pos = 0;
    for (int n = 0; n < count; ++n) {
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
        int digits = 0;
        unsigned value = 0;
        // The width ends a number where no separator does: "0930" with width 2 gives 9 and 30. The
        // widths used here, 2 and 3, also keep the value far from overflow.
        while (pos < text.size() && digits < width && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + unsigned(text[pos].unicode() - u'0');
            ++pos;
            ++digits;
        }
        if (digits == 0)
            break;  // sscanf stops at the first field it cannot read
        values[size_t(n)] = value;
    }
    return values;
}

// A blank at the first place of a field becomes '0', and then a blank at its second place too.
void ZeroBlankFieldStarts(QString& text, std::initializer_list<int> starts)
{
    // ScanFields skips blanks, so an empty field would take the next field's number. An address
    // typed as "10", blank, "1", "5" would read as 10, 1, 5, 0; with the blank field zeroed it
    // reads as 10, 0, 1, 5.
    for (int pos : starts) {
        if (pos < text.size() && text[pos] == u' ') {
            text[pos] = u'0';
            if (pos + 1 < text.size() && text[pos + 1] == u' ')
                text[pos + 1] = u'0';
        }
    }
}

// Gives a * b / c rounded to the nearest integer, halves away from zero, and -1 when c is 0. The
// product is formed in 64 bits so that it cannot overflow before the division. For example 72 * 14
// / 96 is 10.5 and gives 11.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * b;
    const int64_t half = (c > 0 ? c : -c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
    return int(negative ? -magnitude : magnitude);
}

// The picker covers the value column from 3 pixels right of the column's start and 1 pixel below
// the row's top. Without a grid the column is taken to start at 0.
QRect DatePickerRect(const CProperty& row)
{
    const IPropGrid* grid = row.GetOwnerList();
    const int valueStart = grid != nullptr ? grid->GetListRect().left() + grid->GetLeftColumnWidth() : 0;
    const QRect& r = row.GetRect();
    return RectLTRB(valueStart + 3, r.top() + 1, RectRight(r), RectBottom(r));
}

} // namespace

// Goes through the same JoinDateFields as FormatDateFields, so that the open picker and the drawn
// text show the same fields with the same separators.
QString DateTimePickerFormat(unsigned flags)
{
    return JoinDateFields({QStringLiteral("yyyy"), QStringLiteral("MM"), QStringLiteral("dd"), QStringLiteral("HH"),
                           QStringLiteral("mm"), QStringLiteral("ss")},
                          flags);
}

QString FormatDateFields(const QDateTime& date, unsigned flags)
{
    const std::array<int, 6> f = DateFields(date);
    std::array<QString, 6> texts;
    for (size_t i = 0; i < 6; ++i)
        texts[i] = Fmt(i == 0 ? QStringLiteral("%04d") : QStringLiteral("%02d"), f[i]);
    return JoinDateFields(texts, flags);
}

// Hidden fields do not count: with only year, month and day shown, 08:00 and 17:30 on the same day
// are no difference.
bool DateFieldsDiffer(const QDateTime& a, const QDateTime& b, unsigned flags)
{
    const std::array<int, 6> fa = DateFields(a), fb = DateFields(b);
    for (size_t i = 0; i < 6; ++i) {
        if ((flags & kDateFieldFlags[i]) && fa[i] != fb[i])
            return true;
    }
    return false;
}

// ---- CPropDateTime ----

CPropDateTime::CPropDateTime(const QString& name, const QDateTime& value, const QString& description, uint32_t data,
                             unsigned formatFlags)
    : CProperty(name, PropVariant::Date(value), description, data), m_formatFlags(formatFlags)
{
}

// The value is stored first and an open editor then follows it, so that the row and its picker
// show the same date.
void CPropDateTime::SetDate(const QDateTime& date)
{
    SetValue(PropVariant::Date(date));
    if (m_editor)
        m_editor->SetDate(date);
}

void CPropDateTime::ResetOriginalValue()
{
    // The base class goes first, because the editor is then loaded from GetDate, which must
    // already give the restored value.
    CProperty::ResetOriginalValue();
    if (m_editor)
        m_editor->SetDate(GetDate());
}

void CPropDateTime::OnDrawValue(QPainter& painter, QRect rect)
{
    // Moves only the top edge, by the same pixel that DatePickerRect leaves above the picker.
    rect.setTop(rect.top() + 1);
    CProperty::OnDrawValue(painter, rect);
}

QString CPropDateTime::FormatProperty() const
{
    return FormatDateFields(GetDate(), m_formatFlags);
}

bool CPropDateTime::CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText)
{
    plan.kind = PropEditorPlan::Kind::DateTime;
    plan.dateFormat = GetFormat();
    plan.checkBox = IsMultiValue();
    // With no date part shown a calendar has nothing to pick, so a row of time fields alone gets
    // arrows instead.
    plan.upDown = (m_formatFlags & (kDtYear | kDtMonth | kDtDay)) == 0;
    defaultText = false;
    return true;
}

void CPropDateTime::OnInPlaceEditCreated()
{
    // SetDate ticks the picker's check box, so SetNoDate has to come after it; in the other order
    // the row would open with a date given.
    m_editor->SetDate(GetDate());
    // Only a picker with a check box takes "no date": a multi-value row starts without one.
    if (IsMultiValue())
        m_editor->SetNoDate();
    m_editor->SetFocus();
}

void CPropDateTime::AdjustInPlaceEditRect(QRect& edit, QRect& spin)
{
    edit = DatePickerRect(*this);
    spin = QRect();
}

bool CPropDateTime::OnUpdateValue()
{
    // A date the picker cannot hold as typed is refused, not replaced by one it can.
    if (m_editor && m_editor->HoldsRefusedInput())
        return false;
    // Several differing dates stay until a date is typed, stepped or picked: a box ticked alone
    // gives only the date the picker happened to show.
    QDateTime picked;
    // True here means there is nothing to store, not that something was stored: the caller may go
    // on, and the value and the grid are left alone.
    if (!m_editor || NothingGiven() || !m_editor->GetDate(picked) || !picked.isValid())
        return true;
    const bool newlyReplaced = IsMultiValue();
    if (newlyReplaced)
        m_multiValueReplaced = true;
    // Kept before m_value is overwritten, for the comparison below.
    const QDateTime old = GetDate();
    m_value = PropVariant::Date(picked);
    m_editor->SetDate(picked);
    // Confirming the same date is no change, unless the row stood for several differing values:
    // then even an equal date replaces them and the grid has to hear of it.
    if (old.isValid() && old == picked && !newlyReplaced)
        return true;
    if (m_grid != nullptr)
        m_grid->OnPropertyChanged(this);
    return true;
}

bool CPropDateTime::IsValueChanged() const
{
    // A replaced set of differing values counts as changed even if the new value equals the stored
    // original.
    if (m_multiValue && m_multiValueReplaced)
        return true;
    if (m_formatFlags == kDtAll)
        return !(m_value == m_originalValue);
    return DateFieldsDiffer(m_value.ToDate(), m_originalValue.ToDate(), m_formatFlags);
}

bool CPropDateTime::OnCommand()
{
    // The result is dropped: refused input leaves the value as it was, and the command itself
    // still returns false.
    OnUpdateValue();
    return false;
}

// ---- CPropEnableDateTime ----

CPropEnableDateTime::CPropEnableDateTime(const QString& name, const QDateTime& value, const QString& description,
                                         uint32_t data, unsigned formatFlags)
    : CProperty(name, PropVariant::Date(value), description, data), m_formatFlags(formatFlags)
{
}

QDateTime CPropEnableDateTime::GetDate() const
{
    // A row switched off gives an invalid date to the outside, while m_value keeps the last date
    // for the picker to show greyed and for switching on again.
    return m_dateEnabled ? m_value.ToDate() : QDateTime();
}

void CPropEnableDateTime::SetDate(const QDateTime& date, bool enabled)
{
    // The flag is set before SetValue, so that whatever SetValue brings about already sees the new
    // on or off state.
    m_dateEnabled = enabled;
    SetValue(PropVariant::Date(date));
}

void CPropEnableDateTime::SetOrgDate(const QDateTime& date, bool enabled)
{
    m_originalDateEnabled = enabled;
    // An original value of another type is left alone; the enabled flag above is taken over in
    // either case.
    if (m_originalValue.IsEmpty() || m_originalValue.vt() == VT_DATE)
        m_originalValue = PropVariant::Date(date);
}

void CPropEnableDateTime::ResetOriginalValue()
{
    CProperty::ResetOriginalValue();
    m_dateEnabled = m_originalDateEnabled;
    if (m_editor) {
        // Uses m_value rather than GetDate, which is invalid while the row is off: the picker then
        // has a date to show greyed. SetNoDate must follow, because SetDate ticks the box.
        m_editor->SetDate(m_value.ToDate());
        if (!m_dateEnabled)
            m_editor->SetNoDate();
    }
}

void CPropEnableDateTime::CommitModifiedValue()
{
    // The on or off state is kept beside the value, so it needs its own commit here and its own
    // restore in ResetOriginalValue.
    m_originalDateEnabled = m_dateEnabled;
    CProperty::CommitModifiedValue();
}

void CPropEnableDateTime::OnDrawValue(QPainter& painter, QRect rect)
{
    rect.setTop(rect.top() + 1);
    CProperty::OnDrawValue(painter, rect);
}

QString CPropEnableDateTime::FormatProperty() const
{
    if (!m_dateEnabled)
        return LangText(0, 0, 11);
    return FormatDateFields(m_value.ToDate(), m_formatFlags);
}

bool CPropEnableDateTime::CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText)
{
    plan.kind = PropEditorPlan::Kind::DateTime;
    plan.dateFormat = GetFormat();
    plan.checkBox = true;
    // The year alone decides: a row with month and day but no year gets arrows, not a calendar,
    // which would show the weekdays of one particular year.
    plan.upDown = (m_formatFlags & kDtYear) == 0;
    defaultText = false;
    return true;
}

void CPropEnableDateTime::OnInPlaceEditCreated()
{
    QDateTime shown = m_value.ToDate();
    // Without a year the picker shows the leap year the row stores, so that 29 February can be typed.
    if ((m_formatFlags & (kDtYear | kDtDay)) == kDtDay && shown.isValid())
        shown = QDateTime(QDate(kYearForDayOnly, shown.date().month(), shown.date().day()), shown.time());
    m_editor->SetDate(shown);
    if (!m_dateEnabled)
        m_editor->SetNoDate();
    m_editor->SetFocus();
}

void CPropEnableDateTime::AdjustInPlaceEditRect(QRect& edit, QRect& spin)
{
    edit = DatePickerRect(*this);
    spin = QRect();
}

bool CPropEnableDateTime::OnUpdateValue()
{
    if (!m_editor)
        return true;
    if (m_editor->HoldsRefusedInput())
        return false;
    const QDateTime old = m_dateEnabled ? m_value.ToDate() : QDateTime();
    QDateTime picked;
    // GetDate fails when the box is not ticked, so "off" covers both that and a date that is not
    // valid.
    const bool on = m_editor->GetDate(picked) && picked.isValid();
    if (on) {
        // The year is put back to the fixed one before storing, so that a year the picker happened
        // to hold does not make the same month and day look like a change in the comparison below.
        if ((m_formatFlags & (kDtYear | kDtDay)) == kDtDay)
            picked = QDateTime(QDate(kYearForDayOnly, picked.date().month(), picked.date().day()), picked.time());
        m_value = PropVariant::Date(picked);
    }
    // m_dateEnabled still holds the old state here. Off to off changes nothing, and on to on
    // counts only with another date; any switch between the two falls through and is reported.
    // Switching off leaves m_value untouched.
    if (on == m_dateEnabled) {
        if (!on)
            return true;
        if (old.isValid() && old == picked)
            return true;
    }
    m_dateEnabled = on;
    if (m_grid != nullptr)
        m_grid->OnPropertyChanged(this);
    return true;
}

bool CPropEnableDateTime::IsValueChanged() const
{
    if (m_multiValue && m_multiValueReplaced)
        return true;
    // Switching on or off is a change by itself. While both states are off, the dates kept behind
    // them do not matter and are not compared.
    if (m_dateEnabled != m_originalDateEnabled)
        return true;
    if (!m_dateEnabled)
        return false;
    if (m_formatFlags == kDtAll)
        return !(m_value == m_originalValue);
    return DateFieldsDiffer(m_value.ToDate(), m_originalValue.ToDate(), m_formatFlags);
}

bool CPropEnableDateTime::OnCommand()
{
    OnUpdateValue();
    return false;
}

// ---- CPropTime ----

CPropTime::CPropTime(const QString& name, uint16_t time, const QString& description, uint32_t data, bool hours48)
    : CProperty(name, PropVariant::UI2(time), description, data), m_hours48(hours48)
{
}

void CPropTime::ResetOriginalValue()
{
    CProperty::ResetOriginalValue();
    if (m_editor)
        m_editor->SetText(FormatProperty());
}

QString CPropTime::FormatProperty() const
{
    if (IsMultiValue())
        return kTimeMultiText;
    const unsigned word = unsigned(m_value.ToUInt64());
    const auto two = [](unsigned n) { return Fmt(n < 10 ? QStringLiteral("0%u") : QStringLiteral("%u"), n); };
    // The hour is the high byte and the minute the low one: 0x091E is hour 9 and minute 30, shown
    // as "09:30".
    return two(word >> 8 & 0xFF) + u':' + two(word & 0xFF);
}

bool CPropTime::CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText)
{
    plan.kind = PropEditorPlan::Kind::Masked;
    // The blank is a valid character, so that a field can be left or made empty; TimeFields later
    // reads such a field as 0.
    plan.validChars = QStringLiteral(" 0123456789");
    plan.mask = QStringLiteral("dd dd");
    plan.inputTemplate = QStringLiteral("__:__");
    plan.groupMode = true;
    // Home then "0900" gives 09:00 from either field, as in the date-time rows.
    plan.homeEndWhole = true;
    defaultText = false;
    return true;
}

void CPropTime::OnInPlaceEditCreated()
{
    m_editor->SetText(FormatProperty());
    m_editor->SetFocus();
}

namespace {

std::vector<unsigned> TimeFields(const QString& input)
{
    QString text = input;
    // The editor gives the four characters without the colon, so the minute starts at position 2:
    // " 930" becomes "0930", and a blank hour before "30" becomes "0030".
    ZeroBlankFieldStarts(text, {0, 2});
    return ScanFields(text, 2, 2);
}

std::vector<unsigned> AddressFields(const QString& input)
{
    QString text = input;
    // The last part, at position 9, needs no zeroing: if it is blank the scan ends there and the
    // value stays 0, with no later part to slip into its place.
    ZeroBlankFieldStarts(text, {0, 3, 6});
    return ScanFields(text, 3, 4);
}

} // namespace

uint16_t CPropTime::ParseTimeInput(const QString& input, bool hours48)
{
    const std::vector<unsigned> f = TimeFields(input);
    // Each part is cut to its limit: "2575" gives 23:59, or 25:59 with hours48. OnUpdateValue
    // calls TimeInputFits first, so for input typed into the row this cut never takes effect.
    const unsigned hour = std::min(f[0], unsigned(hours48 ? kMaxHour48 : kMaxHour));
    const unsigned minute = std::min(f[1], unsigned(kMaxMinute));
    return uint16_t(hour << 8 | minute);
}

bool CPropTime::TimeInputFits(const QString& input, bool hours48)
{
    const std::vector<unsigned> f = TimeFields(input);
    return f[0] <= unsigned(hours48 ? kMaxHour48 : kMaxHour) && f[1] <= unsigned(kMaxMinute);
}

bool CPropTime::OnUpdateValue()
{
    if (!m_editor)
        return true;
    const QString input = m_editor->GetText();
    // Only a row with differing values treats blank input as "leave them". On a row with one
    // value, four blanks are read as 00:00 and stored.
    if (IsMultiValue() && (input == QStringLiteral("    ") || NothingGiven()))
        return true;
    // An hour or a minute past its limit is refused, not cut to it.
    if (!TimeInputFits(input, m_hours48))
        return false;
    const uint16_t word = ParseTimeInput(input, m_hours48);
    const uint16_t old = uint16_t(m_value.ToUInt64());
    m_value = PropVariant::UI2(word);
    // Asked before the flag below is set, and remembered, because the grid must be told of a
    // replacement even when the new time equals the old one.
    const bool newlyReplaced = IsMultiValue();
    if (newlyReplaced)
        m_multiValueReplaced = true;
    if (m_grid != nullptr && (newlyReplaced || word != old))
        m_grid->OnPropertyChanged(this);
    return true;
}

// ---- CPropIpAddress ----

CPropIpAddress::CPropIpAddress(const QString& name, uint32_t address, const QString& description, uint32_t data)
    : CProperty(name, PropVariant::UI4(address), description, data)
{
}

void CPropIpAddress::ResetOriginalValue()
{
    CProperty::ResetOriginalValue();
    if (m_editor)
        m_editor->SetText(FormatProperty());
}

QString CPropIpAddress::FormatProperty() const
{
    if (IsMultiValue())
        return kAddressMultiText;
    const uint32_t address = uint32_t(m_value.ToUInt64());
    QStringList octets;
    // Goes from the highest byte to the lowest and pads each to three places, so that the parts
    // line up with the editor's groups: 0xC0A80114 gives 192, 168, 1 and 20, the last two followed
    // by blanks.
    for (int shift = 24; shift >= 0; shift -= 8)
        octets.append(Fmt(QStringLiteral("%u"), address >> shift & 0xFF).leftJustified(3, u' '));
    return octets.join(u'.');
}

QString CPropIpAddress::DrawnText() const
{
    QString text = FormatProperty();
    text.remove(u' ');
    return text;
}

bool CPropIpAddress::CreateInPlaceEdit(PropEditorPlan& plan, bool& defaultText)
{
    plan.kind = PropEditorPlan::Kind::Masked;
    plan.mask = QStringLiteral("DDD DDD DDD DDD");
    plan.inputTemplate = QStringLiteral("___.___.___.___");
    plan.groupMode = true;
    defaultText = false;
    return true;
}

void CPropIpAddress::OnInPlaceEditCreated()
{
    m_editor->SetText(FormatProperty());
    m_editor->SetFocus();
}

uint32_t CPropIpAddress::ParseAddressInput(const QString& input)
{
    uint32_t address = 0;
    // Each round moves the earlier parts up by 8 bits, so the first one typed ends in the highest
    // byte. The cut to 255 keeps a part from spilling into its neighbour.
    for (unsigned octet : AddressFields(input))
        address = address << 8 | std::min(octet, kMaxOctet);
    return address;
}

bool CPropIpAddress::AddressInputFits(const QString& input)
{
    const std::vector<unsigned> f = AddressFields(input);
    return std::all_of(f.begin(), f.end(), [](unsigned octet) { return octet <= kMaxOctet; });
}

bool CPropIpAddress::OnUpdateValue()
{
    if (!m_editor)
        return true;
    const QString input = m_editor->GetText();
    // Twelve blanks are the four empty groups without their points. On a row with one value the
    // same input is stored as 0.0.0.0.
    if (IsMultiValue() && (input == QString(12, u' ') || NothingGiven()))
        return true;
    // A part above 255 names another address: refused, not cut to 255.
    if (!AddressInputFits(input))
        return false;
    const uint32_t address = ParseAddressInput(input);
    const uint32_t old = uint32_t(m_value.ToUInt64());
    m_value = PropVariant::UI4(address);
    const bool newlyReplaced = IsMultiValue();
    if (newlyReplaced)
        m_multiValueReplaced = true;
    if (m_grid != nullptr && (newlyReplaced || address != old))
        m_grid->OnPropertyChanged(this);
    return true;
}

// ---- CPropDPointD ----

CPropDPointD::CPropDPointD(const QString& name, const PropVariant& value, const QString& description, uint32_t data,
                           const QString& editMask, const QString& editTemplate, const QString& validChars,
                           const QString& invalidChars)
    : CProperty(name, value, description, data, editMask, editTemplate, validChars, invalidChars)
{
}

QString CPropDPointD::FormatProperty() const
{
    // A value shorter than two characters shows its missing digits as 0.
    const QString digits = m_value.ToString().leftJustified(2, u'0');
    // Only the first two characters are shown: "12" gives "1.2", "5" gives "5.0" and an empty
    // value "0.0". The padding above makes both positions exist.
    return Fmt(QStringLiteral("%c.%c"), digits[0], digits[1]);
}

bool CPropDPointD::OnUpdateValue()
{
    if (!m_editor)
        return true;
    QString text = m_editor->GetText();
    if (IsMultiValue() && (text == LangText(0, 0, 6, QStringLiteral("  ")) || NothingGiven()))
        return true;
    // Blanks become 0 in place, as in FormatProperty: "5" followed by a blank is stored as "50"
    // and shown as "5.0". Dropping the blank would move a digit across the point.
    for (int i = 0; i < 2 && i < text.size(); ++i) {
        if (text[i] == u' ')
            text[i] = u'0';
    }
    // The editor gives the two digits without the point: compare with the stored digits.
    const bool textChanged = text != m_value.ToString();
    const bool newlyReplaced = IsMultiValue();
    if (newlyReplaced)
        m_multiValueReplaced = true;
    // Called only after the comparison with m_value, which needs the digits from before the edit.
    const bool result = TextToVar(text);
    if (m_grid != nullptr && ((result && textChanged) || newlyReplaced))
        m_grid->OnPropertyChanged(this);
    return result || newlyReplaced;
}

// ---- CPropFunc ----

CPropFunc::CPropFunc(const QString& name, const PropVariant& value, const QString& description, uint32_t data,
                     const QString& editMask, const QString& editTemplate, const QString& validChars,
                     const QString& invalidChars)
    : CProperty(name, value, description, data, editMask, editTemplate, validChars, invalidChars)
{
    m_flags = kPropFlagButton;
}

void CPropFunc::OnClickButton()
{
    Redraw();
    if (m_function == nullptr)
        return;
    // The row is disabled while the callback runs, so that a callback handling events of its own
    // cannot be started a second time from this row.
    Enable(false);
    const int result = m_function(m_buffer, m_param);
    Enable(true);
    // A result of 0 leaves the row's value alone, whatever the callback wrote into the buffer.
    if (result != 0)
        TakePickedText(m_buffer);
    Redraw();
    // The editor is tested only now, since it may have closed during the callback; without one the
    // grid takes the focus, so that the keyboard stays in it.
    if (m_editor)
        m_editor->SetFocus();
    else if (m_grid != nullptr)
        m_grid->SetGridFocus();
}

// ---- CPropFont ----

CPropFont::CPropFont(const QString& name, const LogFont& font, uint32_t fontDialogFlags, const QString& description,
                     uint32_t data, uint32_t color)
    : CProperty(name, PropVariant::Bstr(font.lfFaceName), description, data),
      m_font(font),
      m_originalFont(font),
      m_dialogFlags(fontDialogFlags),
      m_color(color)
{
    // The text is only a description of m_font and cannot be turned back into one, so the font is
    // chosen through the button alone.
    m_allowEdit = false;
    m_flags = kPropFlagButton;
}

void CPropFont::ResetOriginalValue()
{
    CProperty::ResetOriginalValue();
    // The base class knows only the value's text; the font itself is restored here and committed
    // in CommitModifiedValue, and the two have to stay a pair.
    m_font = m_originalFont;
}

void CPropFont::CommitModifiedValue()
{
    CProperty::CommitModifiedValue();
    m_originalFont = m_font;
}

QString CPropFont::FormatProperty() const
{
    const int dpi = m_grid != nullptr ? m_grid->GetLogPixelsY() : 0;
    // Without a grid or its resolution no point size can be worked out, so the face name stands
    // alone.
    if (dpi == 0)
        return m_font.lfFaceName;
    // Converts the height from pixels to points: -16 at 96 dpi is 72 * 16 / 96 = 12, shown in
    // brackets after the face name.
    return Fmt(QStringLiteral("%s(%i)"), m_font.lfFaceName, MulDiv(72, -m_font.lfHeight, dpi));
}

void CPropFont::OnClickButton()
{
    // The dialog works on copies, so that cancelling it leaves the row's font and colour as they
    // were.
    LogFont font = m_font;
    uint32_t color = m_color;
    if (PropDialogs().ChooseFont(m_grid, font, color, m_dialogFlags)) {
        // Compared before the members are overwritten, since afterwards the two sides would always
        // be equal.
        const bool changed = !(font == m_font) || color != m_color;
        m_font = font;
        m_color = color;
        if (IsMultiValue())
            m_multiValueReplaced = true;   // the grid tells the owner of the choice
        if (changed && m_grid != nullptr)
            m_grid->OnPropertyChanged(this);
        if (m_editor)
            m_editor->SetText(FormatProperty());
        else
            m_value = PropVariant::Bstr(FormatProperty());
    }
    if (m_editor)
        m_editor->SetFocus();
    else if (m_grid != nullptr)
        m_grid->SetGridFocus();
    Redraw();
}

bool CPropFont::IsValueChanged() const
{
    // Compares the fonts rather than the text, which leaves out attributes such as weight or
    // italics.
    return !(m_font == m_originalFont);
}

// ---- path rows ----

CPropPathBase::CPropPathBase(const QString& name, const QString& folder, uint32_t data, const QString& description)
    : CProperty(name, PropVariant::Bstr(folder), description, data), m_folderMode(true)
{
    m_flags = kPropFlagButton;
}

CPropPathBase::CPropPathBase(const QString& name, bool openDialog, const QString& fileName,
                             const QString& defaultExtension, uint32_t dialogFlags, const QString& filter,
                             const QString& description, uint32_t data)
    : CProperty(name, PropVariant::Bstr(fileName), description, data),
      m_folderMode(false),
      m_openDialog(openDialog),
      m_dialogFlags(dialogFlags),
      m_defaultExtension(defaultExtension),
      m_filter(filter)
{
    m_flags = kPropFlagButton;
}

void CPropPathBase::OnClickButton()
{
    Redraw();
    // The pick works on a copy, which reaches the row through TakePickedText only when it reports
    // success.
    QString text = m_value.ToString();
    const bool picked = m_folderMode ? PickInFolderMode(text)
                                     : PropDialogs().SelectFile(m_grid, m_openDialog, text, m_defaultExtension,
                                                                m_dialogFlags, m_filter);
    if (picked)
        TakePickedText(text);
    Redraw();
    if (m_editor)
        m_editor->SetFocus();
    else if (m_grid != nullptr)
        m_grid->SetGridFocus();
}

bool CPropFile::SelectDirDlg(QString& folder, const QString& title, IPropGrid* owner)
{
    return PropDialogs().SelectDirectory(owner, folder, title);
}

bool CPropFile::PickInFolderMode(QString& text)
{
    return SelectDirDlg(text, m_name, m_grid);
}

QString CPropSelectFile::MapsFolder()
{
    // Ends in a slash because the callers append a bare file name; ProgramFolder is joined
    // directly too, so it has to end in one itself.
    return ProgramFolder() + QStringLiteral("Maps/");
}

bool CPropSelectFile::SelectFileDlg(QString& path, const QString& title, IPropGrid* owner)
{
    (void)owner;
    QString chosen;
    // Choosing nothing also returns true, with path untouched, so the row then takes the text it
    // already had.
    if (!PropDialogs().SelectImageFile(chosen, title) || chosen.isEmpty())
        return true;
    const QString folder = MapsFolder();
    // Creates the folder when it is missing, as the copy needs it to exist.
    QDir().mkpath(folder);
    // Only the bare file name of the chosen file is used for the copy, so it stays in the folder.
    const QString target = folder + QFileInfo(chosen).fileName();
    // A failed copy leaves a picture of that name as it was; the map's own save copies again.
    QString error;
    if (!CopyFileSafely(chosen, target, &error))
        ReportOnStandardError(QStringLiteral("the picture %1 could not be copied to %2: %3").arg(chosen, target, error));
    // The row gets the path of the chosen file, not of the copy, and gets it even when the copy
    // failed.
    path = chosen;
    return true;
}

bool CPropSelectFile::PickInFolderMode(QString& text)
{
    return SelectFileDlg(text, m_name, m_grid);
}
