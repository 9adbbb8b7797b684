#pragma once

#include <QChar>

// Which field of a date-time picker the typed characters go to. Digits fill the current field and
// the picker moves on by itself once the field can take no more; a separator ends a field that
// digits went into. So "2026-12-01", "2026/12/01" and "20261201" all fill year, month and day: a
// separator typed after a field the picker left by itself does not skip the next one.
class DateFieldTyping {
public:
    // Any printable character that is neither a letter nor a digit ends a field.
    static bool IsSeparator(QChar c) { return c.isPrint() && !c.isLetterOrNumber(); }

    // A digit was typed in field `field`; the picker now stands at field `now`.
    void Digit(int field, int now) { m_typedField = field == now ? field : -1; }

    // A separator typed in field `field` of `count`: the field to move to, or -1 when the separator
    // is dropped (nothing was typed in the field yet, or it is the last one).
    int Separator(int field, int count)
    {
        const bool ends = field == m_typedField && field + 1 < count;
        m_typedField = -1;
        return ends ? field + 1 : -1;
    }

private:
    int m_typedField = -1;  // the field digits went into and the picker stayed at
};
