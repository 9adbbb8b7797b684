/*
 * Builds the main menu as a tree of popups and commands, then fits it to the present state.
 * MainMenuResource gives the five fixed popups; CompleteMainMenu expects that menu, fills or drops
 * its two empty popups and fuses in the menus its caller supplies. It finds its places by counting
 * from either end of the menu, so the order of the fixed popups and the order of the steps depend
 * on each other.
 */
#include "shell/frame/MainMenu.h"

CMenuModel MainMenuResource()
{
    CMenuModel menu;
    CMenuModel& platform = menu.AddPopup(QStringLiteral("&Platform"));
    platform.AddCommand(MainCommand::UserManage, QStringLiteral("&User Management..."));
    platform.AddCommand(MainCommand::Relogin, QStringLiteral("&Relogin..."));
    platform.AddCommand(MainCommand::ChangePassword, QStringLiteral("&Change Password..."));
    platform.AddSeparator();
    platform.AddCommand(MainCommand::Print, QStringLiteral("&Print..."));
    platform.AddCommand(MainCommand::PrintPreview, QStringLiteral("Print Pre&view"));
    platform.AddCommand(MainCommand::PrintSetup, QStringLiteral("Print &Setup..."));
    platform.AddSeparator();
    platform.AddCommand(MainCommand::Options, QStringLiteral("&Options..."));
    platform.AddCommand(MainCommand::DatabaseManage, QStringLiteral("&Database Management..."));
    platform.AddCommand(MainCommand::ExpertMode, QStringLiteral("&Expert Mode"));
    platform.AddSeparator();
    platform.AddCommand(MainCommand::Exit, QStringLiteral("E&xit"));
    CMenuModel& view = menu.AddPopup(QStringLiteral("&View"));
    view.AddCommand(MainCommand::ToolBar, QStringLiteral("&Toolbar"));
    view.AddCommand(MainCommand::StatusBar, QStringLiteral("&Status Bar"));
    view.AddCommand(MainCommand::ResetLayout, QStringLiteral("&Reset View Layout"));
    view.AddSeparator();
    view.AddCommand(MainCommand::PreviousView, QStringLiteral("&Previous View"));
    view.AddCommand(MainCommand::NextView, QStringLiteral("&Next View"));
    // Language and Module stay empty here and must remain third and second from the end, where
    // CompleteMainMenu looks for them.
    menu.AddPopup(QStringLiteral("&Language"));
    menu.AddPopup(QStringLiteral("&Module"));
    CMenuModel& help = menu.AddPopup(QStringLiteral("&Help"));
    help.AddCommand(MainCommand::QuickStart, QStringLiteral("&Quick Start"));
    help.AddCommand(MainCommand::Faq, QStringLiteral("&FAQ"));
    help.AddCommand(MainCommand::Content, QStringLiteral("&Content"));
    help.AddSeparator();
    help.AddCommand(MainCommand::About, QStringLiteral("&About Korvel..."));
    return menu;
}

namespace {

// Fills the popup at position with the commands, or drops it when there are fewer than two.
void FillOrDrop(CMenuModel& menu, int position, const QList<QPair<unsigned, QString>>& commands)
{
    // A position outside the menu is ignored, as when a menu of two items gives 2 - 3 = -1 for the
    // languages.
    if (position < 0 || position >= menu.Count() || !menu.Item(position).IsPopup())
        return;
    if (commands.size() < 2) {
        menu.Remove(position);
        return;
    }
    CMenuModel& popup = *menu.Item(position).sub;
    popup.Items().clear();
    for (const auto& [id, text] : commands)
        popup.AddCommand(id, text);
}

} // namespace

void CompleteMainMenu(CMenuModel& menu, const MainMenuParts& parts)
{
    QList<QPair<unsigned, QString>> languages;
    // The id carries the index: the third language gets 0xDC00 + 2 = 0xDC02.
    for (qsizetype n = 0; n < parts.languages.size(); ++n)
        languages.append({kLanguageCommandBase + unsigned(n), parts.languages[n]});
    FillOrDrop(menu, menu.Count() - 3, languages);
    QList<QPair<unsigned, QString>> subsystems;
    for (const auto& [id, name] : parts.subsystems)
        subsystems.append({unsigned(id), name});
    // Counting from the end finds Module whether or not Language was dropped: 5 - 2 = 3 with it, 4
    // - 2 = 2 without.
    FillOrDrop(menu, menu.Count() - 2, subsystems);
    if (parts.systemMenu)
        HarbixFuseMenu(&menu, parts.systemMenu, 2, 0, 0, 0);
    if (parts.tabMenu)
        HarbixFuseMenu(&menu, parts.tabMenu, menu.Count() - 2, 0, 0, 0);
    if (parts.viewMenu && menu.Count() > 1 && menu.Item(1).IsPopup())
        HarbixFuseMenu(menu.Item(1).sub.get(), parts.viewMenu, -1, 0, 0, 0);
    // Count() is read again after the tab menu went in, so the site's popups land behind the
    // tab's.
    if (parts.siteMenu)
        HarbixFuseMenu(&menu, parts.siteMenu, menu.Count() - 2, 0, 0, 0);
    if (!parts.contentHelp && menu.Count() > 0 && menu.Item(menu.Count() - 1).IsPopup()) {
        // The separator is expected just before the last item, About; its kind is checked first,
        // and the Content command itself is not removed here.
        CMenuModel& help = *menu.Item(menu.Count() - 1).sub;
        if (help.Count() >= 2 && help.Item(help.Count() - 2).kind == CMenuItem::Kind::Separator)
            help.Remove(help.Count() - 2);
    }
}
