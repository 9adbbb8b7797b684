/*
 * Holds the attendance workspace's navigation as constant tables keyed by site number. The entry
 * table is the base: kTable wraps it together with TabOf, and the lookups by site and by command
 * go through that wrapper. The menu, caption and tool-button tables refer to sites by the same
 * numbers, so a renumbered site has to change in each of them. AttendanceHasRight applies the
 * shared rights rule to the same entries.
 */
#include "attendance/ui/AtSiteIndex.h"

namespace AtSiteIndex {

namespace {

using K = SiteIndex::SiteKind;

// Each row gives site, tab, kind, page or class name, right and the expert-only flag. Help pages
// carry right -1, so no right guards them. The tab has to agree with TabOf, which works from the
// number alone: rows below 32 have tab 0, the others tab 1.
const std::vector<SiteIndex::SiteEntry> kEntries = {
    {0, 0, K::Help, "ATCommunication.htm", -1, false},
    {1, 0, K::Communication, "CSiteSerial", 4, false},
    {2, 0, K::Communication, "CSiteBF430", 5, false},
    {3, 0, K::Communication, "CSiteCtrlIP", 6, false},
    {4, 0, K::Help, "ATHardware.htm", -1, false},
    {5, 0, K::Access, "CAcSiteController", 7, false},
    {6, 0, K::Access, "CAcSiteEventUpload", 8, false},
    {7, 0, K::Help, "ATPerson.htm", -1, false},
    {8, 0, K::Access, "CAcSiteCard", 9, false},
    {9, 0, K::Access, "CAcSiteDepartment", 10, true},
    {10, 0, K::Access, "CAcSiteEmployee", 11, false},
    {11, 0, K::Help, "ATRegular.htm", -1, false},
    {12, 0, K::Access, "CAtSiteGRegular", 12, true},
    {13, 0, K::Access, "CAtSiteDayRegular", 13, false},
    {14, 0, K::Access, "CAtSiteTeamRegular", 14, false},
    {15, 0, K::Access, "CAtSiteCare", kRightCare, true},
    {16, 0, K::Access, "CAtSiteHoliday", 15, true},
    {17, 0, K::Help, "ATAttendance.htm", -1, false},
    {18, 0, K::Access, "CAtSiteLeave", 16, true},
    {19, 0, K::Access, "CAtSiteOvertime", 17, true},
    {20, 0, K::Access, "CAtSiteSourceSign", 18, false},
    {21, 0, K::Access, "CAtSiteCount", 19, false},
    {32, 1, K::Help, "ATQuery.htm", -1, false},
    {33, 1, K::Access, "CAcSiteQueryCtrl", 41, false},
    {34, 1, K::Access, "CAcSiteQueryEmployee", 42, false},
    {35, 1, K::Access, "CAcSiteQueryCard", 43, false},
    {36, 1, K::Access, "CAtSiteQueryDuty", 44, false},
    {37, 1, K::Access, "CAtSiteQueryWorkResult", 45, false},
    {39, 1, K::Access, "CAtSiteQueryLeave", 47, false},
    {40, 1, K::Access, "CAtSiteQueryOtNote", 46, false},
    {41, 1, K::Access, "CAtSiteQuerySourceCard", 48, true},
    {42, 1, K::Access, "CAcSiteQueryEvent", 49, false},
    {43, 1, K::Access, "CAcSiteQueryLog", 50, false},
};

// Stays below kEntries: objects in one source file are built in order of definition, and this one
// is built from the entries.
const SiteIndex::SiteTable kTable{kEntries, TabOf};

} // namespace

const std::vector<SiteIndex::SiteEntry>& Entries()
{
    return kEntries;
}

SiteIndex::SiteEntry Entry(int site)
{
    return kTable.Entry(site);
}

// Decides by number without looking at the entries, so 21 gives the configuration tab and 32 the
// query tab, and a number with no entry still gets a tab.
int TabOf(int site)
{
    return site < kFirstQuerySite ? kTabConfig : kTabQuery;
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
    // 47 stands before 46, the same order in which sites 39 and 40 use them.
    static const std::vector<int> table = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                           17, 18, 19, 20, 21, 40, 41, 42, 43, 44, 45, 47, 46, 48, 49, 50};
    return table;
}

std::vector<SiteIndex::MenuPopup> MenuPopups()
{
    // Since 0 means a separator here, site 0 cannot be offered as an item.
    return {
        {QStringLiteral("&Setup"), {1, 2, 3, 0, 5, 6, 0, 8, 9, 10, 15, 0, 12, 13, 14, 16, 0, 18, 19, 20, 21}},
        {QStringLiteral("&Query"), {33, 34, 35, 36, 37, 39, 40, 41, 42, 43}},
    };
}

QString MenuCaption(int site)
{
    static const std::pair<int, const char*> kCaptions[] = {
        {1, "Serial Port"}, {2, "TCP/IP Converter"}, {3, "Network Controller"}, {5, "Controller"},
        {6, "Upload note record"}, {8, "Card"}, {9, "Department"}, {10, "Employee"}, {15, "Employee Care"},
        {12, "GRegular"}, {13, "DRegular"}, {14, "TRegular"}, {16, "Holiday"}, {18, "Leave"}, {19, "Overtime"},
        {20, "Source"}, {21, "Count"}, {33, "Controller"}, {34, "Door"}, {35, "Employee"}, {36, "Result"},
        {37, "GStat"}, {39, "Leave"}, {40, "Overtime"}, {41, "Source"}, {42, "Source"}, {43, "Log"},
    };
    // A site without a caption, such as a help page, falls through to an empty string.
    for (const auto& [s, caption] : kCaptions)
        if (s == site)
            return QLatin1String(caption);
    return {};
}

const std::vector<SiteIndex::ToolButton>& ToolButtons()
{
    using SiteIndex::SiteCommand;
    static const std::vector<SiteIndex::ToolButton> buttons = {
        {1, 487, SiteCommand(6), false},  {2, 455, SiteCommand(8), false},  {2, 423, SiteCommand(10), false},
        {3, 775, SiteCommand(13), false}, {3, 935, SiteCommand(14), false}, {4, 871, SiteCommand(18), false},
        {4, 839, SiteCommand(21), false}, {5, 903, SiteCommand(36), false}, {5, 807, SiteCommand(37), false},
        {5, 583, SiteCommand(42), false}, {5, 647, SiteCommand(43), false}, {6, 359, SiteIndex::kCmdPreviousSite, false},
        {6, 391, SiteIndex::kCmdNextSite, false},
    };
    return buttons;
}

} // namespace AtSiteIndex

int AttendanceHasRight(int mode, unsigned command, const AccessRightContext& context)
{
    return SiteTableHasRight(mode, command, context, SiteIndex::SiteTable{AtSiteIndex::Entries(), AtSiteIndex::TabOf});
}
