// Every row kind of the property grid, in every state a page gives a row, under every input an
// operator gives it (clicks on the name and the value, left and right, F4, Tab, Alt+Down, a typed
// value with Enter or Esc), on the real grid with mouse and key events where they land. Whatever
// the input, at most one editor opens and the click goes on into it at most once; a value typed
// after the editor opened is the value stored, for one record or for several.
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "ui/propgrid/tests/PropGridWindow.h"
#include "tests/support/MouseSequence.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace propgrid_test;

// Stops making editors after a few, so that an input that opens one editor after another fails
// here instead of overflowing the stack.
class CountingGrid : public CPropList {
public:
    using CPropList::CPropList;
    std::unique_ptr<IInPlaceEditor> CreateEditor(CProperty& row, const PropEditorPlan& plan) override
    {
        if (&row == watched && ++made > kEnough)
            return nullptr;
        return CPropList::CreateEditor(row, plan);
    }
    static constexpr int kEnough = 8;
    CProperty* watched = nullptr;
    int made = 0;
};

// Counts the presses that reach the grid's viewport and those that reach the editors on it.
class PressCounter : public QObject {
public:
    explicit PressCounter(QWidget* viewport) : m_viewport(viewport) { qApp->installEventFilter(this); }
    ~PressCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            if (watched == m_viewport)
                ++toGrid;
            else if (auto* w = qobject_cast<QWidget*>(watched); w && m_viewport->isAncestorOf(w))
                ++toEditor;
        }
        return false;
    }
    int toGrid = 0;
    int toEditor = 0;

private:
    QWidget* m_viewport;
};

int PickedText(QString& text, void*)
{
    text = QStringLiteral("picked");
    return 1;
}

enum class State { Enabled, Disabled, MultiValue, Ticked, Unticked };

const char* StateName(State s)
{
    switch (s) {
    case State::Enabled: return "enabled";
    case State::Disabled: return "disabled";
    case State::MultiValue: return "Multi-Value";
    case State::Ticked: return "ticked";
    case State::Unticked: return "unticked";
    }
    return "";
}

struct Kind {
    const char* name;
    std::function<CProperty*()> make;
    std::vector<State> states;
    const char* typed;   // what the operator types once the editor opened
    const char* stored;  // the row's text after Enter
    bool hasDropDown;    // Alt+Down shows a list or a calendar
    bool takesAtOnce = false;       // a typed key chooses an entry at once (Esc keeps it)
    const char* buttonGives = nullptr;   // F4 and Alt+Down run the "..." button, which gives this
    // Tab walks value rows: into a value list it reaches the first child, and this goes there.
    const char* typedInFirstChild = nullptr;
    const char* storedAfterChild = nullptr;
};

const QDateTime kMarch15(QDate(2026, 3, 15), QTime(0, 0));
const std::vector<State> kCommonStates{State::Enabled, State::Disabled, State::MultiValue};

