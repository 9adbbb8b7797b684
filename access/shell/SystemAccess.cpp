#include "access/shell/SystemAccess.h"

#include "access/shell/AcLeftPanes.h"
#include "access/shell/AcSites.h"
#include "access/shell/AcStartupTasks.h"
#include "access/shell/AcVideo.h"
#include "access/shell/SiteIndex.h"
#include "communication/NetDeviceSites.h"
#include "communication/SiteSerial.h"
#include "controller/CommSettings.h"
#include "core/Language.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/MenuModel.h"
#include "ui/dialogs/DlgDatabaseManage.h"
#include "ui/frame/DockFrameWnd.h"
#include "ui/panes/DockWebPane.h"

#include <QApplication>
#include <QMenu>

namespace {

const QString kSystemContainer = QStringLiteral("System");

bool ExpertMode()
{
    return GetVersionControl()->m_bExpertMode != 0;
}

bool UserHasRight(int right)
{
    CUser user;
    user.m_strRight = UiUserRights();
    return user.HasRight(right) != 0;
}

CDockFrameWnd* DockFrame(CSubSystemFrame* frame)
{
    return dynamic_cast<CDockFrameWnd*>(frame);
}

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
    return {};
}

} // namespace

CSystemAccess::CSystemAccess() = default;

CSystemAccess::~CSystemAccess() = default;

QString CSystemAccess::GetVersionText()
{
    return QLatin1String(kVersionText);
}

QString CSystemAccess::GetRightField()
{
    return QStringLiteral("AcRight");
}

int CSystemAccess::GetRightTable(const int** table)
{
    const std::vector<int>& rights = SiteIndex::RightTable();
    if (table)
        *table = rights.data();
    return int(rights.size());
}

int CSystemAccess::HasRight(int mode, unsigned command)
{
    AccessRightContext context;
    context.expertMode = ExpertMode();
    context.userHasRight = UserHasRight;
    return AccessHasRight(mode, command, context);
}

bool CSystemAccess::MayOpen(int site)
{
    return HasRight(kRightMaskUser | kRightMaskMode, SiteIndex::SiteCommand(site)) != 0;
}

QMenu* CSystemAccess::CreateSystemMenu()
{
    CMenuModel menu;
    for (const SiteIndex::MenuPopup& popup : SiteIndex::MenuPopups()) {
        CMenuModel& items = menu.AddPopup(popup.caption);
        for (int site : popup.sites) {
            if (site == 0)
                items.AddSeparator();
            else
                items.AddCommand(SiteIndex::SiteCommand(site), SiteMenuText(site));
        }
    }
    HarbixChangeMenu(&menu, (unsigned(GetSystemID()) << 16) + kMenuResource, 0, 0);
    if (!ExpertMode())
        menu.Remove(1);
    // Each pop-up is carried by its own menu action, so that it lives on in the menu bar the
    // frame moves it into after this menu is gone.
    auto* result = new QMenu;
    for (const CMenuItem& popup : menu.Items()) {
        QMenu* sub = result->addMenu(popup.text);
        for (const CMenuItem& item : popup.sub->Items()) {
            if (item.kind == CMenuItem::Kind::Separator)
                sub->addSeparator();
            else
                sub->addAction(item.text)->setData(item.id);
        }
    }
    return result;
}

QMenu* CSystemAccess::CreateSiteMenu()
{
    return m_pSite ? m_pSite->CreateMenu() : nullptr;
}

int CSystemAccess::GetTabCount()
{
    return ExpertMode() ? 3 : 2;
}

void CSystemAccess::GetTabList(int* tabs)
{
    if (ExpertMode()) {
        tabs[0] = SiteIndex::kTabConfig;
        tabs[1] = SiteIndex::kTabMonitor;
        tabs[2] = SiteIndex::kTabQuery;
    } else {
        tabs[0] = SiteIndex::kTabConfig;
        tabs[1] = SiteIndex::kTabQuery;
    }
}

void CSystemAccess::BuildLeftPane(int tab)
{
    if (m_pLeftPane) {
        if (m_pFrame)
            m_pFrame->SetLeftPane(nullptr);
        delete m_pLeftPane;
        m_pLeftPane = nullptr;
    }
    CAcLeftPane* pane = nullptr;
    if (tab == SiteIndex::kTabConfig)
        pane = new CAcLeftPaneCtrl(this);
    else if (tab == SiteIndex::kTabQuery)
        pane = new CAcLeftPaneQuery(this);
    if (pane && !pane->Create(DockFrame(m_pFrame))) {
        delete pane;
        pane = nullptr;
    }
    m_pLeftPane = pane;
    m_nCurTab = tab;
}

