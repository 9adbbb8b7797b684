// The access-group picker's tree clicked where the operator's mouse lands: the start and the end
// of each group's name beside its icon, with both buttons.
#include "access/personnel/group/GroupDialogs.h"
#include "communication/tests/CommTestSupport.h"
#include "core/PropertiesManager.h"
#include "tests/support/TreeClickWalk.h"
#include "tests/support/HangLimit.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(GroupPickerTree, AClickAnywhereOnANameSelectsThatGroup)
{
    commtest::ProgramEnvironment environment;
    QTemporaryDir profileDir;
    g_property.Initialize(profileDir.filePath(QStringLiteral("profile.xml")));
    CAcDlgSelGroup picker;
    picker.Load();
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker, korvtest::kHangMs));
    ASSERT_GE(picker.Root()->childCount(), 2);
    ASSERT_FALSE(picker.Root()->child(0)->icon(0).isNull()) << "the groups show their icon";
    const QStringList faults = ClickEveryItem(picker.Tree(), QStringLiteral("group picker"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    picker.hide();
    g_property.Uninitialize();
}

} // namespace