std::vector<Kind> Kinds()
{
    return {
        {"text", [] { return new CProperty("Name", PropVariant::Bstr("Front Door"), "", 10); }, kCommonStates, "X",
         "X", false},
        {"number with spin buttons",
         [] {
             auto* row = new CProperty("Lock delay", PropVariant::UInt(0), "", 10);
             row->EnableSpinControl(true, 0, 255);
             return row;
         },
         kCommonStates, "7", "7", false},
        {"PIN",
         [] {
             auto* row = new CProperty("PIN", PropVariant::Bstr("123456"), "", 10);
             row->ForceNumber();
             row->EnablePassword();
             row->SetLimitText(6);
             return row;
         },
         kCommonStates, "654321", "654321", false},
        {"date", [] { return new CPropDateTime("Birthday", kMarch15, "", 10, kDtYear | kDtMonth | kDtDay); },
         kCommonStates, "2025-01-02", "2025-01-02", true},
        {"time", [] { return new CPropTime("Start", 8 * 256 + 30, "", 10, false); }, kCommonStates, "1745", "17:45",
         false},
        {"date-time",
         [] {
             return new CPropDateTime("Upload time", QDateTime(QDate(2000, 12, 12), QTime(23, 0, 59)), "", 10,
                                      kDtHour | kDtMinute);
         },
         kCommonStates, "2245", "22:45", false},
        // The holiday page's dates: a page never shows them for several records.
        {"check-box date", [] { return new CPropEnableDateTime("Date 1", kMarch15, "", 10, kDtMonth | kDtDay); },
         {State::Ticked, State::Unticked, State::Disabled}, "0704", "07-04", false},
        {"list",
         [] {
             auto* row = new CProperty("Fruit", PropVariant::Bstr("Apple"), "", 10);
             row->AddOption("Apple", 1);
             row->AddOption("Banana", 2);
             row->AddOption("Cherry", 3);
             row->AllowEdit(false);
             row->SetSortList(false);
             return row;
         },
         kCommonStates, "c", "Cherry", true, true},
        {"\"...\" button row",
         [] {
             auto* row = new CPropFunc("Code", PropVariant::Bstr("old"), "", 10);
             row->SetFunction(&PickedText);
             return row;
         },
         kCommonStates, "abc", "abc", false, false, "picked"},
        // No page builds a value list: it comes in the grid's own state only.
        {"value list",
         [] {
             auto* list = new CProperty("Doors", 10, true);
             for (int i = 1; i <= 3; ++i)
                 list->AddSubItem(new CProperty(QString("Door %1").arg(i), PropVariant::I4(i)));
             return list;
         },
         {State::Enabled}, "4,", "4, 2, 3", false, false, nullptr, "9", "9, 2, 3"},
    };
}

enum class Input { ClickName, ClickValue, RightClickName, RightClickValue, F4, Tab, AltDown, TypeThenEsc };

const char* InputName(Input i)
{
    switch (i) {
    case Input::ClickName: return "click on the name";
    case Input::ClickValue: return "click on the value";
    case Input::RightClickName: return "right click on the name";
    case Input::RightClickValue: return "right click on the value";
    case Input::F4: return "F4";
    case Input::Tab: return "Tab from the row above";
    case Input::AltDown: return "Alt+Down";
    case Input::TypeThenEsc: return "click on the name, a value typed, Esc";
    }
    return "";
}

// One row of a kind under test, with a text row above it, in a shown grid.
struct Bench {
    Bench(const Kind& kind, State state)
    {
        w.owner.resize(420, 300);
        above = new CProperty("Above", PropVariant::Bstr("a"), "", 9);
        row = kind.make();
        w.grid->AddProperty(above);
        w.grid->AddProperty(row);
        w.grid->watched = row;
        if (state == State::Disabled)
            row->Enable(false);
        if (state == State::MultiValue)
            row->SetMultiValue(true);
        if (auto* dated = dynamic_cast<CPropEnableDateTime*>(row); dated && state == State::Unticked) {
            dated->SetOrgDate(kMarch15, false);
            dated->SetDate(kMarch15, false);
        }
        w.Settle();
        before = row->FormatProperty();
    }
    QWidget* Viewport() const { return w.grid->viewport(); }
    QPoint NamePoint() const
    {
        const QRect r = row->GetRect();
        return QPoint(r.left() + w.grid->GetRowHeight() + 8, r.center().y());
    }
    QPoint ValuePoint() const
    {
        const QRect r = row->GetRect();
        return QPoint((w.grid->GetListRect().left() + w.grid->GetLeftColumnWidth() + r.right()) / 2, r.center().y());
    }
    // The grid focused with the row current and no editor open.
    void SelectWithKeys()
    {
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(5, Viewport()->height() - 5));
        QTest::keyClick(w.grid, Qt::Key_Home);
        QTest::keyClick(w.grid, Qt::Key_Down);
        ASSERT_EQ(w.grid->GetCurSel(), row);
    }
    void Give(Input input)
    {
        switch (input) {
        case Input::ClickName:
        case Input::TypeThenEsc:
            QTest::mouseClick(Viewport(), Qt::LeftButton, {}, NamePoint());
            // The click leaves the caret at the start; Ctrl+A takes the whole value for the typing.
            if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()); line && !line->isReadOnly())
                QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            break;
        case Input::ClickValue: QTest::mouseClick(Viewport(), Qt::LeftButton, {}, ValuePoint()); break;
        case Input::RightClickName: QTest::mouseClick(Viewport(), Qt::RightButton, {}, NamePoint()); break;
        case Input::RightClickValue: QTest::mouseClick(Viewport(), Qt::RightButton, {}, ValuePoint()); break;
        case Input::F4:
            SelectWithKeys();
            QTest::keyClick(w.grid, Qt::Key_F4);
            break;
        case Input::AltDown:
            SelectWithKeys();
            QTest::keyClick(w.grid, Qt::Key_Down, Qt::AltModifier);
            break;
        case Input::Tab: {
            const QRect r = above->GetRect();
            QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            break;
        }
        }
        w.Settle();
    }
    void Type(const QString& text)
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    void Key(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        w.Settle();
    }

    Window<CountingGrid> w;
    CProperty* above = nullptr;
    CProperty* row = nullptr;
    QString before;
};

