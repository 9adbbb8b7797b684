/*
 * Applies a mask, character lists, a case mode and a length limit to an edited text, without
 * touching a widget. The template splits the value into groups, runs of input positions between
 * fixed literals, and GroupAt is the lookup on which caret moves, typing, deleting and pasting
 * rest. Callers set the selection first, then pass a key to OnKeyDown, which either handles it or
 * returns an action for the caller; after PassChar the text goes to OnTypedText. Masked edits
 * overwrite or refill positions instead of changing the length, so value, mask and template can
 * share one index. Refusals during editing are reported through Beep, while SetValue just returns
 * false.
 */
#include "ui/maskedit/MaskEngine.h"

#include "core/TextConvert.h"

#include <algorithm>

namespace {

// Marks an input position in the template; other characters there are literals. What an empty
// position shows is m_placeholder, a separate setting.
constexpr QChar kInputMark = QLatin1Char('_');

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsHexDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Clipboard text as a single-line edit takes it: up to the first line break.
QString FirstLine(const QString& text)
{
    for (int i = 0; i < text.length(); ++i) {
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))
            return text.left(i);
    }
    return text;
}

}  // namespace

CMaskEngine::~CMaskEngine() = default;

void CMaskEngine::EnableMask(const QString& mask, const QString& inputTemplate, QChar placeholder)
{
    // Every position needs its input code; a pair that does not line up is ignored.
    if (mask.length() != inputTemplate.length())
        return;
    m_mask = mask;
    m_template = inputTemplate;
    m_placeholder = placeholder;
    // The previous text is dropped, not fitted into the new mask.
    m_value = inputTemplate;
    // The value's length may have changed, so the old selection is clamped to it again.
    SetSelection(m_selStart, m_selEnd, m_caretAtStart);
}

// The value stays, literals included, and from now on is edited as plain text in one single group.
void CMaskEngine::DisableMask()
{
    m_mask.clear();
    m_template.clear();
}

// Picks the characters at input positions: with template "__.__" the value "12.34" gives "1234".
// Placeholders of empty positions are included.
QString CMaskEngine::GetMaskedValue() const
{
    if (!HasMask())
        return m_value;
    QString out;
    for (int i = 0; i < m_template.length() && i < m_value.length(); ++i) {
        if (m_template[i] == kInputMark)
            out += m_value[i];
    }
    return out;
}

// Walks the template with i and the text with j. Without literals in the text, i passes over them
// while j waits. With mask "DD.DD" and placeholder '#', both "12.3" with literals and "123"
// without give "12.3#".
bool CMaskEngine::SetValue(const QString& text, bool withLiterals)
{
    if (!HasMask()) {
        for (QChar c : text) {
            if (!IsListChar(c))
                return false;
        }
        m_value = text;
        SetSelection(m_selStart, m_selEnd, m_caretAtStart);
        return true;
    }
    const int inputCount = int(m_template.count(kInputMark));
    if (text.length() > (withLiterals ? m_mask.length() : inputCount))
        return false;

    // No input mark survives: a text shorter than the mask starts from placeholders, and a
    // full-length one overwrites each input position.
    QString result = m_template;
    if (text.length() < m_mask.length())
        result.replace(kInputMark, m_placeholder);
    int j = 0;
    for (int i = 0; i < m_template.length() && j < text.length(); ++i) {
        if (m_template[i] == kInputMark) {
            const QChar c = text[j];
            // The placeholder passes whatever the mask code or the lists say, since it stands for
            // an empty position.
            if (c != m_placeholder && (!IsMaskedChar(c, m_mask[i]) || !IsListChar(c)))
                return false;
            result[i] = c;
            ++j;
        } else if (withLiterals) {
            if (text[j] != m_template[i])
                return false;
            ++j;
        }
    }
    // Stored after the last check, so a refusal halfway leaves the old value intact.
    m_value = result;
    SetSelection(m_selStart, m_selEnd, m_caretAtStart);
    return true;
}

