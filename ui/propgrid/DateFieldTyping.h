#pragma once

#include "core/HarbixApi.h"

#include <QChar>
#include <QDateTime>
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
//
// From then on the typing goes on in the typed text, which the picker shows instead of its own
// (TypedText): digits fill the current field and move on once it holds its width, a separator
// moves on, Backspace takes the last digit back, Left and Right choose the field. So the operator
// sees what is refused. Once the typed text reads as a date (TypedDate) the picker takes it again.
class HARBIX_API DateFieldTyping {
public:
    enum class Part { Year, Month, Day, Hour, Minute, Second };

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
    // The field the last digit went into; -1 when none was typed.
    int TypedField() const { return m_typingField; }

    // The digits each field takes before the typing moves on by itself (a year 4, the rest 2).
    void SetWidths(std::vector<int> widths) { m_widths = std::move(widths); }

    // The typing goes on in the typed text from field `field` (on to the next one when it is full).
    void StartOn(int field);
    // A digit into the current field; a full field moves on to the next, whose digits the next
    // one typed replaces.
    void TypeOn(QChar digit);
    // A separator moves on to the next field, except right after the typing moved on by itself.
    void SeparatorOn();
    // Backspace or Delete: the current field's last digit goes.
    void EraseOn();
    // Left, Right or a click: field `field`, whose digits the next one typed replaces.
    void SelectOn(int field);
    int CurrentField() const { return m_field; }
    // The next digit replaces the current field's digits (it was just chosen or moved on to).
    bool FreshField() const { return m_fresh; }
    // The current field is full, or was just moved on to.
    bool FieldDone() const;

    // `shown`, the picker's own text, with each field as the operator gave it.
    QString TypedText(const QString& shown) const;
    // The date the typed fields read as, the parts `parts` names taken from them and the rest
    // from `base`; false when a field is empty, longer than its width or no date or time.
    bool TypedDate(const std::vector<Part>& parts, const QDateTime& base, QDateTime& date) const;

private:
    static qint64 FieldNumber(const QString& text, const Field& field);
    int Width(int field) const;
    int FieldCount() const { return int(m_given.size()); }

    bool m_pickerMoved = false;         // the last key was a digit that filled its field
    int m_typingField = -1;             // the field the last digit went into
    std::vector<std::optional<QString>> m_given;   // per field: its digits as typed or shown
    std::vector<int> m_widths;
    int m_field = 0;                    // typing in the typed text: the current field
    bool m_fresh = false;               // the next digit replaces the current field's digits
};