bool OpensEditor(Input input)
{
    return input != Input::RightClickName && input != Input::RightClickValue;
}

// The row the input left current edits (a value list's child counts for the list).
bool EditsRowOrChild(const Bench& bench)
{
    const CProperty* current = bench.w.grid->GetCurSel();
    return current != nullptr && current->IsInPlaceEditing()
           && (current == bench.row || bench.row->IsSubItem(current));
}

// Opening the editor, passing the press on and taking typed text, for every kind, state and input.
TEST(PropGridInput, EveryInputOpensOneEditorAndTypedValuesAreStored)
{
    const Input inputs[] = {Input::ClickName, Input::ClickValue, Input::RightClickName, Input::RightClickValue,
                            Input::F4,        Input::Tab,        Input::AltDown,        Input::TypeThenEsc};
    for (const Kind& kind : Kinds()) {
        for (State state : kind.states) {
            for (Input input : inputs) {
                SCOPED_TRACE(std::string(kind.name) + ", " + StateName(state) + ", " + InputName(input));
                Bench bench(kind, state);
                PressCounter presses(bench.Viewport());
                bench.Give(input);
                // Every input sends one click (F4, Alt+Down and Tab to select first).
                EXPECT_EQ(presses.toGrid, 1) << "a press came back to the grid";
                EXPECT_LE(presses.toEditor, 1);
                EXPECT_LE(bench.w.grid->made, 1);
                const bool enabled = state != State::Disabled;
                const bool buttonActs = kind.buttonGives != nullptr && (input == Input::F4 || input == Input::AltDown);
                if (enabled && buttonActs) {
                    EXPECT_EQ(bench.row->FormatProperty(), QString::fromLatin1(kind.buttonGives));
                    EXPECT_TRUE(bench.row->IsModified());
                    EXPECT_FALSE(bench.row->IsMultiValue());
                    continue;
                }
                const bool opened = enabled && OpensEditor(input);
                EXPECT_EQ(EditsRowOrChild(bench), opened);
                if (input == Input::AltDown) {
                    EXPECT_EQ(QApplication::activePopupWidget() != nullptr, enabled && kind.hasDropDown);
                    if (QWidget* popup = QApplication::activePopupWidget())
                        popup->close();
                    continue;
                }
                if (input == Input::ClickValue) {
                    // A click alone gives no value.
                    bench.Key(Qt::Key_Return);
                    EXPECT_EQ(bench.row->FormatProperty(), bench.before);
                    EXPECT_FALSE(bench.row->IsModified());
                    EXPECT_EQ(bench.row->IsMultiValue(), state == State::MultiValue);
                    continue;
                }
                if (input == Input::TypeThenEsc) {
                    // Esc drops what was typed (a list takes a typed entry at once), and a row of
                    // several values stays so.
                    bench.Type(QString::fromLatin1(kind.typed));
                    bench.Key(Qt::Key_Escape);
                    if (bench.row->IsInPlaceEditing())
                        bench.Key(Qt::Key_Escape);   // the first closed a list the typing dropped
                    EXPECT_FALSE(bench.row->IsInPlaceEditing());
                    if (!kind.takesAtOnce) {
                        EXPECT_EQ(bench.row->FormatProperty(), bench.before);
                        EXPECT_EQ(bench.row->IsMultiValue(), state == State::MultiValue);
                        EXPECT_FALSE(bench.row->IsModified());
                    }
                    continue;
                }
                const bool intoChild = input == Input::Tab && kind.typedInFirstChild != nullptr;
                bench.Type(QString::fromLatin1(intoChild ? kind.typedInFirstChild : kind.typed));
                bench.Key(Qt::Key_Return);
                if (opened) {
                    EXPECT_EQ(bench.row->FormatProperty(),
                              QString::fromLatin1(intoChild ? kind.storedAfterChild : kind.stored));
                    EXPECT_TRUE(bench.row->IsModified());
                    if (!intoChild)
                        EXPECT_FALSE(bench.row->IsMultiValue());
                } else {
                    EXPECT_EQ(bench.row->FormatProperty(), bench.before);
                    EXPECT_FALSE(bench.row->IsModified());
                }
            }
        }
    }
}


