/*
 * Checks how menus get their texts, how one menu is merged into another, and how item states
 * follow the command route, both on CMenuModel and on real Qt menus. Texts come from a map behind
 * the global text lookup: a test fills the map, calls HarbixChangeMenu and reads the captions
 * back. The fixture installs the lookup and afterwards removes it and empties the map, so tests
 * that use texts must be based on it. The other tests build their menus from literals.
 */
#include "ui/frame/CommandTarget.h"
#include "ui/bars/MenuModel.h"
#include "ui/UiServices.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace {

// The key is type, section and string id. Being static, the map outlives a single test, so the
// fixture has to clear it.
std::map<std::tuple<int, unsigned, unsigned>, QString>& Texts()
{
    static std::map<std::tuple<int, unsigned, unsigned>, QString> texts;
    return texts;
}

// Returns 0 and leaves text alone when the key is absent; menu items then keep their present
// caption.
int LookUp(int type, unsigned mainId, unsigned stringId, QString& text)
{
    const auto it = Texts().find({type, mainId, stringId});
    if (it == Texts().end())
        return 0;
    text = it->second;
    return 1;
}

struct MenuTexts : ::testing::Test {
    void SetUp() override { SetUiTextLookup(&LookUp); }
    // Runs after a failed ASSERT too, so no text reaches the next test.
    void TearDown() override
    {
        SetUiTextLookup(nullptr);
        Texts().clear();
    }
};

// Flattens one level only and shows separators as "-", so order and separators can be compared in
// one list. Submenus need a call of their own.
QStringList Captions(const CMenuModel& m)
{
    QStringList out;
    for (const CMenuItem& item : m.Items())
        out << (item.kind == CMenuItem::Kind::Separator ? QStringLiteral("-") : item.text);
    return out;
}

QAction* AddCommand(QMenu* menu, unsigned id, const QString& text)
{
    QAction* a = menu->addAction(text);
    // The command id travels in the action's data; text changes and state updates match items by
    // it.
    a->setData(id);
    return a;
}

}  // namespace

TEST_F(MenuTexts, ChangeMenuTextsItemsAndPopupsByKey)
{
    CMenuModel menu;
    // This reference is still read after another popup has been added to menu, so AddPopup must
    // hand out references that stay valid.
    CMenuModel& file = menu.AddPopup(QStringLiteral("&File"));
    file.AddCommand(10, QStringLiteral("Open"));
    file.AddSeparator();
    file.AddPopup(QStringLiteral("Recent")).AddCommand(11, QStringLiteral("One"));
    CMenuModel& help = menu.AddPopup(QStringLiteral("&Help"));
    help.AddCommand(12, QStringLiteral("About"));
    help.AddPopup(QStringLiteral("More"));

    // A popup has no command id, so its key is the high bit plus its place. The low byte counts
    // top-level popups from 1, the next byte the popups inside: 0x80000101 is the first popup
    // within the first one. Only popups count, as "Recent" is the third item of its menu yet has
    // number 1.
    Texts()[{2, 128, 0x80000001}] = QStringLiteral("&Platform");
    Texts()[{2, 128, 10}] = QStringLiteral("Open...");
    Texts()[{2, 128, 0x80000101}] = QStringLiteral("Recent files");
    Texts()[{2, 128, 11}] = QStringLiteral("First");
    Texts()[{2, 128, 0x80000000 | (1 << 8) | 2}] = QStringLiteral("More help");
    Texts()[{2, 128, 0}] = QStringLiteral("not for separators");

    HarbixChangeMenu(&menu, 128, 0, 0);
    EXPECT_EQ(Captions(menu), (QStringList{QStringLiteral("&Platform"), QStringLiteral("&Help")}));
    EXPECT_EQ(Captions(file), (QStringList{QStringLiteral("Open..."), QStringLiteral("-"), QStringLiteral("Recent files")}));
    EXPECT_EQ(Captions(*file.Item(2).sub), QStringList{QStringLiteral("First")});
    // No text for 12 and for the second popup: they keep theirs.
    EXPECT_EQ(Captions(help), (QStringList{QStringLiteral("About"), QStringLiteral("More help")}));
    EXPECT_EQ(menu.Item(1).text, QStringLiteral("&Help"));
}

