/*
 * Runs a subsystem from activation to deactivation and supplies defaults that plug-ins may
 * override. OnActivate settles the operator's rights first, then reopens the stored site or falls
 * back to tab 0, and tells the frame last. The site object and the left pane are owned here;
 * OnDeactivate gives up both and resets the current tab and site to -1.
 */
#include "ui/frame/SubSystem.h"

#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/dock/DockSiteBase.h"

#include <QMenu>

namespace {
const QString kNoRights = QStringLiteral("00000000000000000000");
const QString kSubSystemContainer = QStringLiteral("System");
const QString kLastSystemKey = QStringLiteral("LastSystem");
} // namespace

CSubSystem::CSubSystem() = default;

CSubSystem::~CSubSystem()
{
    if (m_pSite) {
        m_pSite->DestroySite();
        delete m_pSite;
    }
    delete m_pLeftPane;
}

int CSubSystem::GetName(QString& name)
{
    // The cast comes before the shift because 0xD000 moved up 16 bits no longer fits a signed int;
    // unsigned, it becomes 0xD0000000.
    return UiGetString(0, static_cast<unsigned>(GetSystemID()) << 16, 0, name);
}

QMenu* CSubSystem::CreateSystemMenu()
{
    return nullptr;
}

QMenu* CSubSystem::CreateTabMenu()
{
    return nullptr;
}

QMenu* CSubSystem::CreateSiteMenu()
{
    return nullptr;
}

int CSubSystem::HasRight(int, unsigned)
{
    return 1;
}

void CSubSystem::ChangeSite(int site)
{
    m_history.Record(site, m_nCurSite);
}

void CSubSystem::TestDevParamModify()
{
}

void CSubSystem::Uninit()
{
}

int CSubSystem::SetTool(CSubSystemToolBar* bar)
{
    if (bar)
        bar->ClearAll();
    return 1;
}

void CSubSystem::OnActivate()
{
    // Stays in force when the user id is not above 0 or reading the rights fails.
    UiSetUserRights(kNoRights);
    const int userId = UiUserId();
    if (userId > 0) {
        QString rights;
        if (UiReadUserRights(userId, GetRightField(), rights) >= 0)
            UiSetUserRights(rights);
    }

    CUiProfile* profile = UiProfile();
    bool reopened = false;
    if (profile->FindContainer(kSubSystemContainer, 1)) {
        const int id = GetSystemID();
        profile->SetProperty(kLastSystemKey, static_cast<unsigned>(id));
        int site = -1;
        profile->GetProperty(QString::number(static_cast<unsigned>(id), 16).toUpper(), site);
        if (site >= 0 && HasRight(kRightMaskUser | kRightMaskMode, kSiteCommandBase + static_cast<unsigned>(site))) {
            ChangeSite(site);
            // The override may already have recorded the site, so the history is emptied and
            // refilled through the base. With -1 as the current site, Record cannot take the
            // number for a repeat, and it becomes the single entry.
            m_history.Clear();
            m_nCurSite = -1;
            CSubSystem::ChangeSite(site);
            m_nCurSite = site;
            reopened = true;
        }
    }
    if (!reopened) {
        m_history.Clear();
        ChangeTab(0, -1);
    }
    if (m_pFrame)
        m_pFrame->OnSubSystemChanged();
}

void CSubSystem::DestroyCurrentSite()
{
    if (m_pSite) {
        m_pSite->DestroySite();
        delete m_pSite;
        m_pSite = nullptr;
        if (m_pFrame)
            m_pFrame->SetCurrentSite(nullptr);
    }
}

void CSubSystem::OnDeactivate()
{
    DestroyCurrentSite();
    if (m_pLeftPane) {
        delete m_pLeftPane;
        m_pLeftPane = nullptr;
        if (m_pFrame)
            m_pFrame->SetLeftPane(nullptr);
    }
    m_nCurSite = -1;
    m_nCurTab = -1;
}

int CSubSystem::PrevSite()
{
    return m_history.Prev();
}

int CSubSystem::NextSite()
{
    return m_history.Next();
}

int CSubSystem::HasPrevSite()
{
    return m_history.HasPrev();
}

int CSubSystem::HasNextSite()
{
    return m_history.HasNext();
}
