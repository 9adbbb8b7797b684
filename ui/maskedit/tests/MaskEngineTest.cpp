/*
 * Exercises CMaskEngine without a widget: each test sets up an engine, sends it keys, characters,
 * pastes or focus events, and compares the value, selection, caret and beep count that result.
 * Mask and template run in parallel, position by position: a code in the mask marks an input
 * place, and a space there makes the template's character a literal. IpEngine's Type sends
 * characters through OnKeyDown first, while other tests call OnChar directly. Many tests are
 * tables of rows, with the mask, value or character in the failure message to tell which row
 * broke.
 */
#include "ui/maskedit/MaskEngine.h"

#include <gtest/gtest.h>

namespace {

using Key = CMaskEngine::Key;
using KeyAction = CMaskEngine::KeyAction;

// The spaces at 3, 7 and 11 line up with the dots of the template, so the parts are 0-3, 4-7, 8-11
// and 12-15, ends exclusive. The positions in the tests below count on this.
const QString kIpMask = QStringLiteral("DDD DDD DDD DDD");
const QString kIpTemplate = QStringLiteral("___.___.___.___");

// The mask is set before the value because the value is checked against it. SetValue's result is
// dropped, so a value that does not fit would show only in the test's later comparisons. The caret
// starts at 0.
struct IpEngine : CMaskEngine {
    explicit IpEngine(bool groupMode = true, const QString& value = QString())
    {
        EnableMask(kIpMask, kIpTemplate, QLatin1Char(' '));
        EnableSelectByGroup(groupMode);
        SetValue(value, true);
        SetSelection(0, 0);
    }
    void Type(const QString& text)
    {
        for (QChar c : text) {
            // OnKeyDown may use up a character itself, as it does with the dot that closes a part.
            // Only PassChar lets it go on to OnChar; sending it regardless would handle it twice.
            if (OnKeyDown(Key::Other, {}, c) == KeyAction::PassChar)
                OnChar(c);
        }
    }
};

CMaskEngine::KeyState Plain()
{
    return {};
}
CMaskEngine::KeyState Shift()
{
    // The flags are positional: Shift is the first, Ctrl the second.
    return {true, false, false};
}
CMaskEngine::KeyState Ctrl()
{
    return {false, true, false};
}

}  // namespace

TEST(MaskEngine, InputCodesAcceptTheirCharacterClasses)
{
    struct Case {
        char code;
        const char* accepted;
        const char* refused;
    };
    // The letter codes come in pairs: the upper-case one refuses a space and the lower-case one
    // takes it, so 'D' fails on ' ' where 'd' passes. An empty string means that nothing is tried
    // on that side: '*' has no refused sample and '?' no accepted one.
    const Case cases[] = {
        {'D', "09", " a+"},  {'d', "5 ", "a-"},   {'C', "aZ", "1 "},  {'c', "q ", "7"},
        {'A', "b3", " -"},   {'a', "b3 ", "-."},  {'X', "0aF", "g "}, {'x', "f ", "g"},
        {'+', "+- ", "1a"},  {'*', "a1 .-", ""},  {'?', "", "a1 "},
    };
    CMaskEngine engine;
    for (const Case& c : cases) {
        for (const char* p = c.accepted; *p; ++p)
            EXPECT_TRUE(engine.IsMaskedChar(QLatin1Char(*p), QLatin1Char(c.code))) << c.code << " '" << *p << "'";
        for (const char* p = c.refused; *p; ++p)
            EXPECT_FALSE(engine.IsMaskedChar(QLatin1Char(*p), QLatin1Char(c.code))) << c.code << " '" << *p << "'";
    }
}

