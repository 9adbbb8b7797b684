/*
 * Tests the dock property pane through a small page with a name row and a delay row: the modified
 * mark, saving, the grouping buttons, wheel scrolling and layout. Each test builds its own Page,
 * which creates and shows the window before the test body runs, so changed rows and the save count
 * do not carry over to the next test. The tests then act through the rows, the page's commands or
 * simulated mouse input, and check the buttons, the grid and the saves.
 */
#include "ui/propgrid/DockPropPane.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/MultiTree.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/RefusedValueSteps.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A page with two rows; it counts its saves.
class DoorPage : public CDockPropPane {
public:
    int InitPropList() override
    {
        // The pointers are kept so that tests can reach the rows directly after they are handed to
        // the group.
        name = new CProperty("Name", PropVariant::Bstr("Front"), "", 1);
        delay = new CProperty("Delay", PropVariant::I4(3), "", 2);
        // The range is what makes the row refuse 99 and take 7 in the save test.
        delay->EnableSpinControl(true, 1, 60);
        auto* group = new CProperty("Door", 0, false);
        group->AddSubItem(name);
        group->AddSubItem(delay);
        PropList().AddProperty(group);
        return 0;
    }
    void OnSave() override
    {
        // Counted before the base class runs, so the number tells how often a save was started,
        // whatever the base class does with it.
        ++saves;
        CDockPropPane::OnSave();
    }
    CProperty* name = nullptr;
    CProperty* delay = nullptr;
    int saves = 0;
};

struct Page {
    Page()
    {
        page.resize(300, 260);
        // The page must be created before it is shown, since the tests rely on its rows and tool
        // bar. A failed step is reported here but does not stop the test.
        EXPECT_EQ(page.OnCreate(), 0);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page, korvtest::kHangMs));
    }
    DoorPage page;
};

TEST(DockPropPane, MarkFollowsTheChangedRowAndEnablesSave)
{
    Page p;
    DoorPage& bar = p.page;
    EXPECT_FALSE(bar.IsButtonEnabled(CDockPropPane::kCmdSave));
    p.page.name->UpdateValue("Back");
    EXPECT_EQ(p.page.IsModified(), 1);
    EXPECT_TRUE(bar.IsButtonEnabled(CDockPropPane::kCmdSave));
    p.page.name->UpdateValue("Front");
    EXPECT_EQ(p.page.IsModified(), 0) << "changed back: the row's own mark is copied";
    EXPECT_FALSE(bar.IsButtonEnabled(CDockPropPane::kCmdSave));

    // The mark is set again so that Save has a reason to come back once the operation ends;
    // without it the button would stay disabled either way.
    p.page.SetModify();
    p.page.DisableForOp(1);
    EXPECT_FALSE(p.page.PropList().isEnabled());
    for (unsigned id : {CDockPropPane::kCmdGroup, CDockPropPane::kCmdSort, CDockPropPane::kCmdSave})
        EXPECT_FALSE(bar.IsButtonEnabled(id)) << id;
    p.page.DisableForOp(0);
    EXPECT_TRUE(bar.IsButtonEnabled(CDockPropPane::kCmdSave));
    p.page._OnSave();
    EXPECT_EQ(p.page.saves, 1);
    EXPECT_EQ(p.page.IsModified(), 0);
    EXPECT_EQ(p.page.ChangeItem(nullptr, nullptr), 0);
}

// Save clicked while the editor holds a value its row refuses saves nothing (the other rows'
// changes neither) and says which row and what it holds; a good value is saved with them.
TEST(DockPropPane, SaveWithARefusedValueInTheEditorSavesNothing)
{
    ScopedEnglishTexts english;
    ASSERT_TRUE(english.Loaded());
    Page p;
    // A good change in another row enables Save. Without it the click would land on a disabled
    // button and prove nothing about the refused value.
    p.page.name->UpdateValue("Back");
    ASSERT_TRUE(p.page.IsButtonEnabled(CDockPropPane::kCmdSave));
    CExButton* save = p.page.ToolBar().GetButton(2);
    ASSERT_NE(save, nullptr);
    // 99 lies above the spin limit of 60 and must be refused, with a message naming the row and
    // the text. 7 lies inside the range and goes through.
    testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
        "save", {&p.page.PropList(), 2, QStringLiteral("99"), QStringLiteral("7"),
                 [save] { QTest::mouseClick(save, Qt::LeftButton); }, [&] { return p.page.saves > 0; }},
        Fmt(LangText(1, 2, 24), QStringLiteral("Delay"), QStringLiteral("99")));
    EXPECT_EQ(p.page.saves, 1);
    EXPECT_EQ(p.page.delay->GetValue().ToInt64(), 7);
}

