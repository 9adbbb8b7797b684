// The user management's tree of operators clicked where the operator's mouse lands: the start
// and the end of each name beside its icon, with both buttons.
#include "DialogTestSupport.h"

#include "tests/support/TreeClickWalk.h"
#include "ui/dialogs/DlgUserManage.h"
#include "ui/panes/MultiTree.h"
#include "tests/support/HangLimit.h"

#include <QTest>

namespace {

using UserManageTreeTest = DialogTest;

TEST_F(UserManageTreeTest, AClickAnywhereOnANameSelectsThatOperator)
{
    AddUser(8, QStringLiteral("ONeil"), QString());
    AddUser(9, QStringLiteral("Katherine Johnson"), QString());
    static const int table[] = {5, 7, 9};
    CDlgUserManage dialog;
    dialog.m_nSystemID = 0xD000;
    dialog.m_pRightTable = table;
    dialog.m_nRightCount = 3;
    dialog.m_strRightField = QStringLiteral("AcRight");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
    QTreeWidgetItem* root = dialog.Tree().topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 3);
    ASSERT_FALSE(root->child(0)->icon(0).isNull()) << "the operators show their icon";
    const QStringList faults = ClickEveryItem(dialog.Tree(), QStringLiteral("user management"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