TEST(MaskEngine, AssigningAValueChecksLiteralsCodesAndLists)
{
    struct Case {
        const char* mask;
        const char* tmpl;
        const char* valid;
        const char* invalid;
        const char* text;
        // When true, the text must carry the literals in their places; when false it holds input
        // characters only and the literals are filled in, so "1230" becomes "12:30".
        bool withLiterals;
        bool accepted;
        const char* value;  // the value afterwards
    };
    // Short text is padded with the blank, so "1" gives "1 :  ", while "12:300" is too long and
    // refused. The address takes blanks although 'D' refuses a space, since the blank is its
    // placeholder. Its 13 digits fail because there are only 12 input places. With an empty mask
    // only the two character lists decide.
    const Case cases[] = {
        {"dd dd", "__:__", " 0123456789", "", "12:30", true, true, "12:30"},
        {"dd dd", "__:__", " 0123456789", "", "1230", false, true, "12:30"},
        {"dd dd", "__:__", " 0123456789", "", "1230", true, false, "__:__"},
        {"dd dd", "__:__", " 0123456789", "", "12-30", true, false, "__:__"},
        {"dd dd", "__:__", " 0123456789", "", "12:3a", true, false, "__:__"},
        {"dd dd", "__:__", " 0123456789", "", "12:300", true, false, "__:__"},
        {"dd dd", "__:__", " 0123456789", "", "1", true, true, "1 :  "},
        {"dd dd", "__:__", " 0123456789", "", "", true, true, "  :  "},
        {"DDD DDD DDD DDD", "___.___.___.___", "", "", "192.168.  1.  2", true, true, "192.168.  1.  2"},
        {"DDD DDD DDD DDD", "___.___.___.___", "", "", "1921680010021", false, false, "___.___.___.___"},
        {"", "", "0123456789", "", "123", true, true, "123"},
        {"", "", "0123456789", "", "12a", true, false, ""},
        {"", "", "", "x", "abc", true, true, "abc"},
        {"", "", "", "x", "axb", true, false, ""},
        {"", "", "0123456789", "", "", true, true, ""},
    };
    for (const Case& c : cases) {
        // A new engine for each row: a refused value then leaves the bare template, "__:__", and
        // not what an earlier row assigned.
        CMaskEngine engine;
        engine.EnableMask(QString::fromLatin1(c.mask), QString::fromLatin1(c.tmpl), QLatin1Char(' '));
        engine.SetValidChars(QString::fromLatin1(c.valid));
        engine.SetInvalidChars(QString::fromLatin1(c.invalid));
        EXPECT_EQ(engine.SetValue(QString::fromLatin1(c.text), c.withLiterals), c.accepted) << c.mask << " " << c.text;
        EXPECT_EQ(engine.GetValue(), QString::fromLatin1(c.value)) << c.mask << " " << c.text;
    }
}

TEST(MaskEngine, WindowTextUsesTheInputOnlyOptions)
{
    IpEngine ip(true, QStringLiteral("192.168.  1.  2"));
    // By default the literals are left out but the placeholders stay, so the text is 12 characters
    // long and each part keeps its width.
    EXPECT_EQ(ip.GetWindowText(), QStringLiteral("192168  1  2"));
    ip.EnableGetMaskedCharsOnly(false);
    EXPECT_EQ(ip.GetWindowText(), QStringLiteral("192.168.  1.  2"));

    CMaskEngine time;
    time.EnableMask(QStringLiteral("dd dd"), QStringLiteral("__:__"), QLatin1Char(' '));
    // Reading and writing have separate options: by default SetWindowText expects the literals,
    // and "1230" fails until the option is switched on.
    EXPECT_FALSE(time.SetWindowText(QStringLiteral("1230")));
    time.EnableSetMaskedCharsOnly(true);
    EXPECT_TRUE(time.SetWindowText(QStringLiteral("1230")));
    EXPECT_EQ(time.GetValue(), QStringLiteral("12:30"));
}

TEST(MaskEngine, GroupBoundsForwardAndBackward)
{
    CMaskEngine engine;
    // The inputs are at 0-1 and 3-4, the literals at 2 and 5, which gives the groups 0-2 and 3-5.
    engine.EnableMask(QStringLiteral("DD DD "), QStringLiteral("__.__-"), QLatin1Char(' '));
    struct Case {
        int position;
        bool forward;
        int start, end;
    };
    // A position at a group's end still belongs to that group, so 2 gives 0-2. Searching backward
    // from 6 steps over the final literal to 3-5. A start of -1 with an end of 0 means that no
    // group lies in that direction.
    const Case cases[] = {
        {0, true, 0, 2},  {2, true, 0, 2},  {3, true, 3, 5}, {5, true, 3, 5},  {6, true, -1, 0},
        {0, false, 0, 2}, {2, false, 0, 2}, {3, false, 3, 5}, {6, false, 3, 5}, {-1, false, -1, 0},
    };
    for (const Case& c : cases) {
        // Seeded with a value no row expects, so that an output left unwritten fails the
        // comparison.
        int start = 99, end = 99;
        engine.GetGroupBounds(start, end, c.position, c.forward);
        EXPECT_EQ(start, c.start) << c.position << " " << c.forward;
        EXPECT_EQ(end, c.end) << c.position << " " << c.forward;
    }
    CMaskEngine plain;
    plain.SetValue(QStringLiteral("abcd"), true);
    int start = 0, end = 0;
    // Without a mask the whole text is one group.
    plain.GetGroupBounds(start, end, 2, true);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
}