TEST(DockPropPane, GroupAndSortAreARadioPair)
{
    Page p;
    DoorPage& bar = p.page;
    CPropList& grid = p.page.PropList();
    // Choosing the active mode must not switch it off, as a plain toggle button would.
    p.page.OnGroup();  // already grouped: nothing changes
    EXPECT_TRUE(bar.IsButtonChecked(CDockPropPane::kCmdGroup));
    EXPECT_FALSE(grid.IsAlphabeticMode());
    p.page.OnSort();
    EXPECT_TRUE(grid.IsAlphabeticMode());
    EXPECT_TRUE(bar.IsButtonChecked(CDockPropPane::kCmdSort));
    EXPECT_FALSE(bar.IsButtonChecked(CDockPropPane::kCmdGroup));
    p.page.OnGroup();
    EXPECT_FALSE(grid.IsAlphabeticMode());
    EXPECT_FALSE(bar.IsButtonChecked(CDockPropPane::kCmdSort));
}

// The wheel anywhere over the page, its tool bar included, turns the grid's rows; over the
// rows themselves too, of course.
TEST(DockPropPane, TheWheelOverThePageOrItsToolBarScrollsTheRows)
{
    Page p;
    CPropList& grid = p.page.PropList();
    // Twenty extra rows in a page 160 high give the grid something to scroll. Their numbers start
    // at 10, clear of the 1 and 2 used by the page's own rows.
    for (int i = 0; i < 20; ++i)
        grid.AddProperty(new CProperty(QStringLiteral("Row %1").arg(i), PropVariant::I4(i), "", uint32_t(10 + i)));
    p.page.resize(300, 160);
    // Lets pending layout work finish before the scroll range is read.
    QApplication::processEvents();
    ASSERT_GT(grid.GetScrollRange(), 0);
    struct Case {
        const char* label;
        QWidget* target;
        QPoint at;
    };
    const Case cases[] = {
        {"the tool bar", &p.page.ToolBar(), QPoint(p.page.ToolBar().width() - 5, 5)},
        {"a button of the tool bar", p.page.ToolBar().GetButton(0), QPoint(3, 3)},
        {"the rows", grid.viewport(), QPoint(10, 10)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.target, nullptr) << c.label;
        // Read afresh for each target, because every case leaves the grid two rows further down
        // than it found it.
        const int before = grid.GetFirstVisible();
        // One wheel step of 120 moves one row, and 240 in a single event moves two. Turning back
        // in between checks the other direction too.
        SendWheel(c.target, c.at, QPoint(0, -120));
        EXPECT_EQ(grid.GetFirstVisible(), before + 1) << c.label;
        SendWheel(c.target, c.at, QPoint(0, 120));
        EXPECT_EQ(grid.GetFirstVisible(), before) << c.label;
        SendWheel(c.target, c.at, QPoint(0, -240));
        EXPECT_EQ(grid.GetFirstVisible(), before + 2) << c.label;
    }
}

TEST(DockPropPane, ToolBarOnTopGridBelowNeverNegative)
{
    Page p;
    const QRect area = p.page.contentsRect();
    EXPECT_EQ(p.page.PropList().geometry().top(), area.top() + CDockPropPane::kToolBarHeight);
    EXPECT_EQ(p.page.PropList().width(), area.width());
    // A page too low for its tool bar must leave the grid a height of 0, not a negative one.
    p.page.resize(300, 10);
    EXPECT_EQ(p.page.PropList().height(), 0);
}

} // namespace