QString CMaskEngine::GetWindowText() const
{
    return m_getMaskedOnly ? GetMaskedValue() : m_value;
}

// With m_setMaskedOnly the text must come without literals, "1234" and not "12.34" for "__.__".
bool CMaskEngine::SetWindowText(const QString& text)
{
    return SetValue(text, !m_setMaskedOnly);
}

// A lower-case code accepts what its upper-case one does, plus white space. Letters may be of any
// script, digits must be ASCII, and an unknown code refuses everything.
bool CMaskEngine::IsMaskedChar(QChar c, QChar maskCode) const
{
    switch (maskCode.unicode()) {
    case 'D': return IsAsciiDigit(c);
    case 'd': return IsAsciiDigit(c) || c.isSpace();
    case 'C': return c.isLetter();
    case 'c': return c.isLetter() || c.isSpace();
    case 'A': return c.isLetter() || IsAsciiDigit(c);
    case 'a': return c.isLetter() || IsAsciiDigit(c) || c.isSpace();
    case 'X': return IsHexDigit(c);
    case 'x': return IsHexDigit(c) || c.isSpace();
    case '+': return c == QLatin1Char('+') || c == QLatin1Char('-') || c.isSpace();
    case '*': return c.isPrint();
    default: return false;
    }
}

// A valid list takes precedence: while it has characters, the invalid list isn't consulted. With
// both empty, everything passes.
bool CMaskEngine::IsListChar(QChar c) const
{
    if (!m_validChars.isEmpty())
        return m_validChars.contains(c);
    if (!m_invalidChars.isEmpty())
        return !m_invalidChars.contains(c);
    return true;
}

bool CMaskEngine::CheckChar(QChar c, int position) const
{
    if (!HasMask())
        return IsListChar(c);
    if (position < 0 || position >= m_template.length() || m_template[position] != kInputMark)
        return false;
    return IsMaskedChar(c, m_mask[position]) && IsListChar(c);
}

void CMaskEngine::GetGroupBounds(int& start, int& end, int position, bool forward) const
{
    const Group g = GroupAt(position, forward);
    start = g.start;
    end = g.end;
}

// Finds a run of input positions as start and one-past-end. Forward gives the first group that
// ends at or after position, backward the last one that starts at or before it. For "__--__" and
// position 3, forward gives 4 to 6 and backward 0 to 2. Callers test the result with Valid(), as
// there may be no such group.
CMaskEngine::Group CMaskEngine::GroupAt(int position, bool forward) const
{
    if (!HasMask())
        return {0, int(m_value.length())};
    Group found;
    const int n = int(m_template.length());
    for (int i = 0; i < n;) {
        if (m_template[i] != kInputMark) {
            ++i;
            continue;
        }
        Group g{i, i};
        while (g.end < n && m_template[g.end] == kInputMark)
            ++g.end;
        // The comparison includes the end, so a caret right behind a group's last character still
        // belongs to that group.
        if (forward && g.end >= position)
            return g;
        if (!forward) {
            if (g.start > position)
                break;
            found = g;
        }
        i = g.end;
    }
    return found;
}

// Looks for a group starting after position. Callers pass a group's end minus 1 to get its
// successor: in "__.__", 1 leads to the group 3 to 5.
CMaskEngine::Group CMaskEngine::NextGroup(int position) const
{
    if (!HasMask())
        return {};
    for (int i = position + 1; i < m_template.length(); ++i) {
        if (m_template[i] == kInputMark && (i == 0 || m_template[i - 1] != kInputMark))
            return GroupAt(i, true);
    }
    return {};
}

// Looks for a group whose last input position lies before position, so a position inside a group
// doesn't find that group itself.
CMaskEngine::Group CMaskEngine::PreviousGroup(int position) const
{
    if (!HasMask())
        return {};
    for (int i = std::min(position, int(m_template.length())) - 1; i >= 0; --i) {
        if (m_template[i] == kInputMark && (i + 1 == m_template.length() || m_template[i + 1] != kInputMark))
            return GroupAt(i, false);
    }
    return {};
}