TEST(MaskEngine, TypingFillsAPartAndMovesOnRefusingWrongCharacters)
{
    IpEngine ip;
    ip.Type(QStringLiteral("192"));
    EXPECT_EQ(ip.GetValue(), QStringLiteral("192.   .   .   "));
    // The third digit fills the part, and the caret steps over the dot at 3 to the next input
    // place.
    EXPECT_EQ(ip.CaretPos(), 4);
    EXPECT_EQ(ip.BeepCount(), 0);

    ip.Type(QStringLiteral("x"));
    EXPECT_EQ(ip.GetValue(), QStringLiteral("192.   .   .   "));
    EXPECT_EQ(ip.CaretPos(), 4);
    EXPECT_EQ(ip.BeepCount(), 1);

    // A space is ignored in group mode; the dot closes a part that holds text.
    ip.Type(QStringLiteral(" 1."));
    EXPECT_EQ(ip.GetValue(), QStringLiteral("192.1  .   .   "));
    EXPECT_EQ(ip.SelStart(), 8);

    // Typing into a selection spanning a literal blanks every input and keeps the dot.
    ip.SetSelection(2, 6);
    // The selection covers the last digit of "192", the dot and two places of the next part. Both
    // sides are blanked, then 7 lands at 2, which completes "197" and moves the caret on to 4.
    ip.Type(QStringLiteral("7"));
    EXPECT_EQ(ip.GetValue(), QStringLiteral("197.   .   .   "));
    EXPECT_EQ(ip.CaretPos(), 4);

    // At the end of the last part there is nowhere to go.
    IpEngine full(false, QStringLiteral("1  .2  .3  .456"));
    full.SetSelection(15, 15);
    const int beeps = full.BeepCount();
    full.Type(QStringLiteral("7"));
    EXPECT_EQ(full.BeepCount(), beeps + 1);
}

