// The menus of both plug-ins in English: every pop-up and item, at every level, shows the text the
// English tables hold for its key, so a menu entry without a text shows up here as missing.
#include "access/shell/SystemAccess.h"
#include "attendance/ui/SystemAttendance.h"

#include "tests/support/WidgetTestSupport.h"

#include "core/VersionControl.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr unsigned kMenuResource = 6000;
constexpr unsigned kPopupKey = 0x80000000u;

// The entries of a menu level whose caption is not the English text of their key: a pop-up's key
// is 0x80000000 | its number at the level (from 1) shifted by 8 bits a level | the keys above it.
QStringList Untexted(const QMenu& menu, unsigned section, unsigned idBase, int level)
{
    QStringList wrong;
    unsigned popup = 1;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        unsigned key = a->data().toUInt();
        if (a->menu()) {
            const unsigned levelBits = popup++ << (8 * level);
            key = kPopupKey | levelBits | idBase;
            wrong << Untexted(*a->menu(), section, levelBits | idBase, level + 1);
        }
        QString text;
        if (!g_language.GetString(2, section, key, text) || a->text() != text)
            wrong << QStringLiteral("%1 (key 0x%2)").arg(a->text()).arg(key, 0, 16);
    }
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
        const QStringList wrong = Untexted(*menu, section, 0, 0);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    }
    settings = saved;
}
