/*
 * Gives settings pages their common frame: a save command, a worker slot, reports to the site's
 * report pane and context help on clicks. Commands are registered before the pane's content is
 * created, and the worker is ended in the destructor while the members it may use still exist.
 */
#include "attendance/ui/rules/AtSettingsPage.h"

#include "access/personnel/frame/WorkerSinks.h"
#include "core/Language.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"

#include <QMouseEvent>

using namespace record_frame;

CAtSettingsPage::CAtSettingsPage(unsigned helpTopic) : m_helpTopic(helpTopic)
{
    // While a worker runs the whole site is disabled, or just this page when it has no site.
    m_slot.setSiteDisable([this](int disable) {
        if (CDockSiteBase* site = HomeSite())
            site->DisableForOp(disable);
        else
            DisableForOp(disable);
        UpdateCommandUI();
    });
}

CAtSettingsPage::~CAtSettingsPage()
{
    m_slot.endNow();
}

void CAtSettingsPage::OnPaneCreated()
{
    AddUpdate(kCmdSave, [this](CCmdUI& ui) { ui.Enable(SaveEnabled() ? 1 : 0); });
    AddPageCommands();
    // A failed creation returns before the filters are installed, as there may be no tool bar or
    // list to watch.
    if (OnCreate() < 0)
        return;
    installEventFilter(this);
    ToolBar().installEventFilter(this);
    PropList().installEventFilter(this);
    UpdateCommandUI();
}

void CAtSettingsPage::ClearModify()
{
    m_modifiedMask = 0;
    UpdateCommandUI();
}

void CAtSettingsPage::OnContextHelp(uint32_t propId)
{
    SendContextHelp(this, RowHelpTopic(propId));
}

void CAtSettingsPage::Report(const QString& text, uint32_t colour) const
{
    CDockSiteBase* site = HomeSite();
    ReportText(site ? site->ReportPane() : nullptr, text, ColorRef{colour});
}

int CAtSettingsPage::StartWorker(std::function<void(StatusSink&)> body)
{
    CDockSiteBase* site = HomeSite();
    CDockReportPane* report = site ? site->ReportPane() : nullptr;
    // The closure shares ownership of the sink, so it outlives this call for as long as the
    // worker's body needs it.
    auto sink = std::make_shared<ReportSink>(
        this, [report](const QString& text, uint32_t colour) { ReportText(report, text, ColorRef{colour}); },
        [report] { SendReportLine(report, nullptr, kReportNormal); });
    const int r = m_slot.start([sink, body = std::move(body)] { body(*sink); });
    if (r < 0)
        Report(LangText(0, 0, 7), kRed);
    UpdateCommandUI();
    return r;
}

void CAtSettingsPage::AddOptions(CProperty* row, const std::vector<std::pair<QString, uint32_t>>& options)
{
    for (const auto& [text, value] : options)
        row->AddOption(text, value);
    row->AllowEdit(false);
    // Options stay in the order they were added.
    row->SetSortList(false);
}

void CAtSettingsPage::ShowOption(CProperty* row, uint32_t value)
{
    row->SetValue(PropVariant::Bstr(row->GetOptionByData(value)));
    // The text alone is not enough: pages read the choice back from the option's data.
    row->SetCurOptionItemData(value);
}

bool CAtSettingsPage::eventFilter(QObject* watched, QEvent* e)
{
    // The click only triggers the help; it still goes on to the base filter.
    if (e->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<const QMouseEvent*>(e)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            SendContextHelp(this, m_helpTopic);
    }
    return CDockPropPane::eventFilter(watched, e);
}
