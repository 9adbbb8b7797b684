/*
 * Keeps what the operator typed into a date-time picker as one digit string per field in m_given,
 * and compares or joins it with the text the picker shows. Shown fills that list from the picker's
 * text; Digit, Erased and Separator then follow the picker's own moves, and Differs tells whether
 * the two have parted. From there StartOn takes over, and TypeOn, SeparatorOn, EraseOn and
 * SelectOn edit the list directly around m_field. Both ways share m_pickerMoved, which lets one
 * separator after an automatic move be dropped. SetWidths belongs before StartOn, as a field
 * without a width counts as two digits wide.
 */
#include "ui/propgrid/DateFieldTyping.h"

#include <algorithm>

// Each non-digit closes a field, and so does the end of the text, which is why i runs up to
// text.size(). "2026-12-01" gives {0,4}, {5,2} and {8,2}; "-12-01" gives an empty first field
// {0,0}, so the later fields keep their indexes.
std::vector<DateFieldTyping::Field> DateFieldTyping::Fields(const QString& text)
{
    std::vector<Field> fields;
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return fields;
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || !text[i].isDigit()) {
            fields.push_back({start, i - start});
            start = i + 1;
        }
    }
    return fields;
}

// In "2026-12-01" position 4, just behind the year, still gives field 0, and position 5 gives
// field 1. A text without fields gives 0 as well.
int DateFieldTyping::FieldAt(const QString& text, int position)
{
    const std::vector<Field> fields = Fields(text);
    int at = 0;
    for (int i = 0; i < int(fields.size()); ++i) {
        if (fields[size_t(i)].start <= position)
            at = i;
    }
    return at;
}

// An empty field reads as 0, so Differs checks for emptiness before it compares numbers.
qint64 DateFieldTyping::FieldNumber(const QString& text, const Field& field)
{
    return text.mid(field.start, field.length).toLongLong();
}

void DateFieldTyping::Shown(const QString& text)
{
    m_pickerMoved = false;
    m_typingField = -1;
    m_given.clear();
    for (const Field& field : Fields(text))
        m_given.push_back(text.mid(field.start, field.length));
}

void DateFieldTyping::Digit(int field, QChar digit, bool fresh, int now)
{
    // Set before the check on `field`, so a digit outside the known fields still records whether
    // the picker moved.
    m_pickerMoved = field != now;
    if (field < 0)
        return;
    if (size_t(field) >= m_given.size())
        m_given.resize(size_t(field) + 1);
    std::optional<QString>& given = m_given[size_t(field)];
    // The digit is appended only while typing goes on in the same field: "202" and then "6" gives
    // "2026". After a move, a selection or another key it starts the field's string anew.
    given = fresh || m_typingField != field || !given ? QString(digit) : *given + digit;
    m_typingField = m_pickerMoved ? -1 : field;
}

void DateFieldTyping::Erased(int field, const QString& text)
{
    OtherKey();
    const std::vector<Field> fields = Fields(text);
    if (field < 0 || size_t(field) >= fields.size())
        return;
    if (size_t(field) >= m_given.size())
        m_given.resize(size_t(field) + 1);
    // What is left becomes the typed string, and as the field stays the typing field, the next
    // digit is appended: "2026" cut to "202" and then "5" gives "2025".
    m_given[size_t(field)] = text.mid(fields[size_t(field)].start, fields[size_t(field)].length);
    m_typingField = field;
}

int DateFieldTyping::Separator(int field, int count)
{
    // After "2026" has moved the picker to the month, the first "-" returns -1. The flag is
    // cleared below, so a second "-" moves on to the day.
    const bool moves = !m_pickerMoved && field + 1 < count;
    m_pickerMoved = false;
    m_typingField = -1;
    return moves ? field + 1 : -1;
}

bool DateFieldTyping::Differs(const QString& text) const
{
    const std::vector<Field> fields = Fields(text);
    for (size_t i = 0; i < m_given.size(); ++i) {
        // An entry without a value was never given, so it cannot differ. The others are compared
        // as numbers, so a typed "2" matches a shown "02".
        if (!m_given[i])
            continue;
        // A field emptied and left so: the picker shows a number nobody gave it.
        if (i >= fields.size() || m_given[i]->isEmpty() || m_given[i]->toLongLong() != FieldNumber(text, fields[i]))
            return true;
    }
    return false;
}