// Only white space is trimmed; a placeholder of another kind counts as part of the text.
int CMaskEngine::TrimmedLength(const Group& g) const
{
    return int(m_value.mid(g.start, g.end - g.start).trimmed().length());
}

// Moves a caret standing among empty positions back to just behind the last filled one. In a group
// of four holding "12##" with placeholder '#', caret 4 becomes 2 and caret 1 stays. Gaps before a
// filled position count as filled.
int CMaskEngine::CaretAtFilledEnd(int caret) const
{
    if (!HasMask())
        return caret;
    const Group g = GroupAt(caret, true);
    if (!g.Valid() || caret <= g.start)
        return caret;
    int filledEnd = g.start;
    for (int i = g.start; i < g.end && i < m_value.length(); ++i) {
        if (m_value[i] != m_placeholder)
            filledEnd = i + 1;
    }
    return std::min(caret, filledEnd);
}

bool CMaskEngine::HasAnyGroup() const
{
    return !HasMask() || m_template.contains(kInputMark);
}

// A blank group has a trimmed length of 0, so the result is a bare caret at its start.
void CMaskEngine::SelectGroup(int position)
{
    const int last = HasMask() ? int(m_template.length()) : int(m_value.length());
    const Group g = GroupAt(std::clamp(position, 0, last), true);
    if (g.Valid())
        SetSelection(g.start, g.start + TrimmedLength(g));
}

void CMaskEngine::SetSelection(int start, int end, bool caretAtStart)
{
    const int len = int(m_value.length());
    start = std::clamp(start, 0, len);
    end = std::clamp(end, 0, len);
    // Swapping the ends also swaps the side the caret is on, so the flag is turned round.
    if (start > end) {
        std::swap(start, end);
        caretAtStart = !caretAtStart;
    }
    m_selStart = start;
    m_selEnd = end;
    m_caretAtStart = caretAtStart && start != end;
}

bool CMaskEngine::IsDigitsOnlyRefused(QChar c) const
{
    return m_digitsOnly && !IsAsciiDigit(c);
}

void CMaskEngine::OnChar(QChar c)
{
    // Ignored without a beep, even where the mask code would accept a space.
    if (m_groupMode && c == QLatin1Char(' '))
        return;
    if (c.isPrint()) {
        OnPrintChar(c);
        return;
    }
    // Backspace comes through OnKeyDown; Enter and other control characters insert nothing.
}

// Keeps surrogate pairs together; passed on as two halves, neither would be a character that the
// lists could judge.
void CMaskEngine::OnTypedText(const QString& text)
{
    for (int i = 0; i < text.length(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.length() && text[i + 1].isLowSurrogate()) {
            OnPrintPair(text.mid(i, 2));
            ++i;
        } else {
            OnChar(text[i]);
        }
    }
}

void CMaskEngine::OnPrintPair(const QString& pair)
{
    if (!QChar::isPrint(QChar::surrogateToUcs4(pair[0], pair[1])))
        return;
    const bool listed = !m_validChars.isEmpty() ? m_validChars.contains(pair)
                                                : m_invalidChars.isEmpty() || !m_invalidChars.contains(pair);
    const Group g = GroupAt(m_selStart, true);
    // One mask position holds one UTF-16 unit, so a pair can't go into a masked value.
    if (HasMask() || !listed || m_selStart < g.start || m_selStart > g.end) {
        Beep();
        return;
    }
    DefaultInsert(pair);
}

