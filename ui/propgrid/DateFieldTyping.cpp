#include "ui/propgrid/DateFieldTyping.h"

#include <algorithm>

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
    m_pickerMoved = field != now;
    if (field < 0)
        return;
    if (size_t(field) >= m_given.size())
        m_given.resize(size_t(field) + 1);
    std::optional<QString>& given = m_given[size_t(field)];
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
    m_given[size_t(field)] = text.mid(fields[size_t(field)].start, fields[size_t(field)].length);
    m_typingField = field;
}

int DateFieldTyping::Separator(int field, int count)
{
    const bool moves = !m_pickerMoved && field + 1 < count;
    m_pickerMoved = false;
    m_typingField = -1;
    return moves ? field + 1 : -1;
}

bool DateFieldTyping::Differs(const QString& text) const
{
    const std::vector<Field> fields = Fields(text);
    for (size_t i = 0; i < m_given.size(); ++i) {
        if (!m_given[i])
            continue;
        // A field emptied and left so: the picker shows a number nobody gave it.
        if (i >= fields.size() || m_given[i]->isEmpty() || m_given[i]->toLongLong() != FieldNumber(text, fields[i]))
            return true;
    }
    return false;
}
