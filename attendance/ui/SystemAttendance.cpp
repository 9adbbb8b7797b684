/*
 * Connects the attendance tables and sites to the frame's subsystem interface. Most overrides pass
 * straight on to AtSiteIndex for rights, menus and buttons, or to CreateAtSite for the sites
 * themselves. The frame gets the one shared object through AttendanceGetSubSystem, which first
 * checks that the global rule can be read.
 */
#include "attendance/ui/SystemAttendance.h"

#include "attendance/engine/AtErrors.h"
#include "attendance/engine/GlobalRegular.h"
#include "attendance/ui/AtLeftPanes.h"
#include "attendance/ui/AtSiteIndex.h"
#include "attendance/ui/AtSites.h"
#include "communication/CommSite.h"
#include "core/ErrorMessage.h"
#include "ui/ExMessageBox.h"
#include "ui/dialogs/DlgDatabaseManage.h"

namespace {

// Accepts any pop-up while the menu is built; hiding items is left to the moment a pop-up is
// shown.
bool KeepEveryPopup(int)
{
    return true;
}

} // namespace

CSystemAttendance::CSystemAttendance() = default;

CSystemAttendance::~CSystemAttendance() = default;

QString CSystemAttendance::GetRightField()
{
    return QStringLiteral("AtRight");
}

const std::vector<int>& CSystemAttendance::Rights() const
{
    return AtSiteIndex::RightTable();
}

SiteIndex::SiteEntry CSystemAttendance::EntryOf(int site) const
{
    return AtSiteIndex::Entry(site);
}

int CSystemAttendance::RightsRule(int mode, unsigned command, const AccessRightContext& context) const
{
    return AttendanceHasRight(mode, command, context);
}

QMenu* CSystemAttendance::CreateSystemMenu()
{
    // The frame removes the items HasRight(2, ...) refuses when a pop-up is shown.
    return BuildSiteCommandMenu(AtSiteIndex::MenuPopups(), AtSiteIndex::MenuCaption, kMenuResource, KeepEveryPopup);
}

int CSystemAttendance::GetTabCount()
{
    return 2;
}

void CSystemAttendance::GetTabList(int* tabs, int size)
{
    // Writes at most two numbers and never more than size; with a size of 5, the last three stay
    // untouched.
    for (int i = 0; i < size && i < 2; ++i)
        tabs[i] = i;
}

int CSystemAttendance::DefaultSiteOf(int tab)
{
    if (tab == AtSiteIndex::kTabConfig)
        return AtSiteIndex::kCommunicationHelp;
    if (tab == AtSiteIndex::kTabQuery)
        return AtSiteIndex::kQueryHelp;
    // An unknown tab keeps the site that is current.
    return m_nCurSite;
}

CAcLeftPane* CSystemAttendance::MakeLeftPane(int tab)
{
    if (tab == AtSiteIndex::kTabConfig)
        return new CAtLeftPaneManage(this);
    if (tab == AtSiteIndex::kTabQuery)
        return new CAtLeftPaneQuery(this);
    return nullptr;
}

CDockSiteBase* CSystemAttendance::MakeSite(const SiteIndex::SiteEntry& entry)
{
    // Ownership passes to the caller as a raw pointer, which is null for a name CreateAtSite does
    // not know.
    return CreateAtSite(QLatin1String(entry.name)).release();
}

int CSystemAttendance::ManageDatabase()
{
    return RunAtDatabaseManage(nullptr);
}

int CSystemAttendance::SetTool(CSubSystemToolBar* bar)
{
    FillToolBar(bar, kToolTipSection, AtSiteIndex::ToolButtons(), ExpertModeOn());
    return 1;
}

CSystemAttendance& AttendanceSubSystem()
{
    // Created on the first successful request and shared by later ones.
    static CSystemAttendance subsystem;
    return subsystem;
}

CSubSystem* AttendanceGetSubSystem()
{
    // Read only to see whether it loads; the values are dropped. On failure the user gets a
    // message and the caller nullptr, and the next request checks again.
    CGlobalRegular rule;
    if (GetGlobalRegular(rule) < 0) {
        ExMessageBox(HarbixGetErrorMessage(AtError::RuleMissing, 0), 0);
        return nullptr;
    }
    return &AttendanceSubSystem();
}

QIcon GetAtImage(int index)
{
    return CommTreeImage(index);
}