void CMaskEngine::OnPrintChar(QChar c)
{
    // Converted before the checks, so the lists and the mask judge the character that will be
    // stored.
    if (m_caseMode == CaseMode::Upper)
        c = c.toUpper();
    else if (m_caseMode == CaseMode::Lower)
        c = c.toLower();

    const int s = m_selStart;
    const int e = m_selEnd;
    const Group g = GroupAt(s, true);
    // The caret is on a literal away from a group's end, or behind the last group. Selecting the
    // nearest group found forward lets the next key land in an input position.
    if (s < g.start || s > g.end || e < g.start) {
        Beep();
        SelectGroup(s);
        return;
    }

    if (s != e) {
        if (!HasMask()) {
            if (CheckChar(c, s))
                DefaultInsert(QString(c));
            else
                Beep();
            return;
        }
        // Built from the template so that selected literals survive. In "12.34" with mask "DD.DD"
        // and placeholder '#', typing 9 over positions 1 to 4 turns "_._" into "9.#" and the value
        // into "19.#4"; the caret goes to 3, the start of the next group.
        QString slice = m_template.mid(s, e - s);
        const int k = int(slice.indexOf(kInputMark));
        slice.replace(kInputMark, m_placeholder);
        if (k < 0 || !CheckChar(c, s + k)) {
            Beep();
            return;
        }
        slice[k] = c;
        m_value.replace(s, e - s, slice);
        // The caret follows c, and from the end of c's group on to the next group: a selection
        // that starts on a literal puts c into the group after it.
        int caret = s + k + 1;
        const Group placed = GroupAt(s + k, true);
        const Group next = NextGroup(placed.end - 1);
        if (caret >= placed.end && next.Valid())
            caret = next.start;
        SetSelection(caret, caret);
        return;
    }

    if (!HasMask()) {
        if (CheckChar(c, s))
            DefaultInsert(QString(c));
        else
            Beep();
        return;
    }

    // Typing behind the filled part continues it without leaving a gap.
    int caret = CaretAtFilledEnd(s);
    Group current = g;
    // The group is full, so the character goes to the start of the next group. The caret moves
    // there even if the character is then refused.
    if (caret == g.end) {
        const Group next = NextGroup(g.end - 1);
        if (caret >= m_template.length() || !next.Valid()) {
            Beep();
            return;
        }
        caret = next.start;
        current = next;
        SetSelection(caret, caret);
    }
    if (!CheckChar(c, caret)) {
        Beep();
        return;
    }
    // Overwrites instead of inserting, which keeps the literals in place: 9 typed at the start of
    // "12.34" gives "92.34".
    m_value[caret] = c;
    ++caret;
    const Group next = NextGroup(current.end - 1);
    if (caret >= current.end && next.Valid())
        caret = next.start;
    SetSelection(caret, caret);
}

// Reached for unmasked text only. The limit is tested on the finished text, so typing over a
// selection still works in a full box.
void CMaskEngine::DefaultInsert(const QString& c)
{
    if (IsDigitsOnlyRefused(c[0])) {
        Beep();
        return;
    }
    QString text = m_value;
    text.replace(m_selStart, m_selEnd - m_selStart, c);
    if (m_limit > 0 && text.length() > m_limit) {
        Beep();
        return;
    }
    DoUpdate(text, m_selStart + int(c.length()));
}

bool CMaskEngine::DoUpdate(const QString& newText, int caret)
{
    // A refused edit leaves the old text and selection as they were.
    if (!SetValue(newText, true)) {
        Beep();
        return false;
    }
    SetSelection(caret, caret);
    return true;
}