// A click on a row's name opens its editor with the caret at the start; a click beside the open
// editor (the row's name or margin) goes into it, so that Esc still drops what was typed; a
// double click anywhere folds or unfolds the current group.
TEST(PropGridInput, ClicksOnTheNameGoIntoTheEditorAndDoubleClicksFoldTheCurrentGroup)
{
    Window<CountingGrid> w;
    auto* group = new CProperty("Door", 1, false);
    auto* row = new CProperty("Name", PropVariant::Bstr("Front Door"), "", 2);
    group->AddSubItem(row);
    w.grid->AddProperty(group);
    w.grid->watched = row;
    w.Settle();
    QWidget* rows = w.grid->viewport();
    const auto nameAt = [&](CProperty* r) { return QPoint(r->GetRect().left() + w.grid->GetRowHeight() + 8, r->GetRect().center().y()); };
    const auto marginAt = [&](CProperty* r) { return QPoint(r->GetRect().left() + 2, r->GetRect().center().y()); };

    QTest::mouseClick(rows, Qt::LeftButton, {}, nameAt(row));
    w.Settle();
    auto* line = qobject_cast<QLineEdit*>(w.Focus());
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->hasSelectedText()) << "nothing selected";
    EXPECT_EQ(line->cursorPosition(), 0) << "the caret at the start";
    QTest::keyClicks(line, QStringLiteral("Back "));
    EXPECT_EQ(line->text(), QStringLiteral("Back Front Door"));

    for (const QPoint at : {nameAt(row), marginAt(row)}) {
        QTest::mouseClick(rows, Qt::LeftButton, {}, at);
        w.Settle();
        EXPECT_EQ(w.grid->made, 1) << "the open editor took the click";
        EXPECT_EQ(w.Focus(), line);
        EXPECT_EQ(line->text(), QStringLiteral("Back Front Door")) << "the typing stays";
        EXPECT_EQ(row->FormatProperty(), QStringLiteral("Front Door")) << "nothing stored yet";
    }
    QTest::keyClick(line, Qt::Key_Escape);
    w.Settle();
    EXPECT_FALSE(row->IsInPlaceEditing());
    EXPECT_EQ(row->FormatProperty(), QStringLiteral("Front Door")) << "Esc dropped the typing";
    EXPECT_FALSE(row->IsModified());

    // The group current, a double click in the grid's empty space below the rows folds it, a
    // second one unfolds it.
    QTest::mouseClick(rows, Qt::LeftButton, {}, nameAt(group));
    ASSERT_EQ(w.grid->GetCurSel(), group);
    const bool expanded = group->IsExpanded();
    const QPoint below(rows->width() / 4, RectBottom(row->GetRect()) + 3 * w.grid->GetRowHeight());
    ASSERT_EQ(w.grid->HitTest(below, nullptr, true), nullptr);
    for (const bool wasExpanded : {expanded, !expanded}) {
        SendMouseSteps(rows, MouseDoubleClick(Qt::LeftButton, below));
        w.Settle();
        EXPECT_EQ(group->IsExpanded(), !wasExpanded);
    }
}

