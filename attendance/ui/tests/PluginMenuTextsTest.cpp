// The menus of both plug-ins in English: every pop-up and item, at every level, shows the text the
// English tables hold for its key, so a menu entry without a text shows up here as missing.
#include "access/shell/SystemAccess.h"
#include "attendance/ui/SystemAttendance.h"

#include "tests/support/WidgetTestSupport.h"

#include "core/VersionControl.h"
#include "ui/bars/MenuModel.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr unsigned kMenuResource = 6000;

// The entries of a menu whose caption is not the English text of their key in section.
QStringList Untexted(CMenuModel& menu, unsigned section)
{
    QStringList wrong;
    ForEachMenuTextKey(menu, [&](CMenuItem& item, unsigned key) {
        QString text;
        if (!g_language.GetString(2, section, key, text) || item.text != text)
            wrong << QStringLiteral("%1 (key 0x%2)").arg(item.text).arg(key, 0, 16);
    });
    return wrong;
}

} // namespace

TEST(PluginMenus, EveryEntryShowsItsEnglishText)
{
    LoadEnglishTexts();
    CVersionControl& settings = *GetVersionControl();
    const CVersionControl saved = settings;
    settings.m_bExpertMode = 1;  // every pop-up is there
    CSystemAccess access;
    CSystemAttendance attendance;
    for (CSubSystem* subsystem : {static_cast<CSubSystem*>(&access), static_cast<CSubSystem*>(&attendance)}) {
        const unsigned section = (unsigned(subsystem->GetSystemID()) << 16) + kMenuResource;
        SCOPED_TRACE(QStringLiteral("section 0x%1").arg(section, 0, 16).toStdString());
        std::unique_ptr<QMenu> menu(subsystem->CreateSystemMenu());
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->actions().isEmpty());
        CMenuModel model = MenuModelFromWidget(menu.get());
        const QStringList wrong = Untexted(model, section);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    }
    settings = saved;
}