// Unmasked text closes up, masked text refills with placeholders. Backspace at the start of a
// group deletes nothing and moves the caret to the previous group.
void CMaskEngine::DeleteChar(bool backspace)
{
    const int s = m_selStart;
    const int e = m_selEnd;
    const Group g = GroupAt(s, true);
    if (s < g.start || s > g.end || e < g.start) {
        Beep();
        SelectGroup(s);
        return;
    }
    if (s != e && HasMask()) {
        // The range is reset to the bare template with placeholders, so text behind the selection
        // doesn't shift.
        QString slice = m_template.mid(s, e - s);
        slice.replace(kInputMark, m_placeholder);
        m_value.replace(s, e - s, slice);
        SetSelection(s, s);
        return;
    }
    if (!HasMask()) {
        QString text = m_value;
        int caret = s;
        if (s != e) {
            text.remove(s, e - s);
        } else if (backspace) {
            if (s == 0)
                return;
            text.remove(s - 1, 1);
            caret = s - 1;
        } else {
            if (s >= text.length())
                return;
            text.remove(s, 1);
        }
        DoUpdate(text, caret);
        return;
    }

    int removed = s;
    if (backspace) {
        const int caret = CaretAtFilledEnd(s);
        if (caret == g.start) {
            const Group prev = PreviousGroup(g.start);
            if (!prev.Valid()) {
                Beep();
                return;
            }
            const int prevEnd = m_groupMode ? prev.start + TrimmedLength(prev) : prev.end;
            SetSelection(prevEnd, prevEnd);
            return;
        }
        removed = caret - 1;
    } else if (s == g.end) {
        Beep();
        return;
    }
    // Characters move left only within neighbouring positions of the same mask code, as another
    // code might not accept them. With mask "DDCC" and placeholder '#', Delete at the start of
    // "12AB" gives "2#AB".
    int runEnd = removed;
    while (runEnd < g.end && m_mask[runEnd] == m_mask[removed])
        ++runEnd;
    for (int i = removed; i + 1 < runEnd; ++i)
        m_value[i] = m_value[i + 1];
    m_value[runEnd - 1] = m_placeholder;
    SetSelection(removed, removed);
}

int CMaskEngine::AnchorForShift() const
{
    // The end of the selection that the caret is not at stays put while Shift extends it.
    return m_caretAtStart ? m_selEnd : m_selStart;
}

// The caret flag tells the next call which end stays put: with anchor 5 and the moving end at 3,
// the caret is at the start and 5 remains the anchor.
void CMaskEngine::ExtendSelection(int movingEnd)
{
    const int anchor = AnchorForShift();
    SetSelection(std::min(anchor, movingEnd), std::max(anchor, movingEnd), movingEnd < anchor);
}

// Starts from the selection's left end, where MoveCaretRight starts from its right end. Shift
// stops at the group's start; Ctrl jumps to the previous group.
void CMaskEngine::MoveCaretLeft(KeyState state)
{
    if (state.shift) {
        const int moving = CaretPos();
        const Group g = GroupAt(moving, false);
        ExtendSelection(std::max(moving - 1, g.Valid() ? g.start : 0));
        return;
    }
    const int s = m_selStart;
    const Group g = GroupAt(s, false);
    if (!g.Valid()) {
        Beep();
        return;
    }
    const Group prev = PreviousGroup(g.start);
    if (state.ctrl || (m_groupMode && s == g.start)) {
        JumpToGroup(prev);
        return;
    }
    if (s == g.start) {
        if (!prev.Valid())
            Beep();
        else
            SetSelection(prev.end, prev.end);
        return;
    }
    // From a literal behind the group the caret goes straight to the group's end: in "__--__",
    // from 3 to 2.
    const int caret = s > g.end ? g.end : s - 1;
    SetSelection(caret, caret);
}

void CMaskEngine::MoveCaretRight(KeyState state)
{
    if (state.shift) {
        const int moving = CaretPos();
        const Group g = GroupAt(moving, true);
        if (!g.Valid())
            return;
        const int limit = m_groupMode ? g.start + TrimmedLength(g) : g.end;
        // The inner max keeps a caret already beyond the typed text where it is, instead of
        // pulling it back to limit.
        ExtendSelection(std::min(moving + 1, std::max(limit, moving)));
        return;
    }
    const int e = m_selEnd;
    const Group g = GroupAt(e, true);
    if (!g.Valid()) {
        Beep();
        return;
    }
    const int limit = m_groupMode ? g.start + TrimmedLength(g) : g.end;
    const Group next = NextGroup(g.end - 1);
    if (state.ctrl || (m_groupMode && e >= limit)) {
        JumpToGroup(next);
        return;
    }
    if (e == g.end) {
        if (!next.Valid())
            Beep();
        else
            SetSelection(next.start, next.start);
        return;
    }
    const int caret = e < g.start ? g.start : std::min(e + 1, limit);
    SetSelection(caret, caret);
}

