/*
 * Turns the cells of one sheet row into a cleaned ImportRow without touching the database.
 * ImportRowParser::parse picks each cell by its 1-based column from the settings, cleans it
 * through CleanCell, and hands birthday, gender and card to parsers that give nothing when the
 * cell does not fit. That becomes a reason on the row instead of an early exit, so one pass can
 * gather several reasons. The parser keeps the birthday separator between calls, so the rows of a
 * sheet belong to one parser, in sheet order.
 */
#include "access/personnel/employee/ImportRowParser.h"

#include "core/TextConvert.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace employee_import {

using employee_text::RowError;

namespace {

constexpr int kImportNameLength = 100, kCodeLength = 20, kDepartmentLength = 30, kCardLength = 30, kBirthdayLength = 30,
              kGroupLength = 30, kJobLength = 50, kEducationLength = 50, kTelephoneLength = 20,
              kAddressLength = 200, kRemarkLength = 200;
// The first number past 40 bits. Ten hexadecimal digits are exactly 40 bits, so the digit limit
// below already keeps HexValue under it.
constexpr quint64 kCardLimit = quint64(1) << 40;
constexpr int kMaxHexDigits = 10;
constexpr double kLargestExactInteger = 9007199254740992.0;   // 2^53

// A whole double prints as an integer, so a card cell of 4565536.0 becomes "4565536" and not a
// text with an exponent. From 2^53 on a double no longer holds every integer, so those values,
// like fractions, take the general form with 15 digits.
QString NumberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < kLargestExactInteger)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

bool IsDateCell(const QVariant& cell)
{
    return cell.typeId() == QMetaType::QDate || cell.typeId() == QMetaType::QDateTime;
}

bool IsWholeNumber(const QVariant& cell)
{
    const int type = cell.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong
           || type == QMetaType::UInt;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::optional<quint64> HexValue(const QString& digits)
{
    if (digits.isEmpty() || digits.size() > kMaxHexDigits)
        return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    // The conversion also accepts a leading plus sign, so "+1F" would pass as 1F; checking each
    // character turns it away.
    if (!ok || std::any_of(digits.begin(), digits.end(), [](QChar c) { return !std::isxdigit(c.toLatin1()); }))
        return std::nullopt;
    return value;
}

// Stops at the first character that is no digit: "4711 old" gives 4711, "x1" gives nothing. More
// than 13 digits yields the limit itself, which ParseImportCard then refuses.
std::optional<quint64> DecimalValue(const QString& text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= QLatin1Char('0') && text[digits] <= QLatin1Char('9'))
        ++digits;
    if (digits == 0 || digits > 13)   // 2^40 has 13 digits; more is always too large
        return digits > 13 ? std::optional<quint64>(kCardLimit) : std::nullopt;
    return text.left(digits).toULongLong();
}

} // namespace

QString CleanCell(const QVariant& cell, int maxLength)
{
    QString text;
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("");
    case QMetaType::Double:
    case QMetaType::Float:
        text = NumberText(cell.toDouble());
        break;
    case QMetaType::QDate:
        text = cell.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QDateTime:
        // The time of day is dropped; left in, it would cling to the day and ParseBirthday could
        // not read that part as a number.
        text = cell.toDateTime().date().toString(Qt::ISODate);
        break;
    case QMetaType::Bool:
        text = cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    default:
        text = cell.toString();
    }
    // Trimmed, cut, then stripped of apostrophes, in that order: an apostrophe-led " Smith"
    // keeps its space.
    QString kept = LeftWhole(text.trimmed(), maxLength);
    kept.remove(QLatin1Char('\''));
    return kept;
}

QChar BirthdaySeparator(const QString& text, QChar carried)
{
    if (text.contains(QLatin1Char('/')))
        return QLatin1Char('/');
    if (text.contains(QLatin1Char('-')))
        return QLatin1Char('-');
    return carried;
}

