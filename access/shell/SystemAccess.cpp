/*
 * Fills in what the shared site-table base leaves open for the access plug-in: captions, rights
 * rule, tabs, default sites, trees and site objects. The base asks for these through the
 * overrides, and most of them just pass on entries of the SiteIndex tables. Tabs, menu and tool
 * bar read expert mode anew on each call, so a change of mode shows only when they are asked for
 * again.
 */
#include "access/shell/SystemAccess.h"

#include "access/shell/AcLeftPanes.h"
#include "access/shell/AcSites.h"
#include "access/shell/AcVideo.h"
#include "ui/dialogs/DlgDatabaseManage.h"

#include <QMenu>

namespace {

// The site number is the index, less the first number of its range: site 45 gives kQueryTexts[4],
// "Event Record". The empty strings keep later captions on their numbers, so a new caption must
// not shift the others.
QString SiteMenuText(int site)
{
    // Built-in captions; the language tables replace them.
    static const char* const kTexts[] = {
        "", "Serial Port", "TCP/IP Converter", "Network Controller", "", "Week Schedule", "Holiday Schedule", "",
        "Controller", "Alarm", "Gate", "", "Access Group", "Card", "Department", "Employee", "", "Download Setup",
        "Upload Event Record", "Upload Alarm Record", "APGroup", "Lift",
    };
    static const char* const kMonitorTexts[] = {"Edit Map", "Realtime Monitor", "CCTV Monitor", "List Monitor"};
    static const char* const kQueryTexts[] = {"Controller",      "Door",           "Employee",       "Card",
                                              "Event Record",    "Alarm Record",   "RT Event Record", "RT Alarm Record",
                                              "Log",             "PersonDoor",     "DoorPerson"};
    if (site >= 0 && site <= 21)
        return QLatin1String(kTexts[site]);
    if (site >= 30 && site <= 33)
        return QLatin1String(kMonitorTexts[site - 30]);
    if (site >= 41 && site <= 51)
        return QLatin1String(kQueryTexts[site - 41]);
    // Numbers between the ranges, such as 26 or 40, get a null string.
    return {};
}

// The monitoring pop-up (the second) exists only in expert mode.
bool KeepAccessPopup(int index)
{
    return index != 1 || ExpertModeOn();
}

} // namespace

CSystemAccess::CSystemAccess() = default;

CSystemAccess::~CSystemAccess() = default;

QString CSystemAccess::GetRightField()
{
    return QStringLiteral("AcRight");
}

const std::vector<int>& CSystemAccess::Rights() const
{
    return SiteIndex::RightTable();
}

SiteIndex::SiteEntry CSystemAccess::EntryOf(int site) const
{
    return SiteIndex::Entry(site);
}

int CSystemAccess::RightsRule(int mode, unsigned command, const AccessRightContext& context) const
{
    return AccessHasRight(mode, command, context);
}

QMenu* CSystemAccess::CreateSystemMenu()
{
    return BuildSiteCommandMenu(SiteIndex::MenuPopups(), SiteMenuText, kMenuResource, KeepAccessPopup);
}

int CSystemAccess::GetTabCount()
{
    return ExpertModeOn() ? 3 : 2;
}

// Must agree with GetTabCount, by which a caller sizes the array. At most size entries are
// written, and those past the list stay untouched.
void CSystemAccess::GetTabList(int* tabs, int size)
{
    const std::vector<int> list = ExpertModeOn()
        ? std::vector<int>{SiteIndex::kTabConfig, SiteIndex::kTabMonitor, SiteIndex::kTabQuery}
        : std::vector<int>{SiteIndex::kTabConfig, SiteIndex::kTabQuery};
    for (int i = 0; i < size && i < int(list.size()); ++i)
        tabs[i] = list[size_t(i)];
}

int CSystemAccess::DefaultSiteOf(int tab)
{
    if (tab == SiteIndex::kTabConfig)
        return SiteIndex::kCommunicationHelp;
    // Without the map right the tab falls back to the monitor site, which has a right of its own:
    // a user lacking both gets the tab with no site.
    if (tab == SiteIndex::kTabMonitor)
        return LoggedUserHasRight(SiteIndex::kRightMapEdit) ? SiteIndex::kMapEdit : SiteIndex::kMonitor;
    if (tab == SiteIndex::kTabQuery)
        return SiteIndex::kQueryHelp;
    return m_nCurSite;
}

CAcLeftPane* CSystemAccess::MakeLeftPane(int tab)
{
    if (tab == SiteIndex::kTabConfig)
        return new CAcLeftPaneCtrl(this);
    if (tab == SiteIndex::kTabQuery)
        return new CAcLeftPaneQuery(this);
    return nullptr;
}

CDockSiteBase* CSystemAccess::MakeSite(const SiteIndex::SiteEntry& entry)
{
    // release() gives up ownership, so the caller must take over the raw pointer.
    return CreateAcSite(entry.site).release();
}

int CSystemAccess::ManageDatabase()
{
    return RunDatabaseManage(nullptr);
}

void CSystemAccess::TestDevParamModify()
{
    GetVideoManage()->Uninit();
}

int CSystemAccess::SetTool(CSubSystemToolBar* bar)
{
    FillToolBar(bar, 0xD0000000u, SiteIndex::ToolButtons(), ExpertModeOn());
    return 1;
}

// Built on the first call and kept until the program ends; callers share it and must not delete
// it.
CSystemAccess& AccessSubSystem()
{
    static CSystemAccess subsystem;
    return subsystem;
}