// A shown grid that holds one row, and the row's text before any input.
struct OneRow {
    explicit OneRow(CProperty* made) : row(made)
    {
        w.grid->AddProperty(row);
        w.Settle();
        before = row->FormatProperty();
    }
    Window<CountingGrid> w;
    CProperty* row;
    QString before;
};

QWidget* OpenByName(Window<CountingGrid>& w, CProperty* row)
{
    QWidget* editor = ClickRowName(*w.grid, row);
    w.Settle();
    return editor;
}

// A value the row cannot hold as typed is refused: Enter keeps the editor open with the text in
// red, the value stays; once corrected, it is stored.
TEST(PropGridInput, ValuesBeyondWhatTheRowHoldsAreRefusedNotCut)
{
    struct Case {
        const char* label;
        std::function<CProperty*()> make;
        const char* refused;
        const char* corrected;
        const char* stored;
    };
    const Case cases[] = {
        {"date before the picker's range",
         [] { return new CPropDateTime("Birthday", kMarch15, "", 1, kDtYear | kDtMonth | kDtDay); }, "1600-01-01",
         "1990-05-17", "1990-05-17"},
        {"29 February of a common year",
         [] { return new CPropDateTime("Birthday", kMarch15, "", 1, kDtYear | kDtMonth | kDtDay); }, "2023-02-29",
         "2024-02-29", "2024-02-29"},
        {"day 31 of a month of 30",
         [] { return new CPropDateTime("Valid until", kMarch15, "", 1, kDtYear | kDtMonth | kDtDay | kDtHour); },
         "2026-04-31 08", "2026-04-30 08", "2026-04-30 08"},
        {"lock delay above 255",
         [] {
             auto* row = new CProperty("Lock delay", PropVariant::UInt(0), "", 1);
             row->EnableSpinControl(true, 0, 255);
             return row;
         },
         "300", "255", "255"},
        {"interval below 30",
         [] {
             auto* row = new CProperty("Interval", PropVariant::UI4(30), "", 1);
             row->EnableSpinControl(true, 30, 1440);
             return row;
         },
         "5", "45", "45"},
        {"minute 75", [] { return new CPropTime("Start", 8 * 256, "", 1, false); }, "0875", "0845", "08:45"},
        {"address part 300", [] { return new CPropIpAddress("Address", 0x0A000001, "", 1); }, "300001002003",
         "192168001010", "192.168.1  .10 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OneRow one(c.make());
        Window<CountingGrid>& w = one.w;
        CProperty* row = one.row;
        const QString before = one.before;
        OpenByName(w, row);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.refused));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        w.Settle();
        EXPECT_TRUE(row->IsInPlaceEditing()) << "refused: the editor stays";
        EXPECT_EQ(row->FormatProperty(), before);
        EXPECT_FALSE(row->IsModified());
        EXPECT_EQ(QApplication::focusWidget()->palette().color(QPalette::Text), QColor(Qt::red)) << "shown as refused";

        // Esc drops the refused text; the value typed anew is stored.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        w.Settle();
        EXPECT_FALSE(row->IsInPlaceEditing());
        EXPECT_EQ(row->FormatProperty(), before);
        OpenByName(w, row);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.corrected));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        w.Settle();
        EXPECT_FALSE(row->IsInPlaceEditing());
        EXPECT_EQ(row->FormatProperty(), QString::fromLatin1(c.stored));
    }
}