int DateFieldTyping::Width(int field) const
{
    return field >= 0 && size_t(field) < m_widths.size() ? m_widths[size_t(field)] : 2;
}

void DateFieldTyping::StartOn(int field)
{
    // The inner max keeps the upper bound from falling below the lower one when there are no
    // fields, which std::clamp does not allow.
    m_field = std::clamp(field, 0, std::max(0, FieldCount() - 1));
    m_fresh = false;
    m_pickerMoved = false;
    const std::optional<QString>& given = m_given.empty() ? std::nullopt : m_given[size_t(m_field)];
    if (given && given->size() >= Width(m_field) && m_field + 1 < FieldCount()) {
        ++m_field;
        m_fresh = true;
        // Counts as an automatic move: with "2026" already full, typing starts on the month, and a
        // "-" typed next does not skip to the day.
        m_pickerMoved = true;
    }
    m_typingField = m_field;
}

void DateFieldTyping::TypeOn(QChar digit)
{
    if (m_given.empty())
        return;
    std::optional<QString>& given = m_given[size_t(m_field)];
    given = m_fresh || !given ? QString(digit) : *given + digit;
    m_fresh = false;
    m_pickerMoved = false;
    m_typingField = m_field;
    // The last field has nowhere to move on to, so further digits pile up there: "01" and then "5"
    // gives "015", which TypedDate refuses as too long.
    if (given->size() >= Width(m_field) && m_field + 1 < FieldCount()) {
        ++m_field;
        m_fresh = true;
        m_pickerMoved = true;
    }
}

void DateFieldTyping::SeparatorOn()
{
    const int next = Separator(m_field, FieldCount());
    if (next >= 0) {
        m_field = next;
        m_fresh = true;
    }
}

void DateFieldTyping::EraseOn()
{
    if (m_given.empty())
        return;
    // A field never given becomes an empty string, not an absent one, so TypedText shows it empty
    // instead of the picker's number. Chopping an already empty string changes nothing.
    std::optional<QString>& given = m_given[size_t(m_field)];
    if (given)
        given->chop(1);
    else
        given = QString();
    m_fresh = false;
    m_pickerMoved = false;
    m_typingField = m_field;
}

void DateFieldTyping::SelectOn(int field)
{
    m_field = std::clamp(field, 0, std::max(0, FieldCount() - 1));
    m_fresh = true;
    m_pickerMoved = false;
    m_typingField = -1;
}

bool DateFieldTyping::FieldDone() const
{
    if (m_fresh)
        return true;
    const std::optional<QString>& given = m_given.empty() ? std::nullopt : m_given[size_t(m_field)];
    return given && given->size() >= Width(m_field);
}

QString DateFieldTyping::TypedText(const QString& shown) const
{
    const std::vector<Field> fields = Fields(shown);
    QString text;
    int from = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The separators come from `shown`, only the digits are replaced: "2023-02-28" with "29"
        // given for the day becomes "2023-02-29".
        text += shown.mid(from, fields[i].start - from);
        const bool given = i < m_given.size() && m_given[i];
        text += given ? *m_given[i] : shown.mid(fields[i].start, fields[i].length);
        from = fields[i].start + fields[i].length;
    }
    return text + shown.mid(from);
}

bool DateFieldTyping::TypedDate(const std::vector<Part>& parts, const QDateTime& base, QDateTime& date) const
{
    if (!base.isValid() || parts.size() > m_given.size())
        return false;
    // The order must match the enum Part, whose values index this array below.
    int number[6] = {base.date().year(), base.date().month(), base.date().day(),
                     base.time().hour(), base.time().minute(), base.time().second()};
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::optional<QString>& given = m_given[i];
        // parts[i] names what field i holds. Digits beyond the width are refused even if their
        // number would fit, such as "012" for a month.
        bool ok = given && !given->isEmpty() && given->size() <= Width(int(i));
        const int value = ok ? given->toInt(&ok) : 0;
        if (!ok)
            return false;
        number[int(parts[i])] = value;
    }
    // QDate does not correct a day that does not exist: 2023, 2, 29 is invalid and gives false.
    // `date` is written only after both checks pass.
    const QDate day(number[0], number[1], number[2]);
    const QTime time(number[3], number[4], number[5]);
    if (!day.isValid() || !time.isValid())
        return false;
    date = QDateTime(day, time);
    return true;
}
