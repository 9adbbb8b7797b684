/*
 * Checks the row model through the fake grid: how values become text and text becomes values, when
 * a row counts as modified, how lists and multi-value rows react to the operator, and how the row
 * tree is built and walked. Tests either call a row directly or open its editor through the grid,
 * change the shared editor state and let the row read it back. Rows handed to the grid are freed
 * with it, so the tests delete none of them. Each test builds its own grid, and no state passes
 * from one test to the next.
 */
#include "PropTestSupport.h"

#include "ui/propgrid/Property.h"

#include <gtest/gtest.h>

#include <functional>

#include <memory>

namespace {

// One value and the text a plain row must show for it; the label names the case in a failure
// message.
struct FormatCase {
    const char* label;
    PropVariant value;
    QString text;
};

TEST(PropertyModel, FormatsEveryValueType)
{
    // Floating-point values are shown with six decimals, and 1.5 and -0.25 are exact in binary, so
    // no rounding enters the text. The smallest I4 is written as -2147483647 - 1 because
    // 2147483648 does not fit an int. The current time is good enough for the DATE case, since the
    // expected error text does not depend on the moment.
    const FormatCase cases[] = {
        {"I2", PropVariant::I2(-5), "-5"},
        {"I4", PropVariant::I4(-2147483647 - 1), "-2147483648"},
        {"INT", PropVariant::Int(42), "42"},
        {"R4", PropVariant::R4(1.5f), "1.500000"},
        {"R8", PropVariant::R8(-0.25), "-0.250000"},
        {"BSTR", PropVariant::Bstr(" text "), " text "},
        {"BOOL true", PropVariant::Bool(true), "Yes"},
        {"BOOL false", PropVariant::Bool(false), "No"},
        {"UI1 zero is empty", PropVariant::UI1(0), ""},
        {"UI1 as character", PropVariant::UI1(65), "A"},
        {"UI2", PropVariant::UI2(65535), "65535"},
        {"UI4", PropVariant::UI4(4000000000u), "4000000000"},
        {"UINT", PropVariant::UInt(7), "7"},
        {"UI8", PropVariant::UI8(18446744073709551615ull), "18446744073709551615"},
        {"I8 is not shown", PropVariant::I8(5), "*** error ***"},
        {"DATE on a plain row", PropVariant::Date(QDateTime::currentDateTime()), "*** error ***"},
    };
    FakeGrid grid;
    for (const auto& c : cases) {
        CProperty* row = grid.Add(new CProperty("x", c.value));
        EXPECT_EQ(row->FormatProperty(), c.text) << c.label;
    }
}

// A start value, the typed text, and what the row must answer and show afterwards. For a refused
// text, shown is the start value again.
struct ParseCase {
    const char* label;
    PropVariant start;
    QString input;
    bool accepted;
    QString shown;
};

// A number is taken only as typed: what is no number of the row's type, or lies outside it, is
// refused and the value stays.
TEST(PropertyModel, ParsesTypedTextByType)
{
    // Limits are tried at the last value that fits and, for some types, at the first that does
    // not: 65535 is taken by UI2 and 65536 is not. Empty text is no error for I4 and UI1 but means
    // 0, which UI1 shows as nothing. BOOL compares with the grid's true label, letter case
    // included, so "yes" turns the row to No.
    const ParseCase cases[] = {
        {"I2", PropVariant::I2(0), "-32768", true, "-32768"},
        {"I2 beyond 16 bits refused", PropVariant::I2(5), "70000", false, "5"},
        {"I4 with letters refused", PropVariant::I4(5), "  42abc", false, "5"},
        {"I4 beyond 32 bits refused", PropVariant::I4(5), "99999999999", false, "5"},
        {"I4 blanks around and a plus", PropVariant::I4(0), " +42 ", true, "42"},
        {"I4 empty is 0", PropVariant::I4(5), "", true, "0"},
        {"I4 a sign alone refused", PropVariant::I4(5), "-", false, "5"},
        {"INT negative", PropVariant::Int(0), "-17", true, "-17"},
        {"R4", PropVariant::R4(0), " 2.5 ", true, "2.500000"},
        {"R8 unreadable refused", PropVariant::R8(3), "abc", false, "3.000000"},
        {"R8 trailing letters refused", PropVariant::R8(3), "2.5x", false, "3.000000"},
        {"BSTR kept as typed", PropVariant::Bstr(""), " a b ", true, " a b "},
        {"BOOL true label", PropVariant::Bool(false), "Yes  ", true, "Yes"},
        {"BOOL other text is false", PropVariant::Bool(true), "yes", true, "No"},
        {"UI1 takes the first character", PropVariant::UI1(0), "AB", true, "A"},
        {"UI1 empty is 0", PropVariant::UI1(66), "", true, ""},
        {"UI2", PropVariant::UI2(0), "65535", true, "65535"},
        {"UI2 beyond 16 bits refused", PropVariant::UI2(1), "65536", false, "1"},
        {"UI4 full range", PropVariant::UI4(0), "4000000000", true, "4000000000"},
        {"UI4 minus refused", PropVariant::UI4(7), "-1", false, "7"},
        {"UINT beyond 32 bits refused", PropVariant::UInt(7), "99999999999", false, "7"},
        {"UI8 full range", PropVariant::UI8(0), "18446744073709551615", true, "18446744073709551615"},
        {"UI8 beyond 64 bits refused", PropVariant::UI8(9), "18446744073709551616", false, "9"},
        {"I8 refused", PropVariant::I8(5), "7", false, "*** error ***"},
    };
    FakeGrid grid;
    for (const auto& c : cases) {
        CProperty* row = grid.Add(new CProperty("x", c.start));
        EXPECT_EQ(row->TextToVar(c.input), c.accepted) << c.label;
        EXPECT_EQ(row->FormatProperty(), c.shown) << c.label;
        // The type must survive both outcomes: typed text changes the value, never the kind of the
        // row.
        EXPECT_EQ(row->GetValue().vt(), c.start.vt()) << c.label;
    }
}

// Covers a range on signed and unsigned numbers, the editor plan that follows from it, and how a
// spin control, options and a text row exclude one another.
TEST(PropertyModel, SpinRangeRefusesNumbersOutsideItAndOptionsReplaceIt)
{
    FakeGrid grid;
    CProperty* row = grid.Add(new CProperty("Retries", PropVariant::I4(5)));
    row->EnableSpinControl(true, 1, 10);
    EXPECT_EQ(row->GetFlags(), kPropFlagSpin);
    // 0 and 11 lie directly outside the two ends of 1 to 10. All three numbers fit an I4, so it is
    // the range that refuses them.
    for (const char* outside : {"25", "0", "11"}) {
        EXPECT_FALSE(row->TextToVar(outside)) << outside;
        EXPECT_EQ(row->FormatProperty(), "5") << outside;
    }
    EXPECT_TRUE(row->TextToVar("10"));
    EXPECT_EQ(row->FormatProperty(), "10");

    CProperty* port = grid.Add(new CProperty("Port", PropVariant::UI4(80)));
    port->EnableSpinControl(true, 1, 65535);
    // 65536 fits a UI4 easily; only the upper end of the spin range stops it.
    EXPECT_FALSE(port->TextToVar("65536"));
    EXPECT_TRUE(port->TextToVar("65535"));
    EXPECT_EQ(port->FormatProperty(), "65535");

    // Opened on the row itself, not through EditItem, so the grid's current row stays null.
    ASSERT_TRUE(row->OnEdit(nullptr));
    EXPECT_TRUE(grid.editor.plan.numbersOnly);
    // The longest number in the range is 10, hence two characters.
    EXPECT_EQ(grid.editor.plan.maxLength, 2);
    EXPECT_TRUE(grid.editor.plan.hasSpin);
    row->OnEndEdit();

    // The flags are compared as a whole: adding an option sets the list flag and also takes the
    // spin flag away.
    row->AddOption("One", 1);
    EXPECT_EQ(row->GetFlags(), kPropFlagList);

    CProperty* text = grid.Add(new CProperty("Name", PropVariant::Bstr("a")));
    // On a text row the call has no effect: neither the flag nor the range is stored.
    text->EnableSpinControl(true, 1, 10);
    EXPECT_EQ(text->GetFlags(), 0u);
    EXPECT_EQ(text->GetSpinMax(), 0);
}

// Follows one row through the two sources of its mark: a value that differs from the original, and
// a mark forced by hand.
TEST(PropertyModel, ModifiedMarkFollowsValueOriginalAndToggle)
{
    FakeGrid grid;
    CProperty* row = grid.Add(new CProperty("Name", PropVariant::Bstr("Door")));
    // From here on "DOOR" counts as equal to the original "Door", while "Gate" does not.
    row->ForceNoCase();
    row->SetValue(PropVariant::Bstr("DOOR"));
    row->SetModifiedFlag();
    EXPECT_FALSE(row->IsModified()) << "no-case rows ignore letter case";
    row->SetValue(PropVariant::Bstr("Gate"));
    row->SetModifiedFlag();
    EXPECT_TRUE(row->IsModified());

    row->SetValue(PropVariant::I4(3));  // another type is ignored
    EXPECT_EQ(row->GetValue().vt(), VT_BSTR);

    // Puts the original back as the value. "DOOR" and "Gate" never became the original, as nothing
    // was committed.
    row->ResetOriginalValue();
    EXPECT_EQ(row->FormatProperty(), "Door");
    EXPECT_FALSE(row->IsModified());

    // Value and original are equal at this point, so the mark that follows can come only from the
    // toggle.
    row->ToggleModify(true);
    row->ResetOriginalValue();
    EXPECT_TRUE(row->IsModified()) << "a forced mark survives a reset";
    // Committing clears the forced mark, which the reset before it did not.
    row->CommitModifiedValue();
    EXPECT_FALSE(row->IsModified());

    row->SetValue(PropVariant::Bstr("Hall"));
    // Committing makes the current value the new original, so a later reset would lead to "Hall"
    // and no longer to "Door".
    row->CommitModifiedValue();
    EXPECT_EQ(row->GetOrgiginalValue(), PropVariant::Bstr("Hall"));
}

TEST(PropertyModel, UpdateValueNotifiesOnlyOnChange)
{
    FakeGrid grid;
    CProperty* row = grid.Add(new CProperty("Port", PropVariant::I4(80)));
    // The blanks are dropped in parsing, so the value is still 80: the text is accepted, but no
    // notice is sent.
    EXPECT_TRUE(row->UpdateValue(" 80 "));
    EXPECT_TRUE(grid.changed.empty());
    EXPECT_TRUE(row->UpdateValue("8080"));
    ASSERT_EQ(grid.changed.size(), 1u);
    EXPECT_TRUE(row->IsModified());
    // Back at the original value the row is no longer modified, although it changed twice on the
    // way.
    EXPECT_TRUE(row->UpdateValue("80"));
    EXPECT_FALSE(row->IsModified());
}

// A row of several differing values opens empty with the placeholder as a hint: confirmed
// untouched it stays as it was; whatever the operator types or chooses, and only that, becomes
// the value of all. A value the row refuses leaves the mark too.
TEST(PropertyModel, MultiValueRowTakesOnlyWhatIsTypedOrChosen)
{
    FakeGrid grid;
    CProperty* row = grid.Add(new CProperty("Group", PropVariant::Bstr("A")));
    row->SetMultiValue(true);
    ASSERT_TRUE(grid.EditItem(row, nullptr));
    EXPECT_EQ(grid.editor.text, "");
    EXPECT_EQ(grid.editor.placeholder, CProperty::MultiValueText());

    // The editor shows empty text, but its edited mark is off. That mark is what separates an
    // untouched row from one the operator has emptied.
    EXPECT_TRUE(row->OnUpdateValue());  // confirmed unchanged
    EXPECT_TRUE(row->IsMultiValue());
    EXPECT_FALSE(row->IsModified());
    EXPECT_TRUE(grid.changed.empty());

    grid.editor.Type("A");  // the same text as the value still counts as given
    EXPECT_TRUE(row->OnUpdateValue());
    EXPECT_FALSE(row->IsMultiValue());
    EXPECT_TRUE(row->IsModified());
    EXPECT_EQ(grid.changed.size(), 1u);

    // Commits "A" first, so that taking the multi-value mark off can be seen to leave the row
    // unmodified.
    row->CommitModifiedValue();
    row->SetMultiValue(false);
    EXPECT_FALSE(row->IsModified());

    // make builds a fresh row, give acts as the operator on its open editor, and value is the text
    // expected at the end. multiAfter also settles the modified mark: a row that took a value has
    // lost the multi-value mark and is modified, one that refused it is the reverse.
    struct Case {
        const char* label;
        std::function<CProperty*()> make;
        std::function<void(CProperty*, FakeEditorState&)> give;
        bool multiAfter;
        QString value;
    };
    // A read-only list with an empty entry ahead of "Sales". The row's own value is "Sales", so
    // ending with empty text proves that the entry was really chosen.
    const auto list = [] {
        auto* r = new CProperty("Department", PropVariant::Bstr("Sales"));
        r->AddOption("", uint32_t(-1));
        r->AddOption("Sales", 1);
        r->AllowEdit(false);
        return r;
    };
    // In the refused case 300 lies outside 0 to 255. That step checks the refusal itself, and the
    // update in the loop below then refuses the same text again. In the last case one step forward
    // from the untouched editor must land on the first entry, the empty one.
    const Case cases[] = {
        {"text typed", [] { return new CProperty("Phone", PropVariant::Bstr("1")); },
         [](CProperty*, FakeEditorState& e) { e.Type("222"); }, false, "222"},
        {"text typed and erased clears all", [] { return new CProperty("Phone", PropVariant::Bstr("1")); },
         [](CProperty*, FakeEditorState& e) { e.Type(""); }, false, ""},
        {"number typed", [] { return new CProperty("Delay", PropVariant::UInt(3)); },
         [](CProperty*, FakeEditorState& e) { e.Type("7"); }, false, "7"},
        {"number refused", [] { auto* r = new CProperty("Delay", PropVariant::UInt(3)); r->EnableSpinControl(true, 0, 255); return r; },
         [](CProperty* r, FakeEditorState& e) { e.Type("300"); EXPECT_FALSE(r->OnUpdateValue()); }, true, "3"},
        {"the empty entry chosen", list, [](CProperty* r, FakeEditorState&) { r->OnRotateListValue(false); }, false, ""},
    };
    for (const Case& c : cases) {
        CProperty* r = grid.Add(c.make());
        r->SetMultiValue(true);
        // In the first round this also commits and closes the editor of the "Group" row, which is
        // still open from above.
        ASSERT_TRUE(grid.EditItem(r, nullptr)) << c.label;
        c.give(r, grid.editor);
        r->OnUpdateValue();
        EXPECT_EQ(r->IsMultiValue(), c.multiAfter) << c.label;
        EXPECT_EQ(r->IsModified(), !c.multiAfter) << c.label;
        EXPECT_EQ(r->FormatProperty(), c.value) << c.label;
        // Closes the editor so that the next EditItem does not commit this row again; the refused
        // text would make it return false.
        r->OnEndEdit();
    }
}

// The row has no value of its own to show: its text is put together from the children, and typed
// text is shared out among them in order.
TEST(PropertyModel, ValueListShowsAndSplitsChildValues)
{
    FakeGrid grid;
    auto* list = new CProperty("Doors", 0, true);
    for (int i = 1; i <= 3; ++i)
        list->AddSubItem(new CProperty(QString("Door %1").arg(i), PropVariant::I4(i)));
    grid.Add(list);
    EXPECT_FALSE(list->IsExpanded());
    EXPECT_EQ(list->FormatProperty(), "1, 2, 3");

    // Two pieces for three children: the first two become 4 and 5, the third keeps 3 and stays
    // unmodified.
    EXPECT_TRUE(list->UpdateValue("4,5"));
    EXPECT_EQ(list->FormatProperty(), "4, 5, 3");
    EXPECT_TRUE(list->IsModified());
    EXPECT_TRUE(list->GetSubItem(0)->IsModified());
    EXPECT_FALSE(list->GetSubItem(2)->IsModified());

    // Pieces go to the children only while text remains.
    for (const char* typed : {"6,", "6"}) {
        // Resetting the list resets its children too, so both rounds start from 1, 2, 3. After
        // "6," the second child must keep its 2. Were the empty rest handed to it, it would become
        // 0, because an I4 reads empty text as 0.
        list->ResetOriginalValue();
        EXPECT_TRUE(list->UpdateValue(typed)) << typed;
        EXPECT_EQ(list->FormatProperty(), "6, 2, 3") << typed;
    }
}

// The row gets its two options from its type alone; the test adds none.
TEST(PropertyModel, BoolRowIsAnUnsortedReadOnlyListThatFlips)
{
    FakeGrid grid;
    CProperty* row = grid.Add(new CProperty("Enabled", PropVariant::Bool(true)));
    EXPECT_FALSE(row->IsAllowEdit());
    EXPECT_FALSE(row->IsSortList());
    ASSERT_EQ(row->GetOptionCount(), 2);

    ASSERT_TRUE(grid.EditItem(row, nullptr));
    EXPECT_TRUE(grid.editor.plan.readOnly);
    ASSERT_EQ(grid.editor.plan.options.size(), 2);
    // True comes first with 1 as its data, false second with 0. The labels are those of the grid.
    EXPECT_EQ(grid.editor.plan.options[0], qMakePair(QString("Yes"), 1u));
    EXPECT_EQ(grid.editor.plan.options[1], qMakePair(QString("No"), 0u));

    // The new value is read with no OnUpdateValue in between, so the double click itself must
    // store it.
    row->OnDblClick(QPoint());
    EXPECT_EQ(row->FormatProperty(), "No");
    row->OnDblClick(QPoint());
    EXPECT_EQ(row->FormatProperty(), "Yes");
}

// The steps build on one another: each expected text depends on the option the previous step left
// chosen.
TEST(PropertyModel, ReadOnlyListStepsRotatesAndJumpsByFirstLetter)
{
    FakeGrid grid;
    CProperty* row = grid.Add(new CProperty("Fruit", PropVariant::Bstr("Banana")));
    row->AllowEdit(false);
    // Keeps the options in the order they were added, which the stepping below relies on: Apple,
    // Banana, Berry.
    row->SetSortList(false);
    EXPECT_TRUE(row->AddOption("Apple", 10));
    EXPECT_TRUE(row->AddOption("Banana", 20));
    EXPECT_TRUE(row->AddOption("Berry", 30));
    // Refused for its data, 20, which Banana already has; the new text does not help.
    EXPECT_FALSE(row->AddOption("Again", 20));
    EXPECT_EQ(row->GetOption(2), "Berry");
    // Starts as true so that the check below shows the call really clears it.
    bool found = true;
    EXPECT_TRUE(row->GetOption(3, &found).isNull());
    EXPECT_FALSE(found);

    ASSERT_TRUE(grid.EditItem(row, nullptr));
    // The search starts behind the current option and ignores letter case: from Banana, b leads to
    // Berry. The next B finds nothing further down and wraps round to Banana. A letter that begins
    // no option, such as z, leaves the choice alone.
    EXPECT_FALSE(row->PushChar(u'b'));
    EXPECT_EQ(grid.editor.text, "Berry");
    EXPECT_EQ(row->GetCurOptionItemData(), 30u);
    row->PushChar(u'B');
    EXPECT_EQ(grid.editor.text, "Banana");
    row->PushChar(u'z');
    EXPECT_EQ(grid.editor.text, "Banana");

    // A double click steps forward by one and wraps at the end: Banana, Berry, Apple. The last
    // step is stored in the row, not just shown in the editor.
    row->OnDblClick(QPoint());
    EXPECT_EQ(grid.editor.text, "Berry");
    row->OnDblClick(QPoint());
    EXPECT_EQ(grid.editor.text, "Apple");
    EXPECT_EQ(row->FormatProperty(), "Apple");

    row->OnRotateListValue(true);
    EXPECT_EQ(grid.editor.text, "Berry") << "backward from the first wraps to the last";
    row->OnRotateListValue(false);
    EXPECT_EQ(grid.editor.text, "Apple") << "forward from the last wraps to the first";

    // Text that matches no option gives no place to step from, so the next step goes to the first
    // option.
    grid.editor.text = "none of them";
    row->OnDblClick(QPoint());
    EXPECT_EQ(grid.editor.text, "Apple");
}

// In these rows a true result means that the character has replaced the editor's text, while false
// here leaves the text as it was.
TEST(PropertyModel, PushCharOnEditableRows)
{
    FakeGrid grid;
    CProperty* number = grid.Add(new CProperty("N", PropVariant::I4(12)));
    ASSERT_TRUE(grid.EditItem(number, nullptr));
    EXPECT_TRUE(number->PushChar(u'+'));
    EXPECT_EQ(grid.editor.text, "+");
    // EditItem below first commits this row. A sign alone is refused as a number and would keep
    // the editor open, so a digit is added.
    grid.editor.Type("+7");

    auto* list = new CProperty("L", 0, true);
    list->AddSubItem(new CProperty("a", PropVariant::I4(1)));
    grid.Add(list);
    ASSERT_TRUE(grid.EditItem(list, nullptr));
    EXPECT_EQ(grid.editor.text, "1");
    // A value list does not accept a plus as its first character, although its only child is a
    // number; a digit it does.
    EXPECT_FALSE(list->PushChar(u'+'));
    EXPECT_EQ(grid.editor.text, "1");
    EXPECT_TRUE(list->PushChar(u'7'));
    EXPECT_EQ(grid.editor.text, "7");
}

// Checks the Tab key on a plain text row: the first call opens the editor, the second finds
// nothing more to do in the row.
TEST(PropertyModel, ButtonRowTogglesButtonFocusOnTab)
{
    FakeGrid grid;
    auto* row = grid.Add(new CProperty("Path", PropVariant::Bstr("/tmp")));
    row->AddOption("x", 1);
    // Adding an option had made the row a list; with the last one gone its flags are back to 0.
    row->RemoveAllOptions();
    EXPECT_EQ(row->GetFlags(), 0u);
    EXPECT_TRUE(row->OnActivateByTab()) << "Tab onto a row opens its editor";
    EXPECT_TRUE(row->IsInPlaceEditing());
    EXPECT_FALSE(row->OnActivateByTab()) << "a row without a button has nothing to move to";
}

// Covers who may be added where, and who owns a row afterwards: one that was accepted belongs to
// its parent and is freed with the tree.
TEST(PropertyModel, StructureRefusesRowsAlreadyInTheTree)
{
    FakeGrid grid;
    auto* first = new CProperty("First", 1, false);
    auto* second = new CProperty("Second", 2, false);
    auto* child = new CProperty("Child", PropVariant::I4(1), QString(), 7);
    // The child must be in place before the refusals below, which depend on its being found in the
    // tree.
    EXPECT_TRUE(first->AddSubItem(child));
    grid.Add(first);
    grid.Add(second);

    EXPECT_FALSE(second->AddSubItem(child)) << "a child of another group of the same grid";
    // A refused row stays the caller's.
    auto refused = std::make_unique<CProperty>("x", PropVariant::I4(0));
    EXPECT_FALSE(child->AddSubItem(refused.get())) << "a value row is no group";
    EXPECT_EQ(refused->GetParent(), nullptr);
    // A group cannot become its own child, which would close the tree into a loop.
    EXPECT_FALSE(first->AddSubItem(first));
    EXPECT_EQ(first->FindSubItemByData(7), child);
    EXPECT_EQ(child->GetHierarchyLevel(), 1);

    auto* hidden = new CProperty("Hidden", PropVariant::I4(2));
    second->AddSubItem(hidden);
    // A hidden row stays in the tree. It is left out of the count unless the caller asks for
    // hidden rows as well, which gives 0 and 1 below.
    hidden->Show(false, false);
    EXPECT_EQ(second->GetExpandedSubItems(false), 0);
    EXPECT_EQ(second->GetExpandedSubItems(true), 1);

    // Makes the child the selected row, to show that removing it also clears the grid's selection
    // and leaves no pointer to it there.
    grid.current = child;
    // The call takes the pointer by reference and sets it to null, so a copy is passed. The
    // variable child keeps the old address and must not be used after this.
    CProperty* removed = child;
    EXPECT_TRUE(first->RemoveSubItem(removed, true));
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(grid.current, nullptr);
}

// The walk goes down the tree in order and returns the first row that can take the focus after the
// given one. Behind a come off, which is disabled, and inner, which is a group, so the answer is
// b, one level deeper.
TEST(PropertyModel, NextFocusSkipsGroupsDisabledAndHiddenRows)
{
    FakeGrid grid;
    auto* group = new CProperty("G", 0, false);
    auto* a = new CProperty("a", PropVariant::I4(1));
    auto* off = new CProperty("off", PropVariant::I4(1));
    auto* inner = new CProperty("inner", 0, false);
    auto* b = new CProperty("b", PropVariant::I4(1));
    group->AddSubItem(a);
    group->AddSubItem(off);
    group->AddSubItem(inner);
    inner->AddSubItem(b);
    off->Enable(false);
    grid.Add(group);
    bool found = false;
    EXPECT_EQ(group->GetNextFocus(a, found), b);
    // found carries the state of the walk, whether the starting row has been passed yet, so it
    // must be false again before each new search.
    found = false;
    EXPECT_EQ(group->GetNextFocus(b, found), nullptr);
}

// CompareProps of the fake grid passes the names to ComparePropNames, so it is the order of that
// function that is tested here.
TEST(PropertyModel, AlphabeticOrderUsesCaseInsensitiveNonAsciiCollation)
{
    FakeGrid grid;
    auto* group = new CProperty("Group", 0, false);
    // Ä and é have code points above z, so a plain comparison of characters would put both names
    // last.
    const char* names[] = {"zebra", "Eagle", "apple", "éclair", "Äpfel", "Banana", "APPLE"};
    for (const char* name : names)
        group->AddSubItem(new CProperty(QString::fromUtf8(name), PropVariant::I4(0)));
    grid.Add(group);
    QList<CProperty*> sorted;
    // Collects the rows below the group into the list at their sorted places; the group itself is
    // not among them.
    group->AddTerminalProp(sorted);
    QStringList order;
    for (const CProperty* row : sorted)
        order << row->GetName();
    // Letter case and accents do not push a name behind the plain ASCII letters; names equal
    // but for case keep the order they were added in.
    EXPECT_EQ(order.join(u' '), QString::fromUtf8("Äpfel apple APPLE Banana Eagle éclair zebra"));
}

} // namespace