// A text row's limit never splits a character: a character of two UTF-16 units typed or pasted
// where only its first unit fits is left out whole; where both fit it is kept. Keys and the paste
// come as the platform delivers them (one key event with the whole character, Ctrl+V).
TEST(PropGridInput, ATextLimitKeepsCharactersWhole)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units
    enum class Way { Typed, Pasted };
    struct Case {
        const char* label;
        Way way;
        int limit;
        QString stored;
    };
    const Case cases[] = {
        {"typed, the limit on its first half", Way::Typed, 6, QStringLiteral("abcde")},
        {"typed, the limit on its second half", Way::Typed, 7, QStringLiteral("abcde") + smile},
        {"pasted, the limit on its first half", Way::Pasted, 6, QStringLiteral("abcde")},
        {"pasted, the limit on its second half", Way::Pasted, 7, QStringLiteral("abcde") + smile},
    };
    const QString clipboardBefore = QApplication::clipboard()->text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* made = new CProperty("Code", PropVariant::Bstr(QString()), "", 1);
        made->SetLimitText(c.limit);
        OneRow one(made);
        OpenByName(one.w, one.row);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        if (c.way == Way::Typed) {
            QTest::keyClicks(editor, QStringLiteral("abcde"));
            QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, smile, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, smile, Qt::NoModifier);
        } else {
            QApplication::clipboard()->setText(QStringLiteral("abcde") + smile + QStringLiteral("fgh"));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        one.w.Settle();
        EXPECT_FALSE(one.row->IsInPlaceEditing());
        const QString stored = one.row->FormatProperty();
        EXPECT_TRUE(stored.isValidUtf16()) << stored.toUtf8().toHex().toStdString();
        EXPECT_EQ(stored, c.stored);
    }
    QApplication::clipboard()->setText(clipboardBefore);
}

// Alt+Down and Alt+Right on the grid open the current row's editor and drop its list or run its
// "..." button; the editor stays open with what the button gave.
TEST(PropGridInput, AltDownAndAltRightOpenTheEditorAndDropTheListOrRunTheButton)
{
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right}) {
        SCOPED_TRACE(key == Qt::Key_Down ? "Alt+Down" : "Alt+Right");
        Window<CountingGrid> w;
        auto* func = new CPropFunc("Code", PropVariant::Bstr("old"), "", 1);
        func->SetFunction(&PickedText);
        auto* list = new CProperty("Fruit", PropVariant::Bstr("Apple"), "", 2);
        list->AddOption("Apple", 1);
        list->AddOption("Banana", 2);
        list->AllowEdit(false);
        auto* below = new CProperty("Below", PropVariant::Bstr("b"), "", 3);
        w.grid->AddProperty(func);
        w.grid->AddProperty(list);
        w.grid->AddProperty(below);
        w.Settle();

        // The key on the grid with the row current and no editor open: the row edits.
        const auto press = [&](CProperty* row) {
            w.grid->setFocus();
            w.grid->SetCurSel(row);
            QTest::keyClick(w.grid, key, Qt::AltModifier);
            w.Settle();
            EXPECT_EQ(w.grid->GetCurSel(), row);
            EXPECT_TRUE(row->IsInPlaceEditing());
        };
        press(func);
        EXPECT_EQ(func->FormatProperty(), QStringLiteral("picked"));
        EXPECT_TRUE(func->IsModified());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        w.Settle();

        press(list);
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_NE(popup, nullptr) << "the list drops";
        if (popup != nullptr)
            popup->close();
        w.Settle();
    }
}