// Group mode selects just the typed part of the group, otherwise the whole group with its empty
// positions is selected.
void CMaskEngine::JumpToGroup(const Group& to)
{
    if (!to.Valid())
        Beep();
    else if (m_groupMode)
        SelectGroup(to.start);
    else
        SetSelection(to.start, to.end);
}

void CMaskEngine::MoveHomeEnd(bool end, KeyState state)
{
    int target = 0;
    if (!end) {
        Group g = m_homeEndWhole ? GroupAt(0, true) : GroupAt(m_selStart, false);
        // Backward finds nothing when the caret stands before the first group, on a leading
        // literal; the first group is taken then.
        if (!g.Valid())
            g = GroupAt(0, true);
        target = g.Valid() ? g.start : 0;
    } else {
        Group g = m_homeEndWhole ? GroupAt(int(m_value.length()), false) : GroupAt(m_selEnd, true);
        // The mirror case: behind the last group, on a trailing literal, the last group is used.
        if (!g.Valid())
            g = GroupAt(int(m_value.length()), false);
        if (g.Valid())
            target = m_groupMode ? g.start + TrimmedLength(g) : g.end;
    }
    if (state.shift)
        ExtendSelection(target);
    else
        SetSelection(target, target);
}

CMaskEngine::KeyAction CMaskEngine::OnKeyDown(Key key, KeyState state, QChar keyChar)
{
    // Comes before the group check, so a mask made of literals alone can still be selected and
    // copied.
    if (key == Key::SelectAll && state.ctrl && !state.alt) {
        SetSelection(0, int(m_value.length()));
        return KeyAction::Done;
    }
    if (!HasAnyGroup()) {
        Beep();
        return KeyAction::Done;
    }
    if (m_groupMode && HasMask() && !keyChar.isNull()) {
        // The separator after the first group (the dot of an address) closes the part typed
        // so far and moves on to the next part.
        const Group first = GroupAt(0, true);
        // Only the character behind the first group counts as separator; with "___.___" that is
        // the dot.
        if (first.Valid() && first.end < m_template.length() && keyChar == m_template[first.end]) {
            const Group holder = GroupAt(m_selEnd, true);
            // At the start of a group the separator doesn't skip on; it falls through as a typed
            // character and has to pass the mask like any other.
            if (holder.Valid() && m_selStart != holder.start) {
                // Standing at the group's end makes MoveCaretRight jump instead of stepping one
                // place. With "1" typed into "___.___", a dot takes the caret from 1 to 3 and on
                // to the second group.
                if (holder.end < m_template.length())
                    SetSelection(holder.end, holder.end);
                MoveCaretRight({});
                return KeyAction::Done;
            }
        }
    }
    switch (key) {
    case Key::Backspace:
        DeleteChar(true);
        return KeyAction::Done;
    case Key::Delete:
        // The clipboard belongs to the caller, so cut, copy and paste go back as actions.
        if (state.shift)
            return KeyAction::Cut;
        DeleteChar(false);
        return KeyAction::Done;
    case Key::Home:
        MoveHomeEnd(false, state);
        return KeyAction::Done;
    case Key::End:
        MoveHomeEnd(true, state);
        return KeyAction::Done;
    case Key::Left:
    case Key::Up:
        MoveCaretLeft(state);
        return KeyAction::Done;
    case Key::Right:
    case Key::Down:
        MoveCaretRight(state);
        return KeyAction::Done;
    case Key::Insert:
        if (state.ctrl)
            return KeyAction::Copy;
        if (state.shift)
            return KeyAction::Paste;
        return HasMask() ? KeyAction::Done : KeyAction::PassDefault;
    case Key::Shift:
    case Key::SelectAll:
        return KeyAction::PassDefault;
    case Key::Other:
        break;
    }
    return KeyAction::PassChar;
}

