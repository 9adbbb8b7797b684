/*
 * Assembles a communication site from four docked panes: page, list, help and report. Creation
 * links the page and list panes to each other, then restores the saved layout or falls back to the
 * default docking. Later calls pass the disabled state on to both, and decide whether the user may
 * switch away while a worker is running.
 */
#include "communication/CommSite.h"

#include "core/Language.h"
#include "core/WaitStopThread.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/ReportLog.h"
#include "ui/UiServices.h"


namespace {

constexpr unsigned kCommBusyBoxStyle = MB_ICONWARNING;                              // 48

// Layout of the default docking: each pane's share of the area it splits.
constexpr double kPageRatio = 0.25;
constexpr double kHelpRatio = 0.3;
constexpr double kListRatio = 0.35;
constexpr double kReportRatio = 0.25;

}  // namespace

// ---- site ----

CCommSite::CCommSite() = default;

CCommSite::~CCommSite() = default;

// Returns 1 on success and 0 as soon as the page or the list pane fails.
int CCommSite::OnCreate()
{
    m_help.Create(this, LangText(1, 5, 0), kHelpPaneId, 1);
    m_report.Create(this, LangText(1, 3, 0), kReportPaneId, 1);
    Page().Create(this, PageTitle(), kPageId, 1);
    if (Page().OnCreate() < 0)
        return 0;
    ListPane().SetPage(&Page());
    Page().SetListPane(&ListPane());
    if (ListPane().Build(this, ListTitle()) < 0)
        return 0;
    SetReportPane(&m_report);
    SetHelpWebPane(&m_help);
    m_help.EnableToolBar(1);
    if (!LoadLayout())
        DockAllPane();
    OnPanesPlaced();
    QString folder;
    g_language.GetLanguageDirectory(g_language.GetCurrentLanguage(), folder);
    m_help.Navigate(folder + HelpPage(), 4);
    return 1;
}

void CCommSite::DockAllPane()
{
    CDockPane& page = Page();
    // The page goes first because the other panes split its area or the parent of that area.
    page.DockToSite(this, nullptr, kPageRatio, 1, 0, 0);
    m_help.DockToSite(this, page.Area(), kHelpRatio, 1, 0, 0);
    ListPane().DockToSite(this, page.Area(), kListRatio, 1, 1, 0);
    m_report.DockToSite(this, page.Area()->parent, kReportRatio, 0, 0, 1);
}

void CCommSite::ResetLayout()
{
    // Panes are detached first, so the default docking does not build on the old layout.
    DetachAllPane();
    DockAllPane();
}

void CCommSite::DisableForOp(int disable)
{
    Page().DisableForOp(disable);
    ListPane().DisableForOp(disable);
}

// Returns 1 to allow the switch and 0 to refuse it.
int CCommSite::OnSwitching()
{
    CPaneWorker& worker = ListPane().Worker();
    // A worker that has not been told to stop blocks the switch; one whose stop value is already 1
    // is waited for below.
    if (worker.Exists() && worker.StopValue() != 1) {
        ExMessageBox(LangText(1, 2, 52), kCommBusyBoxStyle);
        return 0;
    }
    if (worker.Exists())
        WaitStopThreadNoDeadLock(worker.ThreadVariable());
    // Ends an open edit before the page is asked, so the page decides with the edit finished.
    Page().PropList().EndEditItem(true);
    // The page answers 0 for no objection, hence the inversion.
    return Page().OnListNotify(kNotifySelChanging) == 0 ? 1 : 0;
}

// ---- list pane ----

CCommListPane::CCommListPane() = default;

CCommListPane::~CCommListPane() = default;

int CCommListPane::Build(CCommSite* site, const QString& title)
{
    m_site = site;
    if (!Create(site, title, CCommSite::kListPaneId, 1))
        return -1;
    return BuildShell();
}

void CCommListPane::SetPage(CCommPage* page)
{
    // The pointer is kept here under its own type and also handed to the shell; set both together.
    m_page = page;
    SetPageShell(page);
}

// ---- page ----

CCommPage::CCommPage() = default;

CCommPage::~CCommPage() = default;

void CCommPage::SetListPane(CCommListPane* pane)
{
    m_listPane = pane;
    SetListShell(pane);
}

#include "moc_CommSite.cpp"