// A list row steps through its entries in the order its drop-down list shows them: sorted when
// the list sorts, else as they were added. Down, Up, the wheel, a double click and a typed first
// letter alike.
TEST(PropGridInput, ListRowsStepInTheOrderTheListShows)
{
    enum class Step { Down, Up, WheelTowardsUser, WheelAway, DoubleClick, TypeS, TypeW, TypeA };
    struct Case {
        bool sorted;
        QStringList listShows;
        std::vector<std::pair<Step, const char*>> steps;   // each step and the entry it shows
    };
    const Case cases[] = {
        {true,
         {"Admin", "Sales", "Works"},
         {{Step::Down, "Works"},
          {Step::Down, "Admin"},
          {Step::Up, "Works"},
          {Step::WheelTowardsUser, "Admin"},
          {Step::WheelAway, "Works"},
          {Step::DoubleClick, "Admin"},
          {Step::DoubleClick, "Sales"},
          {Step::TypeW, "Works"},
          {Step::TypeA, "Admin"},
          {Step::TypeS, "Sales"}}},
        {false,
         {"Works", "Admin", "Sales"},
         {{Step::Down, "Works"}, {Step::Down, "Admin"}, {Step::Up, "Works"}, {Step::DoubleClick, "Admin"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sorted ? "sorted" : "unsorted");
        Window<CountingGrid> w;
        auto* row = new CProperty("Department", PropVariant::Bstr("Sales"), "", 1);
        row->AddOption("Works", 1);
        row->AddOption("Admin", 2);
        row->AddOption("Sales", 3);
        row->SetCurOptionItemData(3);
        row->AllowEdit(false);
        row->SetSortList(c.sorted);
        w.grid->AddProperty(row);
        w.Settle();

        OpenByName(w, row);
        ASSERT_TRUE(row->IsInPlaceEditing());
        PropEditorWidgets* editor = w.Editor(row);
        ASSERT_TRUE(editor != nullptr && editor->List() != nullptr && editor->LineEdit() != nullptr);
        QStringList shown;
        for (int i = 0; i < editor->List()->count(); ++i)
            shown << editor->List()->itemText(i);
        EXPECT_EQ(shown, c.listShows);
        QLineEdit* line = editor->LineEdit();
        const QPoint middle = line->rect().center();
        for (const auto& [step, entry] : c.steps) {
            switch (step) {
            case Step::Down: QTest::keyClick(line, Qt::Key_Down); break;
            case Step::Up: QTest::keyClick(line, Qt::Key_Up); break;
            case Step::WheelTowardsUser: SendWheel(line, middle, QPoint(0, -120)); break;
            case Step::WheelAway: SendWheel(line, middle, QPoint(0, 120)); break;
            case Step::DoubleClick: QTest::mouseDClick(line, Qt::LeftButton, {}, middle); break;
            case Step::TypeS: QTest::keyClicks(line, QStringLiteral("s")); break;
            case Step::TypeW: QTest::keyClicks(line, QStringLiteral("w")); break;
            case Step::TypeA: QTest::keyClicks(line, QStringLiteral("a")); break;
            }
            w.Settle();
            EXPECT_EQ(row->GetValue().ToString().toStdString(), entry);
            EXPECT_EQ(row->GetOptionByData(row->GetCurOptionItemData()).toStdString(), entry);
        }
        QTest::keyClick(line, Qt::Key_Return);
    }
}

// A date the picker cannot hold is shown as it was typed, in red, and refused: never as another
// date. Typing goes on in that text; once it reads as a date the picker holds, it is taken.
TEST(PropGridInput, ARefusedDateIsShownAsTyped)
{
    struct Case {
        const char* label;
        std::function<CProperty*()> make;
        bool clickValue;      // opened by a click on the value (its last field), else on the name
        const char* typed;
        const char* shown;    // what the editor shows, refused
        const char* mending;  // keys that mend it ('<' is Left)
        const char* stored;
    };
    const Case cases[] = {
        {"a birthday before the picker's range",
         [] { return new CPropDateTime("Birthday", QDateTime(QDate(2000, 1, 1), QTime()), "", 1, kDtYear | kDtMonth | kDtDay); },
         false, "16000101", "1600-01-01", "<<1990", "1990-01-01"},
        {"29 February of a common year",
         [] { return new CPropDateTime("Birthday", kMarch15, "", 1, kDtYear | kDtMonth | kDtDay); }, false, "20230229",
         "2023-02-29", "<<2024", "2024-02-29"},
        {"day 31 of a month of 30",
         [] { return new CPropDateTime("Valid until", kMarch15, "", 1, kDtYear | kDtMonth | kDtDay | kDtHour); }, false,
         "2026-04-31 08", "2026-04-31 08", "<30", "2026-04-30 08"},
        {"a holiday date typed into the day",
         [] { return new CPropEnableDateTime("Date 1", QDateTime(QDate(2008, 1, 1), QTime()), "", 1, kDtMonth | kDtDay); },
         true, "0704", "01-0704", "<0704", "07-04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OneRow one(c.make());
        CProperty* row = one.row;
        if (c.clickValue)
            ClickRowValue(*one.w.grid, row);
        else
            OpenByName(one.w, row);
        one.w.Settle();
        PropEditorWidgets* editor = one.w.Editor(row);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->DatePicker(), nullptr);
        QLineEdit* text = editor->DatePicker()->Picker()->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(text->text().toStdString(), c.shown) << "shown as typed";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        one.w.Settle();
        EXPECT_TRUE(row->IsInPlaceEditing()) << "refused: the editor stays";
        EXPECT_EQ(text->text().toStdString(), c.shown) << "still shown as typed";
        EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::red));
        EXPECT_EQ(text->palette().color(QPalette::HighlightedText), QColor(Qt::red));
        EXPECT_EQ(row->FormatProperty(), one.before);
        // The focus leaving and coming back keeps the text as typed.
        one.w.LeaveGrid();
        EXPECT_TRUE(row->IsInPlaceEditing());
        EXPECT_EQ(text->text().toStdString(), c.shown);

        for (QChar key : QString::fromLatin1(c.mending)) {
            if (key == u'<')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(key));
        }
        EXPECT_NE(text->palette().color(QPalette::Text), QColor(Qt::red)) << text->text().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        one.w.Settle();
        EXPECT_FALSE(row->IsInPlaceEditing());
        EXPECT_EQ(row->FormatProperty().toStdString(), c.stored);
        EXPECT_TRUE(row->IsModified());
    }
}