void CSystemAccess::ChangeTab(int tab, int site)
{
    if (tab == m_nCurTab) {
        site = m_nCurSite;
    } else {
        if (site < 0) {
            if (tab == SiteIndex::kTabConfig)
                site = SiteIndex::kCommunicationHelp;
            else if (tab == SiteIndex::kTabMonitor)
                site = UserHasRight(SiteIndex::kRightMapEdit) ? SiteIndex::kMapEdit : SiteIndex::kMonitor;
            else if (tab == SiteIndex::kTabQuery)
                site = SiteIndex::kQueryHelp;
            else
                site = m_nCurSite;
            CSubSystem::ChangeSite(site);
        }
        BuildLeftPane(tab);
    }
    if (m_pFrame)
        m_pFrame->SetLeftPane(m_pLeftPane);
    // A default site the user may not open leaves the new tab empty.
    if (site != m_nCurSite)
        BuildSite(MayOpen(site) ? site : -1);
    if (m_pFrame)
        m_pFrame->OnTabChanged();
}

void CSystemAccess::ChangeSite(int site)
{
    if (site == m_nCurSite)
        return;
    if (!MayOpen(site))
        return;
    const int tab = SiteIndex::TabOf(site);
    if (tab != m_nCurTab) {
        ChangeTab(tab, site);
        return;
    }
    BuildSite(site);
}

void CSystemAccess::BuildSite(int site)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_pSite) {
        m_pSite->DestroySite();
        delete m_pSite;
        m_pSite = nullptr;
        if (m_pFrame)
            m_pFrame->SetCurrentSite(nullptr);
    }
    m_nCurSite = -1;

    const SiteIndex::SiteEntry entry = SiteIndex::Entry(site);
    CDockSiteBase* built = nullptr;
    switch (entry.kind) {
    case SiteIndex::SiteKind::Help: {
        QString folder;
        g_language.GetResourceDirectory(folder);
        built = new CSiteAbout(QString(), folder + QLatin1String(entry.name));
        break;
    }
    case SiteIndex::SiteKind::Communication:
        if (site == SiteIndex::kSerialPort)
            built = new CSiteSerial;
        else if (site == SiteIndex::kConverter)
            built = new CSiteBF430;
        else
            built = new CSiteCtrlIP(GetCommPassword());
        break;
    case SiteIndex::SiteKind::Access:
        built = CreateAcSite(site).release();
        break;
    case SiteIndex::SiteKind::None:
        break;
    }
    if (built) {
        CDockFrameWnd* frame = DockFrame(m_pFrame);
        built->Create(frame ? frame->Client() : nullptr, SiteWindowId(GetSystemID(), entry.tab, site));
        m_pSite = built;
    }
    if (site >= 0) {
        m_nCurSite = site;
        CUiProfile* profile = UiProfile();
        if (profile && profile->FindContainer(kSystemContainer, 1) > 0)
            profile->SetProperty(QString::number(GetSystemID(), 16).toUpper(), site);
    }
    QApplication::restoreOverrideCursor();
    if (m_pFrame) {
        m_pFrame->SetCurrentSite(m_pSite);
        m_pFrame->OnSiteChanged();
    }
    if (auto* tree = dynamic_cast<CAcLeftPane*>(m_pLeftPane); tree && site >= 0)
        tree->SelectSite(site);
}

int CSystemAccess::ManageDatabase()
{
    return RunDatabaseManage(nullptr);
}

void CSystemAccess::TestDevParamModify()
{
    GetVideoManage()->Shutdown();
}

int CSystemAccess::SetTool(CSubSystemToolBar* bar)
{
    CSubSystem::SetTool(bar);
    if (!bar)
        return 1;
    bar->SetResourceID(0xD0000000u);
    const bool expert = ExpertMode();
    int group = 0;
    for (const SiteIndex::ToolButton& b : SiteIndex::ToolButtons()) {
        if (b.expertOnly && !expert)
            continue;
        if (group && b.group != group)
            bar->AddSeparator();
        group = b.group;
        bar->AddButton(b.skinX, SiteIndex::kToolSkinRow, b.command, 0);
    }
    bar->Relayout();
    return 1;
}

CSystemAccess& AccessSubSystem()
{
    static CSystemAccess subsystem;
    return subsystem;
}
