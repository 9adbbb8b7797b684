#include "access/shell/SiteTableSubSystem.h"

#include "access/shell/AcLeftPanes.h"
#include "communication/NetDeviceSites.h"
#include "communication/SiteSerial.h"
#include "controller/CommSettings.h"
#include "core/Language.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/bars/MenuModel.h"
#include "ui/frame/DockFrameWnd.h"
#include "ui/panes/DockWebPane.h"

#include <QApplication>
#include <QMenu>

namespace {

const QString kSystemContainer = QStringLiteral("System");

} // namespace

bool ExpertModeOn()
{
    return GetVersionControl()->m_bExpertMode != 0;
}

bool LoggedUserHasRight(int right)
{
    CUser user;
    user.m_strRight = UiUserRights();
    return user.HasRight(right) != 0;
}

CDockFrameWnd* CSiteTableSubSystem::DockFrame(CSubSystemFrame* frame)
{
    return dynamic_cast<CDockFrameWnd*>(frame);
}

QString CSiteTableSubSystem::GetVersionText()
{
    return QLatin1String(kVersionText);
}

int CSiteTableSubSystem::HasRight(int mode, unsigned command)
{
    AccessRightContext context;
    context.expertMode = ExpertModeOn();
    context.userHasRight = LoggedUserHasRight;
    return RightsRule(mode, command, context);
}

int CSiteTableSubSystem::GetRightTable(const int** table)
{
    const std::vector<int>& rights = Rights();
    if (table)
        *table = rights.data();
    return int(rights.size());
}

bool CSiteTableSubSystem::MayOpen(int site)
{
    return HasRight(kRightMaskUser | kRightMaskMode, SiteIndex::SiteCommand(site)) != 0;
}

QMenu* CSiteTableSubSystem::CreateSiteMenu()
{
    return m_pSite ? m_pSite->CreateMenu() : nullptr;
}

QMenu* CSiteTableSubSystem::BuildSiteCommandMenu(const std::vector<SiteIndex::MenuPopup>& popups,
                                                 QString (*caption)(int site), unsigned menuResource,
                                                 bool keepPopup(int index))
{
    CMenuModel menu;
    for (const SiteIndex::MenuPopup& popup : popups) {
        CMenuModel& items = menu.AddPopup(popup.caption);
        for (int site : popup.sites) {
            if (site == 0)
                items.AddSeparator();
            else
                items.AddCommand(SiteIndex::SiteCommand(site), caption(site));
        }
    }
    HarbixChangeMenu(&menu, (unsigned(GetSystemID()) << 16) + menuResource, 0, 0);
    for (int i = int(popups.size()) - 1; i >= 0; --i)
        if (!keepPopup(i))
            menu.Remove(i);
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

void CSiteTableSubSystem::FillToolBar(CSubSystemToolBar* bar, unsigned tipSection,
                                      const std::vector<SiteIndex::ToolButton>& buttons, bool expertMode)
{
    CSubSystem::SetTool(bar);
    if (!bar)
        return;
    bar->SetResourceID(tipSection);
    int group = 0;
    for (const SiteIndex::ToolButton& b : buttons) {
        if (b.expertOnly && !expertMode)
            continue;
        if (group && b.group != group)
            bar->AddSeparator();
        group = b.group;
        bar->AddButton(b.skinX, SiteIndex::kToolSkinRow, b.command, 0);
    }
    bar->Relayout();
}

void CSiteTableSubSystem::BuildLeftPane(int tab)
{
    if (m_pLeftPane) {
        if (m_pFrame)
            m_pFrame->SetLeftPane(nullptr);
        delete m_pLeftPane;
        m_pLeftPane = nullptr;
    }
    CAcLeftPane* pane = MakeLeftPane(tab);
    if (pane && !pane->Create(DockFrame(m_pFrame))) {
        delete pane;
        pane = nullptr;
    }
    m_pLeftPane = pane;
    m_nCurTab = tab;
}

void CSiteTableSubSystem::ChangeTab(int tab, int site)
{
    if (tab == m_nCurTab) {
        site = m_nCurSite;
    } else {
        if (site < 0) {
            site = DefaultSiteOf(tab);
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

void CSiteTableSubSystem::ChangeSite(int site)
{
    if (site == m_nCurSite)
        return;
    if (!MayOpen(site))
        return;
    const int tab = EntryOf(site).tab;
    if (tab != m_nCurTab) {
        ChangeTab(tab, site);
        return;
    }
    BuildSite(site);
}

void CSiteTableSubSystem::BuildSite(int site)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DestroyCurrentSite();
    m_nCurSite = -1;

    const SiteIndex::SiteEntry entry = EntryOf(site);
    CDockSiteBase* built = nullptr;
    switch (entry.kind) {
    case SiteIndex::SiteKind::Help: {
        QString folder;
        g_language.GetResourceDirectory(folder);
        built = new CSiteAbout(QString(), folder + QLatin1String(entry.name));
        break;
    }
    case SiteIndex::SiteKind::Communication:
        if (QLatin1String(entry.name) == QLatin1String("CSiteSerial"))
            built = new CSiteSerial;
        else if (QLatin1String(entry.name) == QLatin1String("CSiteBF430"))
            built = new CSiteBF430;
        else
            built = new CSiteCtrlIP(GetCommPassword());
        break;
    case SiteIndex::SiteKind::Access:
        built = MakeSite(entry);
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