// The pickers are worked as the platform's: a click selects the field under it, Left and Right
// step from field to field, digits replace the field; F4 and Alt+Down open the calendar.
TEST(PropGridInput, PickerFieldsAndCalendarAnswerAsOnThePlatformsPicker)
{
    Window<CountingGrid> w;
    auto* time = new CPropDateTime("Upload time", QDateTime(QDate(2000, 12, 12), QTime(23, 0, 59)), "", 1,
                                   kDtHour | kDtMinute);
    auto* date = new CPropDateTime("Birthday", kMarch15, "", 2, kDtYear | kDtMonth | kDtDay);
    w.grid->AddProperty(time);
    w.grid->AddProperty(date);
    w.Settle();

    // A click on the hour, Right, then 45: the minutes.
    ClickRowValue(*w.grid, time);
    ASSERT_TRUE(time->IsInPlaceEditing());
    PropEditorWidgets* editor = w.Editor(time);
    ASSERT_NE(editor, nullptr);
    CInplaceDateTime* timePicker = editor->DatePicker()->Picker();
    auto* text = timePicker->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(3, text->height() / 2));
    w.Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("45"));
    EXPECT_EQ(timePicker->text(), QStringLiteral("23:45"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(time->FormatProperty(), QStringLiteral("23:45"));

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers{}},
                                          std::pair{Qt::Key_Down, Qt::KeyboardModifiers{Qt::AltModifier}}}) {
        OpenByName(w, date);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        w.Settle();
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_NE(popup, nullptr) << "the calendar opens";
        EXPECT_EQ(date->FormatProperty(), QStringLiteral("2026-03-15")) << "the year stays";
        if (popup != nullptr)
            popup->close();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        w.Settle();
    }
}


// A row of several differing dates: its picker's box ticked alone gives only the date the picker
// happened to show, so nothing is taken; a date typed is.
TEST(PropGridInput, TickingThePickerOfSeveralDatesGivesNoDate)
{
    Window<CountingGrid> w;
    auto* row = new CPropDateTime("Birthday", kMarch15, "", 1, kDtYear | kDtMonth | kDtDay);
    w.grid->AddProperty(row);
    row->SetMultiValue(true);
    w.Settle();
    QLineEdit* unused = ClickRowValue(*w.grid, row);
    (void)unused;
    PropEditorWidgets* editor = w.Editor(row);
    ASSERT_NE(editor, nullptr);
    QCheckBox* box = editor->DatePicker()->CheckBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked()) << "several dates: no date to start with";
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    w.Settle();
    EXPECT_TRUE(row->IsMultiValue());
    EXPECT_FALSE(row->IsModified());

    OpenByName(w, row);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2026-03-15"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(row->IsMultiValue()) << "the date shown, typed, is given";
    EXPECT_TRUE(row->IsModified());
    EXPECT_EQ(row->FormatProperty(), QStringLiteral("2026-03-15"));
}

} // namespace