// Either the whole shortened text goes in or none of it: the characters are checked before m_value
// is written. A masked paste must stay within one group, where it pushes the text behind it to the
// right.
void CMaskEngine::Paste(const QString& clipboardText)
{
    QString pasted = FirstLine(clipboardText);
    const int s0 = m_selStart == m_selEnd ? CaretAtFilledEnd(m_selStart) : m_selStart;
    const int e0 = m_selStart == m_selEnd ? s0 : m_selEnd;
    const QString old = m_value;

    if (!HasMask()) {
        // The room is the limit less what stays of the old text: limit 5, four characters with two
        // selected, leaves 3.
        if (m_limit > 0)
            pasted = LeftWhole(pasted, std::max(0, m_limit - int(old.length() - (e0 - s0))));
        for (QChar c : pasted) {
            if (!IsListChar(c)) {
                Beep();
                return;
            }
        }
        m_value = old.left(s0) + pasted + old.mid(e0);
        const int caret = s0 + int(pasted.length());
        SetSelection(caret, caret);
        return;
    }

    const Group g = GroupAt(s0, true);
    if (!g.Valid() || s0 < g.start || e0 > g.end) {
        Beep();
        return;
    }
    const int groupLength = g.end - g.start;
    const int before = s0 - g.start;
    QString after = old.mid(e0, g.end - e0);
    // Empty places at the part's end take pasted text; counting them would refuse any paste
    // into a part that is not yet full.
    while (!after.isEmpty() && after.back() == m_placeholder)
        after.chop(1);
    // A text too long for the group is cut, a short one padded. With "12##" in a group of four and
    // the caret at 2, "345" is cut to "34" and gives "1234", while "3" gives "123#".
    const int total = before + int(pasted.length()) + int(after.length());
    if (total > groupLength)
        pasted = LeftWhole(pasted, std::max(0, groupLength - before - int(after.length())));
    else
        after += QString(groupLength - total, m_placeholder);
    for (int i = 0; i < pasted.length(); ++i) {
        if (!IsListChar(pasted[i]) || !IsMaskedChar(pasted[i], m_mask[s0 + i])) {
            Beep();
            return;
        }
    }
    m_value = old.left(s0) + pasted + after + old.mid(g.end);
    const int caret = s0 + int(pasted.length());
    SetSelection(caret, caret);
}

// Returns the text that was selected, for the clipboard or to be ignored when merely clearing. An
// empty selection changes nothing.
QString CMaskEngine::CutOrClear()
{
    const int s = m_selStart;
    const int e = m_selEnd;
    const QString selected = m_value.mid(s, e - s);
    if (s == e)
        return selected;
    QString text = m_value;
    text.remove(s, e - s);
    // The shortened text must pass with its literals, and SetValue fills up the end: "12.34"
    // without its last group is "12." and becomes "12.##" with placeholder '#'.
    if (!SetValue(text, true))
        Beep();
    int caret = s;
    if (m_groupMode) {
        const Group g = GroupAt(s, true);
        if (g.Valid())
            caret = g.start;
    }
    SetSelection(caret, caret);
    return selected;
}

// A negative position means no mouse; group mode then selects the first group. Without group mode
// the position is ignored and the whole value is selected.
void CMaskEngine::OnFocusIn(int charUnderMouse)
{
    if (!m_groupMode) {
        SetSelection(0, int(m_value.length()));
        return;
    }
    SelectGroup(charUnderMouse >= 0 ? charUnderMouse : 0);
}

// Confines a selection made with the mouse to the group in which it starts: dragging from 1 to 4
// in "12.34" leaves 1 to 2. A selection of the whole value is left as it is.
void CMaskEngine::OnMouseUp()
{
    if (!m_groupMode || !HasMask())
        return;
    if (m_selStart == 0 && m_selEnd == m_value.length())
        return;
    Group g = GroupAt(m_selStart, true);
    // A click behind the last group finds nothing forward, so the last group is taken and the
    // clamping below brings the caret to its end.
    if (!g.Valid())
        g = GroupAt(m_selStart, false);
    if (!g.Valid())
        return;
    SetSelection(std::clamp(m_selStart, g.start, g.end), std::clamp(m_selEnd, g.start, g.end), m_caretAtStart);
}
