#include "ui/propgrid/DockPropPane.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/MultiTree.h"
#include "tests/support/RefusedValueSteps.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A page with two rows; it counts its saves.
class DoorPage : public CDockPropPane {
public:
    int InitPropList() override
    {
        name = new CProperty("Name", PropVariant::Bstr("Front"), "", 1);
        delay = new CProperty("Delay", PropVariant::I4(3), "", 2);
        delay->EnableSpinControl(true, 1, 60);
        auto* group = new CProperty("Door", 0, false);
        group->AddSubItem(name);
        group->AddSubItem(delay);
        PropList().AddProperty(group);
        return 0;
    }
    void OnSave() override
    {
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
        EXPECT_EQ(page.OnCreate(), 0);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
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
// changes neither); a good value is saved with them.
TEST(DockPropPane, SaveWithARefusedValueInTheEditorSavesNothing)
{
    Page p;
    p.page.name->UpdateValue("Back");
    ASSERT_TRUE(p.page.IsButtonEnabled(CDockPropPane::kCmdSave));
    CExButton* save = p.page.ToolBar().GetButton(2);
    ASSERT_NE(save, nullptr);
    testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
        "save", {&p.page.PropList(), 2, QStringLiteral("99"), QStringLiteral("7"),
                 [save] { QTest::mouseClick(save, Qt::LeftButton); }, [&] { return p.page.saves > 0; }});
    EXPECT_EQ(p.page.saves, 1);
    EXPECT_EQ(p.page.delay->GetValue().ToInt64(), 7);
}

TEST(DockPropPane, GroupAndSortAreARadioPair)
{
    Page p;
    DoorPage& bar = p.page;
    CPropList& grid = p.page.PropList();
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

TEST(DockPropPane, ToolBarOnTopGridBelowNeverNegative)
{
    Page p;
    const QRect area = p.page.contentsRect();
    EXPECT_EQ(p.page.PropList().geometry().top(), area.top() + CDockPropPane::kToolBarHeight);
    EXPECT_EQ(p.page.PropList().width(), area.width());
    p.page.resize(300, 10);
    EXPECT_EQ(p.page.PropList().height(), 0);
}

} // namespace
