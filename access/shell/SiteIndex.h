#pragma once

// The access workspace's site numbers: which tab each belongs to, what it builds, which right
// guards it, whether it exists only in expert mode, and the right, menu and tool-bar tables that
// follow from them. Plain data and functions; no widgets.

#include <QString>
#include <functional>
#include <vector>

namespace SiteIndex {

// Tabs of the access subsystem.
inline constexpr int kTabConfig = 0;
inline constexpr int kTabMonitor = 1;
inline constexpr int kTabQuery = 2;

// Sites named in code.
inline constexpr int kCommunicationHelp = 0;
inline constexpr int kSerialPort = 1;
inline constexpr int kConverter = 2;
inline constexpr int kNetworkController = 3;
inline constexpr int kController = 8;
inline constexpr int kMapEdit = 30;
inline constexpr int kMonitor = 31;
inline constexpr int kQueryHelp = 40;

// The commands the rights table names besides the sites.
inline constexpr unsigned kCmdUserManage = 32793;
inline constexpr unsigned kCmdOptions = 32796;
inline constexpr unsigned kCmdDatabaseManage = 32797;
inline constexpr unsigned kCmdPrint = 57607;
inline constexpr unsigned kCmdMonitorTool = 0xDD01;
inline constexpr unsigned kCmdPreviousSite = 32791;
inline constexpr unsigned kCmdNextSite = 32792;
inline constexpr int kRightMapEdit = 18;
inline constexpr int kRightMonitor = 19;
// The right that guards the e-mail site, which holds the mail account (the attendance workspace's
// employee-care site edits the same row under a right of its own).
inline constexpr int kRightEmail = 27;

enum class SiteKind {
    None,           // builds nothing: the workspace stays empty
    Help,           // a help page shown as a whole site
    Communication,  // one of the device set-up sites of the communication library
    Access,         // a site class of this plug-in
};

struct SiteEntry {
    int site = -1;
    int tab = 0;
    SiteKind kind = SiteKind::None;
    const char* name = "";  // the class, or the help page's file name
    int right = -1;         // -1: no right guards it
    bool expertOnly = false;
};

// A command outside the site block that a right guards.
struct CommandRight {
    unsigned command;
    int right;
};
// The shell's commands that a right guards: user management 0, options 1, database management 2,
// print 40.
const std::vector<CommandRight>& ShellCommandRights();

// Lookups over a plug-in's table of sites: a number outside it builds nothing and takes the tab
// tabOf gives it.
struct SiteTable {
    const std::vector<SiteEntry>& entries;
    int (*tabOf)(int site);

    SiteEntry Entry(int site) const;
    // The right a command asks (-1 none): the site's, or the shell command's.
    int RightOfCommand(unsigned command) const;
    bool IsExpertOnly(unsigned command) const;
};

// The entry of a site number; kind None for numbers that build nothing.
SiteEntry Entry(int site);
// Every site number that builds something, in number order.
const std::vector<SiteEntry>& Entries();
// The tab of a site number: below 30 configuration, 30 to 39 monitoring, 40 and above query.
int TabOf(int site);

// The site command of a site (0xDE00 + site).
unsigned SiteCommand(int site);
// The right a command asks (-1 none); the monitoring tool command asks right 19 or 18 and is
// resolved by the rights check itself.
int RightOfCommand(unsigned command);
// Whether a command exists only in expert mode.
bool IsExpertOnly(unsigned command);

// The 40 right numbers handed to user management: 0 to 27, then 40 to 51.
const std::vector<int>& RightTable();

// The site menu: three pop-ups of site numbers (0 stands for a separator).
struct MenuPopup {
    QString caption;
    std::vector<int> sites;  // 0: a separator
};
std::vector<MenuPopup> MenuPopups();

// The main tool bar: buttons at skin row 154, bars between groups.
inline constexpr int kToolSkinRow = 154;
struct ToolButton {
    int group;
    int skinX;
    unsigned command;
    bool expertOnly;
};
const std::vector<ToolButton>& ToolButtons();

} // namespace SiteIndex

// The user's rights and the mode, as the rights check sees them.
struct AccessRightContext {
    bool expertMode = false;
    std::function<bool(int right)> userHasRight;
};

// The rights rule of a site table: mode bit 1 refuses an expert-only command outside expert
// mode; mode 2 alone then allows; otherwise the user's right decides (no right: allowed). 1 or 0.
int SiteTableHasRight(int mode, unsigned command, const AccessRightContext& context, const SiteIndex::SiteTable& table);

// The subsystem's HasRight: mode bit 1 asks whether the command exists in the current mode,
// bit 0 whether the user may use it. 1 or 0.
int AccessHasRight(int mode, unsigned command, const AccessRightContext& context);