TEST(MenuModel, FuseMergesPopupsOfTheSameCaptionAndMovesTheRest)
{
    CMenuModel dest;
    dest.AddPopup(QStringLiteral("Platform")).AddCommand(1, QStringLiteral("a"));
    dest.AddPopup(QStringLiteral("View")).AddCommand(2, QStringLiteral("b"));
    dest.AddPopup(QStringLiteral("Help")).AddCommand(3, QStringLiteral("h"));
    CMenuModel src;
    CMenuModel& view = src.AddPopup(QStringLiteral("vIEW"));
    view.AddCommand(4, QStringLiteral("c"));
    view.AddCommand(5, QStringLiteral("d"));
    src.AddPopup(QStringLiteral("Access")).AddCommand(6, QStringLiteral("e"));

    // "vIEW" matches "View" regardless of case, so its items go behind a separator into that
    // popup. "Access" has no partner and is inserted at position 2, before "Help". Everything has
    // moved, so src ends up empty.
    HarbixFuseMenu(&dest, &src, 2, 0, 0, 0);
    EXPECT_EQ(Captions(dest), (QStringList{QStringLiteral("Platform"), QStringLiteral("View"), QStringLiteral("Access"),
                                           QStringLiteral("Help")}));
    EXPECT_EQ(Captions(*dest.Item(1).sub),
              (QStringList{QStringLiteral("b"), QStringLiteral("-"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(src.Count(), 0);

    // Only a matching popup: nothing is inserted at pos.
    CMenuModel only;
    only.AddPopup(QStringLiteral("HELP")).AddCommand(7, QStringLiteral("f"));
    // Position 0 would show at once if a matched popup were inserted as well: the count stays 4.
    HarbixFuseMenu(&dest, &only, 0, 0, 0, 0);
    EXPECT_EQ(dest.Count(), 4);
    EXPECT_EQ(Captions(*dest.Item(3).sub), (QStringList{QStringLiteral("h"), QStringLiteral("-"), QStringLiteral("f")}));
}

TEST(MenuModel, FuseHonoursFirstSkipLastAndSeparatorFlags)
{
    CMenuModel dest;
    dest.AddCommand(1, QStringLiteral("a"));
    CMenuModel src;
    src.AddCommand(2, QStringLiteral("x"));
    src.AddCommand(3, QStringLiteral("y"));
    src.AddCommand(4, QStringLiteral("z"));
    // Position -1 appends. The flags 1 and 2 ask for a separator before and after, and the two
    // last arguments skip one item at each end, so of x, y, z only y moves and the others stay in
    // src.
    HarbixFuseMenu(&dest, &src, -1, 1 | 2, 1, 1);
    EXPECT_EQ(Captions(dest), (QStringList{QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("y"), QStringLiteral("-")}));
    EXPECT_EQ(Captions(src), (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
    // A null source adds nothing, not even the separators that the flags ask for.
    HarbixFuseMenu(&dest, nullptr, 0, 3, 0, 0);
    EXPECT_EQ(dest.Count(), 4);
}

TEST_F(MenuTexts, QtMenusKeepTheirActionsAcrossFuseAndRetext)
{
    QMenuBar bar;
    QMenu* view = bar.addMenu(QStringLiteral("View"));
    AddCommand(view, 1, QStringLiteral("Status bar"));

    int ran = 0;
    {
        // Lives in its own block so that it is destroyed before the checks. Moved actions and
        // submenus must no longer belong to it.
        QMenu src;
        QMenu* sub = src.addMenu(QStringLiteral("VIEW"));
        QAction* pane = AddCommand(sub, 0xDF01, QStringLiteral("Report"));
        QObject::connect(pane, &QAction::triggered, [&ran] { ++ran; });
        QMenu* site = src.addMenu(QStringLiteral("Site"));
        AddCommand(site, 7, QStringLiteral("Refresh"));
        HarbixFuseMenu(&bar, &src, 1, 0, 0, 0);
    }  // the caller destroys src; what moved must survive

    ASSERT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(bar.actions()[1]->text(), QStringLiteral("Site"));
    ASSERT_NE(bar.actions()[1]->menu(), nullptr);
    EXPECT_EQ(bar.actions()[1]->menu()->actions().size(), 1);
    const QList<QAction*> viewItems = view->actions();
    ASSERT_EQ(viewItems.size(), 3);
    EXPECT_TRUE(viewItems[1]->isSeparator());
    // Triggering the moved action shows that its connection came along, not just its caption.
    viewItems[2]->trigger();
    EXPECT_EQ(ran, 1);

    // The same keys as for CMenuModel apply to Qt menus: the first popup by place, and the moved
    // command by its id 7.
    Texts()[{2, 128, 0x80000001}] = QStringLiteral("Ansicht");
    Texts()[{2, 128, 7}] = QStringLiteral("Neu laden");
    HarbixChangeMenu(&bar, 128, 0, 0);
    EXPECT_EQ(view->title(), QStringLiteral("Ansicht"));
    EXPECT_EQ(bar.actions()[1]->menu()->actions()[0]->text(), QStringLiteral("Neu laden"));
}

TEST(MenuModel, MenuStateComesFromTheRoute)
{
    CCommandTarget target;
    target.AddCommand(1, [] {});
    // The five ids cover the combinations: 1 has only a command, 2 a command and an update, 3 and
    // 4 only an update, and 5 neither.
    target.AddCommand(2, [] {});
    target.AddUpdate(2, [](CCmdUI& ui) { ui.SetCheck(1); });
    target.AddUpdate(3, [](CCmdUI& ui) { ui.Remove(); });
    target.AddUpdate(4, [](CCmdUI& ui) { ui.Enable(0); });

    QMenu menu;
    QAction* handled = AddCommand(&menu, 1, QStringLiteral("handled"));
    QAction* checked = AddCommand(&menu, 2, QStringLiteral("checked"));
    QAction* removed = AddCommand(&menu, 3, QStringLiteral("removed"));
    QAction* disabled = AddCommand(&menu, 4, QStringLiteral("disabled"));
    QAction* orphan = AddCommand(&menu, 5, QStringLiteral("no handler"));
    UpdateMenuState(&menu, &target);
    EXPECT_TRUE(handled->isEnabled());
    // The action was not created checkable, and QAction reports checked only for a checkable one,
    // so the update has to set both.
    EXPECT_TRUE(checked->isChecked());
    EXPECT_FALSE(removed->isVisible());
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());

    int ran = 0;
    target.AddCommand(5, [&ran] { ++ran; });
    ConnectMenuCommands(&menu, &target);
    // A disabled QAction ignores trigger(), and the first update disabled this one, so the state
    // is refreshed after the handler has been added.
    UpdateMenuState(&menu, &target);
    orphan->trigger();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(CreateDescMenu(1, nullptr), nullptr);
}
