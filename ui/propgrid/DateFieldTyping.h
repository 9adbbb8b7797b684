#pragma once

#include "core/HarbixApi.h"

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

// What the operator types into a date-time picker, field by field.
//
// Which field the typed characters go to: digits fill the current field and the picker moves on
// by itself once the field can take no more; a separator moves on to the next field. So
// "2026-12-01", "2026/12/01" and "20261201" all fill year, month and day, and "-12-01" over a date
// keeps its year: only a separator typed right after the picker left a full field by itself is
// dropped, as that field is already ended.
//
// Whether the picker holds what was typed: each field keeps the number the operator typed into it
// (or the number it showed, for a field he left alone or set with the arrows or the calendar). A
// picker that holds another number in a field (a year below its range, 29 February of a common
// year made 28) holds something nobody typed: the value is refused, not taken.
class HARBIX_API DateFieldTyping {
public:
    // A field of a picker's text: what lies between two separators (the pickers show numbers
    // only, one character between two fields). A text without digits has no fields.
    struct Field {
        int start = 0;
        int length = 0;
    };
    static std::vector<Field> Fields(const QString& text);
    // The field a caret or a click at `position` lies in: the last field starting at or before it.
    static int FieldAt(const QString& text, int position);
    // Any printable character that is neither a letter nor a digit ends a field.
    static bool IsSeparator(QChar c) { return c.isPrint() && !c.isLetterOrNumber(); }

    // The picker shows a value it was given or chose itself (arrows, calendar): every field holds
    // what it shows, and typing starts afresh.
    void Shown(const QString& text);
    // A digit typed in field `field` (its whole text selected: `fresh`); the picker now stands at
    // field `now`.
    void Digit(int field, QChar digit, bool fresh, int now);
    // Backspace or Delete in field `field`: the field holds what the picker shows after it.
    void Erased(int field, const QString& text);
    // Any other key: a separator after it is no longer right after the picker's move.
    void OtherKey() { m_pickerMoved = false; m_typingField = -1; }

    // A separator typed in field `field` of `count`: the field to move to, or -1 when the separator
    // is dropped (it follows the picker's own move, or the field is the last one).
    int Separator(int field, int count);

    // True when the picker shows another number than the operator gave one of its fields.
    bool Differs(const QString& text) const;

private:
    static qint64 FieldNumber(const QString& text, const Field& field);

    bool m_pickerMoved = false;         // the last key was a digit that filled its field
    int m_typingField = -1;             // the field the last digit went into
    std::vector<std::optional<QString>> m_given;   // per field: its digits as typed or shown
};
