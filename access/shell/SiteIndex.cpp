#include "access/shell/SiteIndex.h"

#include "ui/FrameworkMessages.h"

#include <algorithm>

namespace SiteIndex {

namespace {

constexpr int kFirstMonitorSite = 30;
constexpr int kFirstQuerySite = 40;

using K = SiteKind;

const std::vector<SiteEntry> kEntries = {
    {0, 0, K::Help, "ACCommunication.htm", -1, false},
    {1, 0, K::Communication, "CSiteSerial", 3, false},
    {2, 0, K::Communication, "CSiteBF430", 4, false},
    {3, 0, K::Communication, "CSiteCtrlIP", 5, false},
    {4, 0, K::Help, "ACSchedule.htm", -1, false},
    {5, 0, K::Access, "CAcSiteWeekSchedule", 6, false},
    {6, 0, K::Access, "CAcSiteHolidaySchedule", 7, true},
    {7, 0, K::Help, "ACHardware.htm", -1, false},
    {8, 0, K::Access, "CAcSiteController", 8, false},
    {9, 0, K::Access, "CAcSiteAlarm", 9, true},
    {10, 0, K::Access, "CAcSiteGate", 10, false},
    {11, 0, K::Help, "ACPerson.htm", -1, false},
    {12, 0, K::Access, "CAcSiteEmployees", 11, false},
    {13, 0, K::Access, "CAcSiteCard", 12, false},
    {14, 0, K::Access, "CAcSiteDepartment", 13, true},
    {15, 0, K::Access, "CAcSiteEmployee", 14, false},
    {16, 0, K::Help, "ACOthers.htm", -1, false},
    {17, 0, K::Access, "CAcSiteDownload", 15, false},
    {18, 0, K::Access, "CAcSiteEventUpload", 16, false},
    {19, 0, K::Access, "CAcSiteAlarmUpload", 17, true},
    {20, 0, K::Access, "CAcSiteAPGroup", 20, false},
    {21, 0, K::Access, "CAcSiteLift", -1, false},
    {22, 0, K::Access, "CAcSiteMirovDevice", -1, false},
    {23, 0, K::Access, "CAcSiteFace", -1, false},
    {24, 0, K::Access, "CAcSiteFingerprintReader", -1, false},
    {25, 0, K::Access, "CAcSiteFingerprint", -1, false},
    {26, 0, K::Access, "CAcSiteEmail", kRightEmail, false},
    {30, 1, K::Access, "CAcSiteMapEdit", kRightMapEdit, true},
    {31, 1, K::Access, "CAcSiteMoniter", kRightMonitor, true},
    {32, 1, K::Access, "CAcSiteCCTV", -1, false},
    {33, 1, K::Access, "CAcSiteListMonitor", -1, false},
    {40, 2, K::Help, "ACQuery.htm", -1, false},
    {41, 2, K::Access, "CAcSiteQueryCtrl", 41, false},
    {42, 2, K::Access, "CAcSiteQueryDoor", 42, false},
    {43, 2, K::Access, "CAcSiteQueryEmployee", 43, false},
    {44, 2, K::Access, "CAcSiteQueryCard", 44, false},
    {45, 2, K::Access, "CAcSiteQueryEvent", 45, false},
    {46, 2, K::Access, "CAcSiteQueryAlarm", 46, true},
    {47, 2, K::Access, "CAcSiteQueryRTEvent", 47, true},
    {48, 2, K::Access, "CAcSiteQueryRTAlarm", 48, true},
    {49, 2, K::Access, "CAcSiteQueryLog", 49, false},
    {50, 2, K::Access, "CAcSiteQueryEmpPassDoor", 50, false},
    {51, 2, K::Access, "CAcSiteQueryDooePassEmp", 51, false},
};

bool IsSiteCommand(unsigned command)
{
    return command >= kSiteCommandBase && command <= kSiteCommandBase + 0xFF;
}

const SiteTable kTable{kEntries, TabOf};

} // namespace

const std::vector<SiteEntry>& Entries()
{
    return kEntries;
}

const std::vector<CommandRight>& ShellCommandRights()
{
    static const std::vector<CommandRight> rights = {
        {kCmdUserManage, 0},
        {kCmdOptions, 1},
        {kCmdDatabaseManage, 2},
        {kCmdPrint, 40},
    };
    return rights;
}

SiteEntry SiteTable::Entry(int site) const
{
    const auto it = std::find_if(entries.begin(), entries.end(), [site](const SiteEntry& e) { return e.site == site; });
    if (it != entries.end())
        return *it;
    SiteEntry none;
    none.site = site;
    none.tab = tabOf(site);
    return none;
}

int SiteTable::RightOfCommand(unsigned command) const
{
    if (IsSiteCommand(command))
        return Entry(int(command - kSiteCommandBase)).right;
    for (const CommandRight& c : ShellCommandRights())
        if (c.command == command)
            return c.right;
    return -1;
}

bool SiteTable::IsExpertOnly(unsigned command) const
{
    return IsSiteCommand(command) && Entry(int(command - kSiteCommandBase)).expertOnly;
}

SiteEntry Entry(int site)
{
    return kTable.Entry(site);
}

int TabOf(int site)
{
    if (site < kFirstMonitorSite)
        return kTabConfig;
    return site < kFirstQuerySite ? kTabMonitor : kTabQuery;
}

unsigned SiteCommand(int site)
{
    return kSiteCommandBase + unsigned(site);
}

int RightOfCommand(unsigned command)
{
    return kTable.RightOfCommand(command);
}

bool IsExpertOnly(unsigned command)
{
    return kTable.IsExpertOnly(command);
}

const std::vector<int>& RightTable()
{
    static const std::vector<int> table = [] {
        std::vector<int> rights;
        for (int r = 0; r <= kRightEmail; ++r)
            rights.push_back(r);
        for (int r = 40; r <= 51; ++r)
            rights.push_back(r);
        return rights;
    }();
    return table;
}

std::vector<MenuPopup> MenuPopups()
{
    std::vector<int> query;
    for (int site = 41; site <= 51; ++site)
        query.push_back(site);
    return {
        {QStringLiteral("S&etup"), {1, 2, 3, 0, 5, 6, 0, 8, 9, 10, 20, 0, 12, 13, 14, 15, 21, 0, 17, 18, 19}},
        {QStringLiteral("&Moniter"), {30, 31, 32, 33}},
        {QStringLiteral("&Query"), query},
    };
}

const std::vector<ToolButton>& ToolButtons()
{
    static const std::vector<ToolButton> buttons = {
        {1, 679, SiteCommand(8), false},       {1, 743, SiteCommand(10), false},
        {1, 455, SiteCommand(13), false},      {1, 423, SiteCommand(15), false},
        {2, 711, SiteCommand(17), false},      {2, 487, SiteCommand(18), false},
        {2, 519, SiteCommand(19), true},       {3, 615, SiteCommand(30), true},
        {3, 551, SiteCommand(31), true},       {4, 583, SiteCommand(45), false},
        {4, 647, SiteCommand(49), false},      {5, 359, kCmdPreviousSite, false},
        {5, 391, kCmdNextSite, false},
    };
    return buttons;
}

} // namespace SiteIndex

int SiteTableHasRight(int mode, unsigned command, const AccessRightContext& context, const SiteIndex::SiteTable& table)
{
    if ((mode & 2) && !context.expertMode && table.IsExpertOnly(command))
        return 0;
    if (mode == 2)
        return 1;
    const int right = table.RightOfCommand(command);
    if (right < 0)
        return 1;
    return context.userHasRight && context.userHasRight(right) ? 1 : 0;
}

int AccessHasRight(int mode, unsigned command, const AccessRightContext& context)
{
    // The monitoring tool command asks either monitoring right.
    if (command == SiteIndex::kCmdMonitorTool && mode != 2) {
        const auto userHas = [&context](int right) { return context.userHasRight && context.userHasRight(right); };
        return userHas(SiteIndex::kRightMonitor) || userHas(SiteIndex::kRightMapEdit) ? 1 : 0;
    }
    return SiteTableHasRight(mode, command, context, SiteIndex::SiteTable{SiteIndex::Entries(), SiteIndex::TabOf});
}
