#pragma once

#include <QChar>

// Which field of a date-time picker the typed characters go to. Digits fill the current field and
// the picker moves on by itself once the field can take no more; a separator moves on to the next
// field. So "2026-12-01", "2026/12/01" and "20261201" all fill year, month and day, and "-12-01"
// over a date keeps its year: only a separator typed right after the picker left a full field by
// itself is dropped, as that field is already ended.
class DateFieldTyping {
public:
    // Any printable character that is neither a letter nor a digit ends a field.
    static bool IsSeparator(QChar c) { return c.isPrint() && !c.isLetterOrNumber(); }

    // A digit was typed in field `field`; the picker now stands at field `now`.
    void Digit(int field, int now) { m_pickerMoved = field != now; }
    // Any other key: a separator after it is no longer right after the picker's move.
    void OtherKey() { m_pickerMoved = false; }

    // A separator typed in field `field` of `count`: the field to move to, or -1 when the separator
    // is dropped (it follows the picker's own move, or the field is the last one).
    int Separator(int field, int count)
    {
        const bool moves = !m_pickerMoved && field + 1 < count;
        m_pickerMoved = false;
        return moves ? field + 1 : -1;
    }

private:
    bool m_pickerMoved = false;  // the last key was a digit that filled its field
};