TEST(MaskEngine, ACaretInAPartsEmptyEndGoesOnFromItsText)
{
    // A click lands the caret anywhere in a part's empty places (in an empty card field, mostly
    // at its very end); what is typed, pasted or taken back goes on from the part's text.
    const QString card = QStringLiteral("DDDDDDDDDDDDD");
    const QString cardTemplate = QStringLiteral("_____________");
    enum class Act { Type, Paste, Backspace };
    struct Case {
        const char* name;
        const QString& mask;
        const QString& tmpl;
        const char* value;
        int caret;
        Act act;
        const char* text;
        const char* after;
        int caretAfter;
    };
    // The caret is first pulled back to the end of the part's text. With "500" and the caret at
    // 13, it goes to 3, the 1 lands there and the caret ends at 4. At 1 the caret is within the
    // text and stays, so 9 overwrites the first 0. In the address, 3 is pulled back to 1, and 9
    // makes "19 ".
    const Case cases[] = {
        {"empty card, caret at the end", card, cardTemplate, "", 13, Act::Type, "4711", "4711         ", 4},
        {"empty card, caret in the middle", card, cardTemplate, "", 6, Act::Type, "47", "47           ", 2},
        {"after the number", card, cardTemplate, "500", 13, Act::Type, "1", "5001         ", 4},
        {"within the number it overwrites", card, cardTemplate, "500", 1, Act::Type, "9", "590          ", 2},
        {"paste after the number", card, cardTemplate, "500", 10, Act::Paste, "12", "50012        ", 5},
        {"backspace takes the last digit", card, cardTemplate, "500", 13, Act::Backspace, "", "50           ", 2},
        {"an address part's empty end", kIpMask, kIpTemplate, "1  .2  .   .   ", 3, Act::Type, "9",
         "19 .2  .   .   ", 2},
    };
    for (const Case& c : cases) {
        CMaskEngine e;
        e.EnableMask(c.mask, c.tmpl, QLatin1Char(' '));
        e.SetValue(QString::fromLatin1(c.value), true);
        e.SetSelection(c.caret, c.caret);
        if (c.act == Act::Type) {
            for (QChar ch : QString::fromLatin1(c.text))
                e.OnChar(ch);
        } else if (c.act == Act::Paste) {
            e.Paste(QString::fromLatin1(c.text));
        } else {
            e.OnKeyDown(Key::Backspace, Plain());
        }
        EXPECT_EQ(e.GetValue(), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(e.CaretPos(), c.caretAfter) << c.name;
        EXPECT_EQ(e.BeepCount(), 0) << c.name;
    }
}

TEST(MaskEngine, PlainEditTypingHonoursListsDigitsAndLimit)
{
    CMaskEngine plain;
    plain.SetValidChars(QStringLiteral("0123456789"));
    plain.OnChar(QLatin1Char('4'));
    // A refused character beeps and leaves the caret alone, so the 2 goes straight after the 4.
    plain.OnChar(QLatin1Char('x'));
    plain.OnChar(QLatin1Char('2'));
    EXPECT_EQ(plain.GetValue(), QStringLiteral("42"));
    EXPECT_EQ(plain.BeepCount(), 1);

    CMaskEngine limited;
    limited.SetDigitsOnly(true);
    limited.SetLimitText(3);
    // The letter is dropped by the digits rule, and 4 and 5 by the limit of three.
    for (QChar c : QStringLiteral("1a2345"))
        limited.OnChar(c);
    EXPECT_EQ(limited.GetValue(), QStringLiteral("123"));
    // Replacing a selection does not lengthen the text, so it works even when the limit is
    // reached.
    limited.SetSelection(1, 2);
    limited.OnChar(QLatin1Char('9'));
    EXPECT_EQ(limited.GetValue(), QStringLiteral("193"));
    EXPECT_EQ(limited.CaretPos(), 2);
}

TEST(MaskEngine, DeletingShiftsTheRunAndStopsAtGroupEdges)
{
    IpEngine ip(false, QStringLiteral("123.456.  7.  8"));
    ip.SetSelection(2, 2);
    // The 2 goes, the 3 moves into its place, and a blank fills the end of the part. The other
    // parts do not move.
    ip.OnKeyDown(Key::Backspace, Plain());
    EXPECT_EQ(ip.GetValue(), QStringLiteral("13 .456.  7.  8"));
    EXPECT_EQ(ip.CaretPos(), 1);

    ip.SetSelection(4, 4);
    ip.OnKeyDown(Key::Delete, Plain());
    EXPECT_EQ(ip.GetValue(), QStringLiteral("13 .56 .  7.  8"));

    // Backspace at the start of a part only goes back to the end of the previous one.
    ip.SetSelection(4, 4);
    ip.OnKeyDown(Key::Backspace, Plain());
    EXPECT_EQ(ip.GetValue(), QStringLiteral("13 .56 .  7.  8"));
    EXPECT_EQ(ip.CaretPos(), 3);

    // Delete at a part's end beeps; Backspace in the first part's start too.
    int beeps = ip.BeepCount();
    ip.OnKeyDown(Key::Delete, Plain());
    ip.SetSelection(0, 0);
    ip.OnKeyDown(Key::Backspace, Plain());
    EXPECT_EQ(ip.BeepCount(), beeps + 2);

    // A selection becomes placeholders, literals stay.
    ip.SetSelection(1, 6);
    ip.OnKeyDown(Key::Delete, Plain());
    EXPECT_EQ(ip.GetValue(), QStringLiteral("1  .   .  7.  8"));
    EXPECT_EQ(ip.CaretPos(), 1);

    // In group mode backspace lands after the previous part's text.
    IpEngine grouped(true, QStringLiteral("1  .2  .   .   "));
    // From the same place plain mode went to 3, the end of the part; here the caret goes to 1,
    // right after the "1".
    grouped.SetSelection(4, 4);
    grouped.OnKeyDown(Key::Backspace, Plain());
    EXPECT_EQ(grouped.CaretPos(), 1);
}

TEST(MaskEngine, RunOfOneCodeShiftsWithinItself)
{
    CMaskEngine engine;
    engine.EnableMask(QStringLiteral("DDCC"), QStringLiteral("____"), QLatin1Char(' '));
    engine.SetValue(QStringLiteral("12ab"), true);
    engine.SetSelection(0, 0);
    // No literal separates the digits from the letters, yet only places of the same code shift.
    // The 2 moves to 0 and place 1 becomes blank; "ab" stays, since a letter must not slide into a
    // digit place.
    engine.OnKeyDown(Key::Delete, Plain());
    EXPECT_EQ(engine.GetValue(), QStringLiteral("2 ab"));
}

TEST(MaskEngine, PasteMergesIntoOnePart)
{
    struct Case {
        const char* value;
        int selStart, selEnd;
        const char* clip;
        const char* after;
        bool beep;
    };
    // A part never grows beyond its three places: 9 pasted at the caret in a full "123" changes
    // nothing, without a beep. A wrong character refuses the whole paste with a beep, and so does
    // a selection across a literal. Only the first line of the clipboard text counts, so "23\nxx"
    // after "1" gives "123".
    const Case cases[] = {
        {"123.4  .5  .6  ", 1, 3, "7", "17 .4  .5  .6  ", false},
        {"123.4  .5  .6  ", 0, 3, "12345", "123.4  .5  .6  ", false},
        {"123.4  .5  .6  ", 1, 1, "9", "123.4  .5  .6  ", false},
        {"123.4  .5  .6  ", 0, 3, "1a", "123.4  .5  .6  ", true},
        {"123.4  .5  .6  ", 2, 5, "9", "123.4  .5  .6  ", true},
        {"123.   .5  .6  ", 4, 4, "192", "123.192.5  .6  ", false},
        {"1  .4  .5  .6  ", 1, 1, "23\nxx", "123.4  .5  .6  ", false},
    };
    for (const Case& c : cases) {
        IpEngine ip(false, QString::fromLatin1(c.value));
        ip.SetSelection(c.selStart, c.selEnd);
        ip.Paste(QString::fromLatin1(c.clip));
        EXPECT_EQ(ip.GetValue(), QString::fromLatin1(c.after)) << c.value << " " << c.clip;
        EXPECT_EQ(ip.BeepCount(), c.beep ? 1 : 0) << c.value << " " << c.clip;
    }

    CMaskEngine plain;
    plain.SetValidChars(QStringLiteral("0123456789"));
    plain.SetValue(QStringLiteral("15"), true);
    plain.SetSelection(1, 1);
    // One refused character rejects the whole text; the 2 is not kept either.
    plain.Paste(QStringLiteral("2a"));
    EXPECT_EQ(plain.GetValue(), QStringLiteral("15"));
    // Without a mask a paste inserts: "234" goes between 1 and 5, and the caret ends behind it at
    // 4.
    plain.Paste(QStringLiteral("234"));
    EXPECT_EQ(plain.GetValue(), QStringLiteral("12345"));
    EXPECT_EQ(plain.CaretPos(), 4);
}

TEST(MaskEngine, ArrowsMoveWithinAndAcrossGroups)
{
    // Plain mode: one step at a time, jumping over literals at group edges.
    IpEngine ip(false, QStringLiteral("1  .2  .3  .4  "));
    ip.SetSelection(2, 2);
    ip.OnKeyDown(Key::Right, Plain());
    EXPECT_EQ(ip.CaretPos(), 3);
    ip.OnKeyDown(Key::Right, Plain());
    EXPECT_EQ(ip.CaretPos(), 4);
    ip.OnKeyDown(Key::Left, Plain());
    EXPECT_EQ(ip.CaretPos(), 3);
    // Ctrl with an arrow selects the whole neighbouring part even in plain mode, its blanks
    // included.
    ip.OnKeyDown(Key::Right, Ctrl());
    EXPECT_EQ(ip.SelStart(), 4);
    EXPECT_EQ(ip.SelEnd(), 7);
    ip.SetSelection(0, 0);
    const int beeps = ip.BeepCount();
    ip.OnKeyDown(Key::Left, Plain());
    EXPECT_EQ(ip.BeepCount(), beeps + 1);

    // Shift extends within the group only.
    ip.SetSelection(5, 5);
    ip.OnKeyDown(Key::Right, Shift());
    ip.OnKeyDown(Key::Right, Shift());
    // The end is already at 7, the group's edge, so the third step changes nothing.
    ip.OnKeyDown(Key::Right, Shift());
    EXPECT_EQ(ip.SelStart(), 5);
    EXPECT_EQ(ip.SelEnd(), 7);
    // The anchor stays at 5 and the caret moves to 4. The selection now runs backward, which
    // CaretAtStart tells apart from the same range selected forward.
    ip.OnKeyDown(Key::Home, Shift());
    EXPECT_EQ(ip.SelStart(), 4);
    EXPECT_EQ(ip.SelEnd(), 5);
    EXPECT_TRUE(ip.CaretAtStart());

    // Group mode: arrows select whole parts; End stops after the part's text.
    IpEngine grouped(true, QStringLiteral("10 .20 .30 .40 "));
    grouped.SelectGroup(0);
    // The selection covers a part's text only: "20 " gives 4-6, not 4-7.
    grouped.OnKeyDown(Key::Right, Plain());
    EXPECT_EQ(grouped.SelStart(), 4);
    EXPECT_EQ(grouped.SelEnd(), 6);
    grouped.OnKeyDown(Key::Left, Plain());
    EXPECT_EQ(grouped.SelStart(), 0);
    EXPECT_EQ(grouped.SelEnd(), 2);
    grouped.SetSelection(13, 13);
    grouped.OnKeyDown(Key::End, Plain());
    EXPECT_EQ(grouped.CaretPos(), 14);
    grouped.OnKeyDown(Key::Home, Plain());
    EXPECT_EQ(grouped.CaretPos(), 12);
}

TEST(MaskEngine, KeysWithoutAnyGroupBeepAndInsertIsSwallowed)
{
    CMaskEngine literal;
    // Both places are literals, so there is nowhere to type or move to. The keys beep and still
    // count as done, which keeps the character from reaching OnChar.
    literal.EnableMask(QStringLiteral("  "), QStringLiteral("--"), QLatin1Char(' '));
    EXPECT_EQ(literal.OnKeyDown(Key::Left, Plain()), KeyAction::Done);
    EXPECT_EQ(literal.OnKeyDown(Key::Other, Plain(), QLatin1Char('1')), KeyAction::Done);
    EXPECT_EQ(literal.BeepCount(), 2);
    EXPECT_EQ(literal.OnKeyDown(Key::SelectAll, Ctrl()), KeyAction::Done);

    IpEngine ip;
    // With a mask a bare Insert is swallowed. The combinations with Shift and Ctrl only name the
    // clipboard action, which is left to the caller. Without a mask, Insert goes to the default
    // handling.
    EXPECT_EQ(ip.OnKeyDown(Key::Insert, Plain()), KeyAction::Done);
    EXPECT_EQ(ip.OnKeyDown(Key::Insert, Shift()), KeyAction::Paste);
    EXPECT_EQ(ip.OnKeyDown(Key::Insert, Ctrl()), KeyAction::Copy);
    EXPECT_EQ(ip.OnKeyDown(Key::Delete, Shift()), KeyAction::Cut);
    CMaskEngine plain;
    EXPECT_EQ(plain.OnKeyDown(Key::Insert, Plain()), KeyAction::PassDefault);
}

TEST(MaskEngine, CutKeepsTheMaskOrRefuses)
{
    CMaskEngine time;
    time.EnableMask(QStringLiteral("dd dd"), QStringLiteral("__:__"), QLatin1Char(' '));
    time.SetValue(QStringLiteral("12:30"), true);
    // Taking out "30" leaves "12:", which still fits the mask and is padded with blanks.
    time.SetSelection(3, 5);
    EXPECT_EQ(time.CutOrClear(), QStringLiteral("30"));
    EXPECT_EQ(time.GetValue(), QStringLiteral("12:  "));
    EXPECT_EQ(time.BeepCount(), 0);

    // Cutting from the middle would pull the literal into an input position.
    time.SetValue(QStringLiteral("12:30"), true);
    // Without the 1 the rest is "2:30", with the colon at input place 1. The cut is refused with a
    // beep and the old value stays, whereas the Delete key blanks the selected places where they
    // are.
    time.SetSelection(0, 1);
    time.CutOrClear();
    EXPECT_EQ(time.GetValue(), QStringLiteral("12:30"));
    EXPECT_EQ(time.BeepCount(), 1);
}

TEST(MaskEngine, FocusAndClicksSelectGroups)
{
    IpEngine grouped(true, QStringLiteral("10 .200.3  .4  "));
    // Position 5 lies in the second part, which is selected. With -1 there is no position to go
    // by, and the first part is taken.
    grouped.OnFocusIn(5);
    EXPECT_EQ(grouped.SelStart(), 4);
    EXPECT_EQ(grouped.SelEnd(), 7);
    grouped.OnFocusIn(-1);
    EXPECT_EQ(grouped.SelStart(), 0);
    EXPECT_EQ(grouped.SelEnd(), 2);

    // The selection runs over a dot; releasing the mouse cuts it back to the part it starts in.
    // The end becomes 3, the part's edge, not 2, where its text ends.
    grouped.SetSelection(1, 6);
    grouped.OnMouseUp();
    EXPECT_EQ(grouped.SelStart(), 1);
    EXPECT_EQ(grouped.SelEnd(), 3);

    IpEngine plain(false, QStringLiteral("10 .200.3  .4  "));
    // Without group mode the position does not matter: focus selects the whole text.
    plain.OnFocusIn(5);
    EXPECT_EQ(plain.SelStart(), 0);
    EXPECT_EQ(plain.SelEnd(), 15);
}