// Needs exactly three whole numbers between the separators; spaces around a part are allowed, as
// in "1 / 2 / 1990".
std::optional<QDate> ParseBirthday(const QString& text, int dateFormat, QChar separator)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Year, month, day is also the order for a date format that is neither of the two below.
    int year = numbers[0], month = numbers[1], day = numbers[2];
    if (dateFormat == ImportDateFormat::MonthDayYear) {
        month = numbers[0];
        day = numbers[1];
        year = numbers[2];
    } else if (dateFormat == ImportDateFormat::DayMonthYear) {
        day = numbers[0];
        month = numbers[1];
        year = numbers[2];
    }
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1753 || year > 9999 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    // February 2024 has 29 days, February 1900 has 28, as a century is a leap year only when 400
    // divides it.
    const int length = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > length)
        return std::nullopt;
    return QDate(year, month, day);
}

// Looks for a boolean first, from the cell's type or the texts TRUE and FALSE, and compares with
// the two words only when there is none and the format is Words.
std::optional<int> ParseGender(const QVariant& cell, int sexFormat, const std::pair<QString, QString>& words,
                               bool numbersMayBeBooleans)
{
    std::optional<bool> truth;
    if (cell.typeId() == QMetaType::Bool)
        truth = cell.toBool();
    else if (numbersMayBeBooleans && IsWholeNumber(cell) && (cell.toLongLong() == 0 || cell.toLongLong() == 1))
        truth = cell.toLongLong() == 1;   // a boolean cell of a reader that gives it as 0 or 1
    // A text cell, trimmed, apostrophes removed; a number or a date names no gender.
    QString text;
    if (cell.typeId() == QMetaType::QString) {
        text = cell.toString().trimmed();
        text.remove(QLatin1Char('\''));
    }
    // Under Words the texts TRUE and FALSE are not booleans but are compared with the two words
    // like other text.
    if (!truth && sexFormat != ImportSexFormat::Words) {
        if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            truth = true;
        else if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            truth = false;
    }
    // Only TrueIsOne stores TRUE as 1. The other formats store it as 0, and that includes a real
    // boolean cell under Words.
    if (truth)
        return sexFormat == ImportSexFormat::TrueIsOne ? int(*truth) : int(!*truth);
    if (sexFormat != ImportSexFormat::Words)
        return std::nullopt;
    // An empty word is skipped; otherwise an empty cell would match it and be stored as a gender.
    if (!words.first.isEmpty() && text.compare(words.first.trimmed(), Qt::CaseInsensitive) == 0)
        return 0;
    if (!words.second.isEmpty() && text.compare(words.second.trimmed(), Qt::CaseInsensitive) == 0)
        return 1;
    return std::nullopt;
}

std::optional<quint64> ParseImportCard(const QString& text, int cardFormat)
{
    std::optional<quint64> card;
    if (cardFormat == ImportCardFormat::Hex) {
        card = HexValue(text);
    } else if (cardFormat == ImportCardFormat::ReversedHex) {
        QString digits = text;
        if (digits.size() % 2)
            digits.prepend(QLatin1Char('0'));
        if (HexValue(digits)) {
            quint64 value = 0;
            // Goes from the last digit pair to the first, so the first pair ends as the lowest
            // byte: "ABC" is padded to "0ABC", BC is taken first, then 0A, giving 0xBC0A.
            for (qsizetype pair = digits.size() / 2 - 1; pair >= 0; --pair)
                value = (value << 8) | digits.mid(pair * 2, 2).toULongLong(nullptr, 16);
            card = value;
        }
    } else {
        card = DecimalValue(text);
    }
    // The range check shared by the three formats: 1099511627775 passes, 1099511627776 equals the
    // limit and is refused.
    if (!card || *card == 0 || *card >= kCardLimit)
        return std::nullopt;
    return card;
}

// A reason is kept once, however often it is given.
void ImportRow::refuse(RowError error)
{
    if (!errors.contains(error))
        errors << error;
}

