#pragma once

// The main menu as data: the program's fixed menu and how the frame completes it for the present
// languages, subsystems, tab and site. Commands carry the ids the frame handles.

#include "ui/bars/MenuModel.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace MainCommand {
constexpr unsigned PreviousView = 0x8017;
constexpr unsigned NextView = 0x8018;
constexpr unsigned UserManage = 0x8019;
constexpr unsigned Relogin = 0x801A;
constexpr unsigned ChangePassword = 0x801B;
constexpr unsigned Options = 0x801C;
constexpr unsigned DatabaseManage = 0x801D;
constexpr unsigned ExpertMode = 0x801E;
constexpr unsigned ResetLayout = 0x801F;
constexpr unsigned QuickStart = 0x800D;
constexpr unsigned Faq = 0x800E;
constexpr unsigned Content = 0x800F;
constexpr unsigned PrintSetup = 0xE106;
constexpr unsigned Print = 0xE107;
constexpr unsigned PrintPreview = 0xE109;
constexpr unsigned About = 0xE140;
constexpr unsigned Exit = 0xE141;
constexpr unsigned ToolBar = 0xE800;
constexpr unsigned StatusBar = 0xE801;
} // namespace MainCommand

// Command blocks of the frame.
inline constexpr unsigned kSubSystemCommandFirst = 0xD000;
inline constexpr unsigned kSubSystemCommandLast = 0xDBFF;
inline constexpr unsigned kLanguageCommandBase = 0xDC00;
inline constexpr unsigned kCommandBlockLast = 0xFF;  // n of the last command of a block

// The language section of the main menu's texts.
inline constexpr unsigned kMainMenuSection = 128;

// The fixed menu: Platform, View, Language, Module, Help, in English.
CMenuModel MainMenuResource();

struct MainMenuParts {
    QStringList languages;                  // names; the popup is dropped for one or none
    QList<QPair<int, QString>> subsystems;  // id and name; the popup is dropped for one or none
    CMenuModel* systemMenu = nullptr;       // popups fused in after Platform and View
    CMenuModel* tabMenu = nullptr;          // fused in before the last two popups
    CMenuModel* viewMenu = nullptr;         // items added at the end of View
    CMenuModel* siteMenu = nullptr;         // fused in before the last two popups
    bool contentHelp = true;                // false: the separator above About goes with Content
};

// Completes menu (the fixed menu, already re-texted) with the parts, in the frame's order.
void CompleteMainMenu(CMenuModel& menu, const MainMenuParts& parts);
