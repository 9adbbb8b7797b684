// The group picker and filter on a fresh system database: paging, Go, a filter that matches
// nothing, and the stored page size.
#include "access/personnel/frame/NameProperty.h"
#include "access/personnel/frame/PagingBar.h"
#include "access/personnel/frame/tests/RecordSiteFixture.h"
#include "access/personnel/group/GroupDialogs.h"

#include "communication/tests/CommTestSupport.h"
#include "core/PropertiesManager.h"
#include "ui/bars/PaneToolBar.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test starts with eight groups and a profile file of its own in a temporary directory, so a
// page size stored by one test cannot reach another.
class GroupDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
        // Groups 0 and 1 are built in; six more make eight in all.
        for (int id = 2; id < 8; ++id)
            ExecSystem(QStringLiteral("INSERT INTO Employees (EmployeesID, EmployeesName) VALUES (?, ?)"),
                       {id, QStringLiteral("Group %1").arg(id)});
    }
    void TearDown() override { g_property.Uninitialize(); }

    // Writes the setting where the picker looks for it; it has to be called before the picker is
    // loaded.
    static void StorePageSize(const QString& value)
    {
        g_property.FindContainer(QStringLiteral("AcGroupSel"), 1);
        g_property.SetProperty(QStringLiteral("PageNum"), value);
    }
    static QStringList Names(CAcDlgSelGroup& picker)
    {
        QStringList names;
        // Reads the children of the root in tree order, which are the groups of the current page
        // only.
        for (int i = 0; i < picker.Root()->childCount(); ++i)
            names << picker.Root()->child(i)->text(0);
        return names;
    }

    commtest::ProgramEnvironment environment;
    QTemporaryDir profileDir;
};

TEST_F(GroupDialogsTest, PageSizeStoredIsBoundedAndZeroListsEveryGroup)
{
    struct Case {
        std::optional<QString> stored;
        int pageSize;
        int groupsShown;
    };
    // The order matters: the absent case must run first, because a stored value stays for the
    // cases after it. Without a value the size is 200, 70000 is cut to 65535, and 3 shows three of
    // the eight groups.
    const Case cases[] = {{std::nullopt, 200, 8}, {QStringLiteral("0"), 0, 8}, {QStringLiteral("70000"), 65535, 8},
                          {QStringLiteral("3"), 3, 3}};
    for (const Case& c : cases) {
        if (c.stored)
            StorePageSize(*c.stored);
        CAcDlgSelGroup picker;
        picker.Load();
        EXPECT_EQ(picker.PageSize(), c.pageSize) << c.stored.value_or(QStringLiteral("absent")).toStdString();
        EXPECT_EQ(picker.Root()->childCount(), c.groupsShown);
    }
}

TEST_F(GroupDialogsTest, GoListsTheTypedPageAndTheRootChoosesNothing)
{
    StorePageSize(QStringLiteral("2"));
    CAcDlgSelGroup picker;
    picker.Load();
    // Eight groups at two to a page make four pages.
    EXPECT_EQ(picker.TotalPages(), 4);
    auto* box = qobject_cast<QLineEdit*>(picker.Bar().GetCtrlByID(RecordPaneBase::kCmdPageBox));
    ASSERT_NE(box, nullptr);
    box->setText(QStringLiteral("3"));
    picker.OnCmdMsg(RecordPaneBase::kCmdGoPage);
    EXPECT_EQ(picker.CurrentPage(), 3);
    // By name: Full Access, Group 2, Group 3, Group 4, Group 5, ...; two to a page.
    EXPECT_EQ(Names(picker), (QStringList{"Group 5", "Group 6"}));

    // The second child on page 3 is Group 6, whose ID is also 6.
    picker.Tree().SetItemState(picker.Root()->child(1), TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
    picker.accept();
    EXPECT_EQ(picker.ChosenName(), QStringLiteral("Group 6"));
    EXPECT_EQ(picker.ChosenId(), 6);

    // An empty result leaves no pages and puts the focus on the root. Accepting there must also
    // replace the earlier choice of Group 6, giving an empty name and -1.
    EXPECT_TRUE(picker.TakeFilter(QStringLiteral("nothing like it"), 1));
    EXPECT_EQ(picker.Root()->childCount(), 0);
    EXPECT_EQ(picker.TotalPages(), 0);
    EXPECT_EQ(picker.Tree().GetFocusedItem(), picker.Root());
    picker.accept();
    EXPECT_EQ(picker.ChosenName(), QString());
    EXPECT_EQ(picker.ChosenId(), -1);
}

TEST_F(GroupDialogsTest, FilterTakesTheNameOnlyWhenItWasChanged)
{
    {
        CAcDlgGroupFilter dialog(nullptr, QStringLiteral("Gro"));
        // Accepting without typing keeps the given text but reports mask 0, which the pane's
        // TakeFilter treats as nothing to do.
        dialog.accept();
        EXPECT_EQ(dialog.ModifiedMask(), 0u);
        EXPECT_EQ(dialog.FilterText(), QStringLiteral("Gro"));
    }
    CAcDlgGroupFilter dialog(nullptr, QStringLiteral("Gro"));
    dialog.show();
    // The typed text replaces "Gro" and sets bit 0 of the mask; its closing quote does not reach
    // the filter.
    commtest::TypeInRow(dialog.PropList(), dialog.NameRow(), QStringLiteral("up 7'"));
    dialog.accept();
    EXPECT_EQ(dialog.ModifiedMask(), 1u);
    EXPECT_EQ(dialog.FilterText(), QStringLiteral("up 7")) << "quotes are refused";
}

} // namespace