bool ImportRow::hasAny(std::initializer_list<RowError> some) const
{
    return std::any_of(some.begin(), some.end(), [this](RowError error) { return errors.contains(error); });
}

QVector<RowError> ImportRow::orderedErrors() const
{
    // A reason missing from this list would vanish from the result, so a new RowError for rows
    // needs a place here.
    static constexpr RowError kStepOrder[] = {RowError::BadBirthday, RowError::BadGender, RowError::UnknownDepartment,
                                              RowError::EmptyName,   RowError::Exists,    RowError::BadCard,
                                              RowError::CardTaken};
    QVector<RowError> ordered;
    for (RowError error : kStepOrder)
        if (errors.contains(error))
            ordered << error;
    return ordered;
}

ImportRowParser::ImportRowParser(const CEmpImportParam& param, std::pair<QString, QString> genderWords,
                                 bool numbersMayBeBooleans)
    : m_param(param), m_genderWords(std::move(genderWords)), m_numbersMayBeBooleans(numbersMayBeBooleans)
{
}

// Column 0 means the field has no column. It gives a null cell, as does a column past the row's
// end, and CleanCell makes an empty text of it.
QVariant ImportRowParser::cell(const QVector<QVariant>& cells, int column) const
{
    return column >= 1 && column <= cells.size() ? cells[column - 1] : QVariant();
}

ImportRow ImportRowParser::parse(const QVector<QVariant>& cells, int sheetRow)
{
    const auto text = [&](int column, int length) { return CleanCell(cell(cells, column), length); };
    ImportRow row;
    row.sheetRow = sheetRow;
    row.name = text(m_param.EName, kImportNameLength);
    row.code = text(m_param.Code, kCodeLength);
    row.department = text(m_param.Department, kDepartmentLength);
    const QString cardText = text(m_param.Card, kCardLength);
    if (m_param.GroupType == ImportGroupType::FromColumn)
        row.group = text(m_param.Group, kGroupLength);
    row.job = text(m_param.Job, kJobLength);
    row.education = text(m_param.Education, kEducationLength);
    row.telephone = text(m_param.Telephone, kTelephoneLength);
    row.address = text(m_param.Address, kAddressLength);
    row.remark = text(m_param.Remark, kRemarkLength);

    // Without a birthday column the row keeps its default date. With one, an empty cell is
    // refused, since it does not split into three parts.
    if (m_param.Birthday != 0) {
        const QVariant birthdayCell = cell(cells, m_param.Birthday);
        const QString birthdayText = text(m_param.Birthday, kBirthdayLength);
        std::optional<QDate> date;
        if (IsDateCell(birthdayCell)) {
            // CleanCell wrote the date cell as YYYY-MM-DD, so order and separator are fixed here
            // and the carried separator stays as it was.
            date = ParseBirthday(birthdayText, ImportDateFormat::YearMonthDay, QLatin1Char('-'));
        } else {
            m_separator = BirthdaySeparator(birthdayText, m_separator);
            date = ParseBirthday(birthdayText, m_param.DateFormat, m_separator);
        }
        if (date)
            row.birthday = date->toString(Qt::ISODate);
        else
            row.refuse(RowError::BadBirthday);
    }
    if (m_param.Sex != 0) {
        const std::optional<int> gender =
            ParseGender(cell(cells, m_param.Sex), m_param.SexFormat, m_genderWords, m_numbersMayBeBooleans);
        if (gender)
            row.gender = *gender;
        else
            row.refuse(RowError::BadGender);
    }
    if (row.name.isEmpty())
        row.refuse(RowError::EmptyName);
    if (!cardText.isEmpty()) {
        // Set before parsing, so a row with an unreadable card still differs from a row without
        // one.
        row.cardGiven = true;
        row.card = ParseImportCard(cardText, m_param.CardFormat);
        if (!row.card)
            row.refuse(RowError::BadCard);
    }
    return row;
}

} // namespace employee_import
