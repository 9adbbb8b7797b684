#pragma once

// The rules of the masked edit without any widget: a mask gives one input code per position,
// an input template marks input positions ('_') and literals, a placeholder fills empty input
// positions, and lists of valid or invalid characters restrict what is accepted. Runs of '_'
// form groups; in group mode focus, clicks and arrows select whole groups.
//
// The engine holds the control's text and selection. The widget copies the selection in before
// each input, lets the engine act and shows the text and selection it then holds.

#include "core/HarbixApi.h"

#include <QChar>
#include <QString>

class HARBIX_API CMaskEngine {
public:
    enum class CaseMode { Keep, Upper, Lower };

    // Keys the engine handles; everything else is the widget's.
    enum class Key { Backspace, Delete, Home, End, Left, Right, Up, Down, Insert, Shift, SelectAll, Other };
    struct KeyState {
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
    };
    // What the widget does after OnKeyDown.
    enum class KeyAction {
        Done,         // the engine handled the key
        Cut,          // Shift+Delete: cut
        Copy,         // Ctrl+Insert: copy
        Paste,        // Shift+Insert: paste
        PassChar,     // the key's character goes on to OnChar
        PassDefault,  // the widget's own handling
    };

    CMaskEngine() = default;
    virtual ~CMaskEngine();

    // Settings. The mask and the template must have the same length; EnableMask sets the value
    // to the template.
    void EnableMask(const QString& mask, const QString& inputTemplate, QChar placeholder);
    void DisableMask();
    void SetValidChars(const QString& chars) { m_validChars = chars; }
    void SetInvalidChars(const QString& chars) { m_invalidChars = chars; }
    void EnableGetMaskedCharsOnly(bool enable) { m_getMaskedOnly = enable; }
    void EnableSetMaskedCharsOnly(bool enable) { m_setMaskedOnly = enable; }
    void EnableSelectByGroup(bool enable) { m_groupMode = enable; }
    // Home and End go to the start of the first group and the end of the last, from any group, as
    // a date picker's keys go to its first and last fields (a time: its hour and its minute).
    void EnableHomeEndWhole(bool enable) { m_homeEndWhole = enable; }
    void SetCaseMode(CaseMode mode) { m_caseMode = mode; }
    // Plain editing only: typed text stops at limit UTF-16 units (0: none), a pasted text is cut
    // there without splitting a surrogate pair, and only digits are typed with digitsOnly (a
    // numbers-only box).
    void SetLimitText(int limit) { m_limit = limit > 0 ? limit : 0; }
    void SetDigitsOnly(bool digitsOnly) { m_digitsOnly = digitsOnly; }

    bool HasMask() const { return !m_mask.isEmpty(); }
    const QString& Mask() const { return m_mask; }
    const QString& InputTemplate() const { return m_template; }
    QChar Placeholder() const { return m_placeholder; }
    bool IsGroupMode() const { return m_groupMode; }
    int LimitText() const { return m_limit; }

    // The whole text with literals and placeholders.
    const QString& GetValue() const { return m_value; }
    // The characters at input positions, in order (the value without a mask).
    QString GetMaskedValue() const;
    // Checks and stores text; true when accepted. Without literals, text holds only the
    // characters for the input positions.
    bool SetValue(const QString& text, bool withLiterals);
    // The text as the control's readers see it, and the text as assigned by its owner.
    QString GetWindowText() const;
    bool SetWindowText(const QString& text);

    // Input codes: D digit, d digit or space, C letter, c letter or space, A letter or digit,
    // a letter, digit or space, X hex digit, x hex digit or space, + sign or space, * printable.
    virtual bool IsMaskedChar(QChar c, QChar maskCode) const;
    bool IsListChar(QChar c) const;
    bool CheckChar(QChar c, int position) const;
    // The group at or after (forward) or at or before a position: start and exclusive end;
    // start -1 and end 0 when there is none.
    void GetGroupBounds(int& start, int& end, int position, bool forward) const;
    void SelectGroup(int position);

    // Selection [start, end); the caret stands at the start when caretAtStart is set.
    void SetSelection(int start, int end, bool caretAtStart = false);
    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }
    int CaretPos() const { return m_caretAtStart ? m_selStart : m_selEnd; }
    bool CaretAtStart() const { return m_caretAtStart; }

    // Input.
    void OnChar(QChar c);
    // A key's whole text: a character beyond the 16-bit range (a surrogate pair) goes in whole or
    // not at all.
    void OnTypedText(const QString& text);
    KeyAction OnKeyDown(Key key, KeyState state, QChar keyChar = QChar());
    void Paste(const QString& clipboardText);
    // Cut and Clear: removes the selection; returns the text that was selected.
    QString CutOrClear();
    // Focus arrives; charUnderMouse is the text position under the mouse, or -1.
    void OnFocusIn(int charUnderMouse);
    // The left button went up after the widget placed the selection.
    void OnMouseUp();

    int BeepCount() const { return m_beeps; }

protected:
    void Beep() { ++m_beeps; }

private:
    struct Group {
        int start = -1;
        int end = 0;
        bool Valid() const { return start >= 0; }
    };
    Group GroupAt(int position, bool forward) const;
    Group NextGroup(int position) const;      // first group starting after position
    Group PreviousGroup(int position) const;  // last group ending before position
    int TrimmedLength(const Group& g) const;
    // A caret among the empty places that end its group stands at the first of them: typing and
    // pasting go on from what the group holds, wherever in those places the caret was put.
    int CaretAtFilledEnd(int caret) const;
    bool HasAnyGroup() const;
    bool IsDigitsOnlyRefused(QChar c) const;

    void OnPrintChar(QChar c);
    void DefaultInsert(const QString& c);
    // A character of two UTF-16 units: plain editing only, as a mask position holds one unit.
    void OnPrintPair(const QString& pair);
    // The check after a plain edit: the new text must pass SetValue, else nothing changes.
    bool DoUpdate(const QString& newText, int caret);
    void DeleteChar(bool backspace);
    void MoveCaretLeft(KeyState state);
    void MoveCaretRight(KeyState state);
    // Ctrl+arrow, or an arrow leaving a group in group mode: the whole neighbouring group, or a
    // beep when there is none.
    void JumpToGroup(const Group& to);
    void MoveHomeEnd(bool end, KeyState state);
    int AnchorForShift() const;
    void ExtendSelection(int movingEnd);

    QString m_value;
    QString m_mask;
    QString m_template;
    QChar m_placeholder = QLatin1Char(' ');
    QString m_validChars;
    QString m_invalidChars;
    bool m_getMaskedOnly = true;
    bool m_setMaskedOnly = false;
    bool m_groupMode = false;
    bool m_homeEndWhole = false;
    CaseMode m_caseMode = CaseMode::Keep;
    int m_limit = 0;
    bool m_digitsOnly = false;

    int m_selStart = 0;
    int m_selEnd = 0;
    bool m_caretAtStart = false;
    int m_beeps = 0;
};
