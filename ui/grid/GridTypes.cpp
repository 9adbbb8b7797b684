/*
 * Sizes the grid records and holds the shared rules for cell values: how a value is shown, when
 * two values count as equal and whether a typed number fits. The grid's Init creates empty lines,
 * and the Init of a line then gives it cells and settings, so they run in that order. For the date
 * and time kinds, GridValueAsDate converts the value and PartsOf splits it; FormatGridValue prints
 * those parts and GridValuesEqual compares the same ones.
 */
#include "ui/grid/GridTypes.h"

#include "core/TextFormat.h"
#include "ui/grid/ListSort.h"

#include <cmath>
#include <new>

namespace {

// Day 0 of the numeric date form: 1899-12-30.
const QDate kNumericDateBase(1899, 12, 30);

// The -1 parts stand for a value that does not convert to a date. They are printed as they are,
// and two such values compare equal.
struct DateParts {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
};

DateParts PartsOf(const QVariant& value)
{
    const QDateTime date = GridValueAsDate(value);
    if (!date.isValid())
        return {};
    return {date.date().year(), date.date().month(), date.date().day(),
            date.time().hour(), date.time().minute(), date.time().second()};
}

} // namespace

// A negative cell count gives an empty line. The new cells start with kGridKindOfLine, so they
// carry no kind of their own.
bool GridLineType::Init(int cellCount, uint8_t kind, int callerWord, int maximum)
{
    try {
        m_cells.assign(size_t(std::max(0, cellCount)), GridItem());
        // Sized from m_cells so that cell i and mark i exist together.
        m_modified.assign(m_cells.size(), false);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The count and settings are stored after both allocations have succeeded; a false return
    // leaves them as they were.
    m_cellCount = int(m_cells.size());
    m_kind = kind;
    m_callerWord = callerWord;
    m_maximum = maximum;
    m_minimum = 0;
    return true;
}

bool GridType::Init(int lineCount, int orientation)
{
    try {
        // The lines have no cells yet; GridLineType::Init has to run on a line before it can hold
        // values.
        m_lines.assign(size_t(std::max(0, lineCount)), GridLineType());
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_lineCount = int(m_lines.size());
    m_orientation = orientation;
    return true;
}

bool GridLineTypeBig::Init(int cellCount, uint8_t kind, int callerWord)
{
    try {
        m_cells.assign(size_t(std::max(0, cellCount)), GridItemBig());
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_cellCount = int(m_cells.size());
    m_kind = kind;
    m_callerWord = callerWord;
    // Equal bounds mean no range, so GridNumberFits accepts whatever is typed until the caller
    // sets bounds.
    m_minimum = 0;
    m_maximum = 0;
    return true;
}

bool GridTypeBig::Init(int lineCount)
{
    try {
        m_lines.assign(size_t(std::max(0, lineCount)), GridLineTypeBig());
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_lineCount = int(m_lines.size());
    return true;
}

QDateTime GridValueAsDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        // startOfDay gives the first moment that exists on that day, which matters where a clock
        // change skips midnight.
        return value.toDate().startOfDay();
    case QMetaType::QTime:
        // A time without a date is placed on day 0, so its hour, minute and second can be read
        // like those of a full date.
        return QDateTime(kNumericDateBase, value.toTime());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // fromString needs the whole text to match: "2024-02-09 13:05" fails the first format and
        // is taken by the second.
        for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            const QDateTime date = QDateTime::fromString(text, QString::fromLatin1(format));
            if (date.isValid())
                return date;
        }
        for (const char* format : {"HH:mm:ss", "HH:mm"}) {
            const QTime time = QTime::fromString(text, QString::fromLatin1(format));
            if (time.isValid())
                return QDateTime(kNumericDateBase, time);
        }
        return {};
    }
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::Double: {
        // Days since 1899-12-30 with the time of day as the fraction.
        const double days = value.toDouble();
        // floor keeps the fraction positive before day 0: -0.25 gives day -1 and 0.75 of a day,
        // which is 1899-12-29 18:00.
        const qint64 whole = qint64(std::floor(days));
        // Rounded to the nearest millisecond. A fraction that rounds up to a full day carries into
        // the next date, because the milliseconds are added to midnight.
        const qint64 ms = qint64(std::llround((days - double(whole)) * 86400000.0));
        return QDateTime(kNumericDateBase.addDays(whole), QTime(0, 0)).addMSecs(ms);
    }
    default:
        return {};
    }
}

QString FormatGridValue(uint8_t kind, const QVariant& value)
{
    // This test relies on the four date and time kinds having consecutive numbers, 4 to 7.
    if (kind >= kGridDate && kind <= kGridHourMinute) {
        const DateParts p = PartsOf(value);
        switch (kind) {
        case kGridDate: return Fmt(QStringLiteral("%04d-%02d-%02d"), p.year, p.month, p.day);
        case kGridMonthDay: return Fmt(QStringLiteral("%02d-%02d"), p.month, p.day);
        case kGridTime: return Fmt(QStringLiteral("%02d:%02d:%02d"), p.hour, p.minute, p.second);
        default: return Fmt(QStringLiteral("%02d:%02d"), p.hour, p.minute);
        }
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
        return QString::number(value.toInt());
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QString::number(value.toUInt());
    case QMetaType::QString:
        return value.toString();
    default:
        return {};
    }
}

bool GridValuesEqual(uint8_t kind, const QVariant& a, const QVariant& b)
{
    if (kind >= kGridDate && kind <= kGridHourMinute) {
        const DateParts x = PartsOf(a);
        const DateParts y = PartsOf(b);
        switch (kind) {
        case kGridDate: return x.year == y.year && x.month == y.month && x.day == y.day;
        case kGridMonthDay: return x.month == y.month && x.day == y.day;
        case kGridTime: return x.hour == y.hour && x.minute == y.minute && x.second == y.second;
        default: return x.hour == y.hour && x.minute == y.minute;
        }
    }
    // The type is checked first because QVariant's == can convert between number types; an int 5
    // and an unsigned 5 differ here.
    if (a.metaType() != b.metaType())
        return false;
    return !a.isValid() || a == b;
}

bool GridNumberFits(const ItemType& type, const QString& typed)
{
    if (type.m_minimum == type.m_maximum)
        return true;
    // LeadingInt32 stops at the ends of the int range, so 99999999999 is compared as 2147483647
    // and fails a maximum of 31. The bounds may be stored in either order.
    const int number = LeadingInt32(typed.trimmed());
    return number >= std::min(type.m_minimum, type.m_maximum) && number <= std::max(type.m_minimum, type.m_maximum);
}

// The sign is not counted: -45 gives 2, and 0 gives 1.
int DecimalDigits(int value)
{
    // Widened before the sign is turned, since the lowest int has no positive counterpart in 32
    // bits.
    int64_t v = value < 0 ? -int64_t(value) : int64_t(value);
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        ++digits;
    }
    return digits;
}
