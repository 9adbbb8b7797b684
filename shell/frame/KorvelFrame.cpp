/*
 * Runs the main window: it holds the bars, builds the menu and carries out the menu and bar
 * commands. The constructor registers a handler, and often an update handler, for the command ids;
 * Create then makes the bars those handlers use. Commands that leave the current site first ask
 * for its consent, then make the change inside Switch, and the active subsystem reports back
 * through OnSubSystemChanged, OnTabChanged and OnSiteChanged, which bring tabs, left pane, title
 * and menu into line. Dialogs and process steps go through the application's services. Closing,
 * also for a restart, ends in closeEvent.
 */
#include "shell/frame/KorvelFrame.h"
#include "ui/frame/LeftPane.h"

#include "shell/app/KorvelApp.h"
#include "shell/frame/MainMenu.h"
#include "shell/printing/ListPrintView.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/panes/DockWebPane.h"
#include "ui/bars/ExToolBar.h"
#include "ui/bars/LockKeyPanes.h"
#include "ui/FrameworkMessages.h"
#include "ui/frame/SubSystem.h"
#include "ui/bars/TabTool.h"
#include "ui/dock/FocusKeeper.h"
#include "ui/dock/TabStops.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The words of the lock-key panes (the indicator ids).
constexpr unsigned kCapsIndicatorText = 0xE701;
constexpr unsigned kNumIndicatorText = 0xE702;

// The operator hid the tool bar (kept for the process, not per window).
bool g_toolBarHidden = false;

// Options changes that the employee sites show at once: the extra-field names, the
// anti-passback service's interface or port, the card-number format.
constexpr quint32 kOptionsEmployeeViewBits = 0x000FFFF0u;
// The operator-log query of the access subsystem, which shows user names.
constexpr int kOperatorLogSite = 49;

// Site numbers count within one subsystem, so both ids are needed: site 15 is an employee view
// under access, but not under attendance.
bool ShowsEmployees(int systemId, int site)
{
    if (systemId == CSubSystem::kAccessSystemId)
        return site == 15 || site == 43;
    if (systemId == CSubSystem::kAttendanceSystemId)
        return site == 10 || site == 34;
    return false;
}

// A menu fragment of the active subsystem or site as data; the QMenu goes when this does.
struct MenuFragment {
    std::unique_ptr<QMenu> menu;
    CMenuModel model;
    // The model is read from the menu and refers to its actions, so the menu has to live as long
    // as the model is in use.
    explicit MenuFragment(QMenu* m) : menu(m) { model = MenuModelFromWidget(m); }
};

} // namespace

// Only registers handlers and the focus keeper. The bars do not exist yet, so Create must have
// succeeded before the handlers that use them run.
CKorvelFrame::CKorvelFrame(CKorvelApp& app) : m_app(app)
{
    AddSubSystemCommands();
    AddLanguageCommands();
    AddTabAndSiteCommands();
    AddOperatorCommands();
    AddViewCommands();
    AddHelpCommands();
    // A dialog or box of a command, a pane or the frame gives the keys back where they were.
    new ModalFocusKeeper(this);
}

CKorvelFrame::~CKorvelFrame() = default;

// False when the tool bar or the tab tool cannot be created; the status bar, the lock-key panes
// and the title are then not set up.
bool CKorvelFrame::Create()
{
    setFont(UiFont());
    m_toolBar = new CExToolBar;
    m_tabTool = new CTabTool;
    m_statusBar = new CExStatusBar;
    if (!m_toolBar->Create(Client(), kToolBarId) || !m_tabTool->Create(Client(), kTabToolId))
        return false;
    m_statusBar->setFont(UiFont());
    setStatusBar(m_statusBar);
    // The panes must exist before the lock-key object below is given two of them by position.
    m_statusBar->SetIndicatorCount(kPaneCount);
    m_lockKeys = std::make_unique<CLockKeyPanes>(*m_statusBar, kCapsPane,
                                                 LangText(0, 0, kCapsIndicatorText, QStringLiteral("CAP")), kNumPane,
                                                 LangText(0, 0, kNumIndicatorText, QStringLiteral("NUM")));
    UpdateFrameTitle();
    return true;
}

CSubSystem* CKorvelFrame::Active() const
{
    return m_app.ActiveSubSystem();
}

// True when no site is open, otherwise the site's own answer, which may be no. Commands ask this
// before they change anything, so a refusal leaves the frame as it was.
bool CKorvelFrame::SiteConsents() const
{
    return !CurrentSite() || CurrentSite()->OnSwitching();
}

// --- what the active subsystem reports ----------------------------------------------------------

void CKorvelFrame::OnSubSystemChanged()
{
    CSubSystem* active = Active();
    if (!active)
        return;
    // A negative count is taken as none; cast to size_t unchecked, it would ask for an enormous
    // vector.
    std::vector<int> tabs(size_t(std::max(active->GetTabCount(), 0)));
    if (!tabs.empty())
        active->GetTabList(tabs.data(), int(tabs.size()));
    // Activation reopens the last site, and with it its tab, before it reports here.
    m_tabTool->SetTool((unsigned(active->GetSystemID()) << 16) + 1, int(tabs.size()), tabs.data());
    // Has to follow SetTool, since it marks a button among the tabs just set.
    MarkCurrentTab();
    UpdateFrameTitle();
}

void CKorvelFrame::OnTabChanged()
{
    if (CSubSystem* active = Active()) {
        MarkCurrentTab();
        SetLeftPane(active->LeftPane());
    }
}

// A subsystem without a current tab reports a negative number, which is raised to 0 and so marks
// the first button.
void CKorvelFrame::MarkCurrentTab()
{
    if (CSubSystem* active = Active())
        m_tabTool->SetCurrent(unsigned(std::max(active->CurrentTab(), 0)));
}

void CKorvelFrame::OnSiteChanged()
{
    if (CSubSystem* active = Active())
        SetCurrentSite(active->Site());
    // Parts of the menu come from the site and the tab, so each change of site builds it anew,
    // also when no subsystem is active.
    BuildMenu();
}

// On true the frame owns the bar; on false, given for null, the caller still does.
bool CKorvelFrame::ReplaceMenu(QMenuBar* menu)
{
    if (!menu)
        return false;
    setMenuBar(menu);  // deletes the previous bar
    RouteMenu(menu);
    return true;
}

// Builds the whole bar from the menu resource as plain data, fills in languages, subsystems and
// the active subsystem's own menus, and turns the result into widgets at the very end. Without an
// active subsystem the four fragment parts stay unset.
void CKorvelFrame::BuildMenu()
{
    CMenuModel model = MainMenuResource();
    HarbixChangeMenu(&model, kMainMenuSection, 0, 0);

    MainMenuParts parts;
    for (int n = 0; n < g_language.GetLanguageCount(); ++n) {
        QString name;
        g_language.GetLanguageName(n, name);
        parts.languages << name;
    }
    for (CSubSystem* subsystem : m_app.SubSystems()) {
        QString name;
        subsystem->GetName(name);
        parts.subsystems.append({subsystem->GetSystemID(), name});
    }
    // Parts keeps bare pointers to the models in here, so this list must live until ApplyMenuModel
    // is done. Each fragment is allocated on its own, which keeps those pointers valid while the
    // vector grows.
    std::vector<std::unique_ptr<MenuFragment>> fragments;
    auto fragment = [&fragments](QMenu* menu) -> CMenuModel* {
        // A subsystem or site may have no such menu; null then leaves that part out.
        if (!menu)
            return nullptr;
        fragments.push_back(std::make_unique<MenuFragment>(menu));
        return &fragments.back()->model;
    };
    if (CSubSystem* active = Active()) {
        parts.systemMenu = fragment(active->CreateSystemMenu());
        parts.tabMenu = fragment(active->CreateTabMenu());
        if (CurrentSite())
            parts.viewMenu = fragment(CurrentSite()->CreateViewMenu());
        parts.siteMenu = fragment(active->CreateSiteMenu());
        // Content itself is removed by its update; the separator above About goes here.
        parts.contentHelp = !HelpFileText(1).isEmpty();
    }
    CompleteMainMenu(model, parts);

    auto* bar = new QMenuBar;
    ApplyMenuModel(bar, model);  // takes the fragments' actions and popups over
    if (!ReplaceMenu(bar))
        delete bar;
}

// The product title, then the active subsystem's name when it has one. With no title text and a
// subsystem named Access, the result is "Korvel Management Platform - Access".
QString CKorvelFrame::FrameTitle() const
{
    QString title = LangText(0, 0, 0);
    if (title.isEmpty())
        title = QStringLiteral("Korvel Management Platform");
    if (CSubSystem* active = Active()) {
        // A subsystem's texts are kept under its id shifted by 16 bits: id 2 gives section
        // 0x20000.
        const QString name = LangText(0, unsigned(active->GetSystemID()) << 16, 0);
        if (!name.isEmpty())
            title += QStringLiteral(" - ") + name;
    }
    return title;
}

void CKorvelFrame::UpdateFrameTitle()
{
    setWindowTitle(FrameTitle());
}

void CKorvelFrame::SetStatusText(int pane, const QString& text)
{
    // Indicator panes size themselves to their text.
    m_statusBar->SetPaneText(pane, text);
}

void CKorvelFrame::ShowOperator()
{
    SetStatusText(kUserPane, Fmt(LangText(0, 0, 28, QStringLiteral("User: %s")), g_user.m_strUserName));
}

// --- switching ----------------------------------------------------------------------------------

void CKorvelFrame::SwitchSubSystem(int id)
{
    // The tool bar is handed over after the activation, and Active is asked again because it now
    // names the new subsystem.
    Switch([this, id] {
        m_app.ActivateSubSystem(id);
        if (CSubSystem* active = Active())
            active->SetTool(m_toolBar);
    });
}

// Wraps each change of subsystem, tab or site. The switching mark is on just while the change
// runs; repaint and layout come after it, so they work on the finished state.
void CKorvelFrame::Switch(const std::function<void()>& change)
{
    auto* left = dynamic_cast<CLeftPane*>(CurrentLeftPane());
    // Read before the change, which may replace the left pane and make this pointer stale.
    const bool fromLeftTree = left && left->IsChangingSite();
    SetSwitching(1);
    change();
    SetSwitching(0);
    update();
    RecalcLayout(true);
    // When the operator moved through the left tree, the focus is left alone, so that the arrow
    // keys can go on from there.
    if (!fromLeftTree)
        FocusCurrentSite();
}

// The site gets the first chance to place the focus. If it has nothing to focus, the first work
// control of the left pane takes it; without a site nothing happens.
void CKorvelFrame::FocusCurrentSite()
{
    CDockSiteBase* site = CurrentSite();
    if (!site || site->FocusWorkControl() != CDockSiteBase::WorkFocus::Nothing)
        return;
    if (QWidget* tree = FirstWorkControl(CurrentLeftPane(), nullptr))
        tree->setFocus(Qt::OtherFocusReason);
}

// Tab and Shift+Tab follow the frame's own tab stops. False, with the focus unmoved, when the
// focus lies in another window, such as a floating one, or when there is no further stop.
bool CKorvelFrame::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* to = focus && focus->window() == this ? NextTabStop(focus, next) : nullptr;
    if (!to)
        return false;
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Activates the active subsystem once more, so that its views and menus pick up a new language,
// operator or setting. OnSubSystemCommand cannot serve for this, as it returns early for the
// subsystem that is already active.
void CKorvelFrame::Reactivate()
{
    if (CSubSystem* active = Active())
        SwitchSubSystem(active->GetSystemID());
}

void CKorvelFrame::AddSubSystemCommands()
{
    // These command ids are the system ids themselves, so no base is subtracted, unlike for
    // languages, tabs and sites.
    AddCommandRange(kSubSystemCommandFirst, kSubSystemCommandLast, [this](unsigned id) { OnSubSystemCommand(id); });
    AddUpdateRange(kSubSystemCommandFirst, kSubSystemCommandLast, [this](CCmdUI& ui) {
        ui.SetCheck(Active() && unsigned(Active()->GetSystemID()) == ui.Id() ? 1 : 0);
    });
}

void CKorvelFrame::OnSubSystemCommand(unsigned id)
{
    CSubSystem* active = Active();
    if (active && unsigned(active->GetSystemID()) == id)
        return;
    if (!SiteConsents())
        return;
    // Belongs to the subsystem being left, so it runs before the switch, and after the site has
    // agreed.
    if (active)
        active->TestDevParamModify();
    SwitchSubSystem(int(id));
}

void CKorvelFrame::AddLanguageCommands()
{
    AddCommandRange(kLanguageCommandBase, kLanguageCommandBase + kCommandBlockLast,
                    [this](unsigned id) { OnLanguageCommand(id - kLanguageCommandBase); });
    AddUpdateRange(kLanguageCommandBase, kLanguageCommandBase + kCommandBlockLast, [](CCmdUI& ui) {
        ui.SetCheck(int(ui.Id() - kLanguageCommandBase) == g_language.GetCurrentLanguage() ? 1 : 0);
    });
}

void CKorvelFrame::OnLanguageCommand(unsigned n)
{
    // Consent comes first, as ChangeLanguage takes effect at once. If the language cannot be
    // changed, the profile keeps the old one.
    if (!SiteConsents() || !g_language.ChangeLanguage(int(n)))
        return;
    CUiProfile* profile = UiProfile();
    profile->FindContainer(QStringLiteral("System"), 1);
    profile->SetProperty(QStringLiteral("Language"), int(n));
    setFont(UiFont());
    // Does nothing without an active subsystem, which is why the title and the operator's name are
    // also renewed by hand below.
    Reactivate();
    UpdateFrameTitle();
    ShowOperator();
}

void CKorvelFrame::AddTabAndSiteCommands()
{
    AddCommandRange(kTabCommandBase, kTabCommandBase + kCommandBlockLast, [this](unsigned id) {
        CSubSystem* active = Active();
        if (!active)
            return;
        // The tab button asked the site already.
        Switch([active, id] { active->ChangeTab(int(id - kTabCommandBase), -1); });
    });
    AddUpdateRange(kTabCommandBase, kTabCommandBase + kCommandBlockLast, [this](CCmdUI& ui) {
        CSubSystem* active = Active();
        // Rights are asked with the full command id, while ChangeTab above gets the position after
        // the base.
        ui.Enable(active && active->HasRight(CSubSystem::kRightMaskUser, ui.Id()));
        if (active && active->CurrentTab() >= 0)
            MarkCurrentTab();
    });
    AddCommandRange(kSiteCommandBase, kSiteCommandBase + kCommandBlockLast,
                    [this](unsigned id) { OnSiteCommand(id - kSiteCommandBase); });
    // Two rights decide: without the mode right the item disappears; with it, but without the
    // operator's right, the item stays and is greyed.
    AddUpdateRange(kSiteCommandBase, kSiteCommandBase + kCommandBlockLast, [this](CCmdUI& ui) {
        CSubSystem* active = Active();
        if (active && active->HasRight(CSubSystem::kRightMaskMode, ui.Id()))
            ui.Enable(active->HasRight(CSubSystem::kRightMaskUser, ui.Id()));
        else
            ui.Remove();
    });
    auto step = [this](bool back) {
        CSubSystem* active = Active();
        if (!active || !SiteConsents())
            return;
        const int site = back ? active->PrevSite() : active->NextSite();
        // The site comes out of the history here, so the base class call with which OnSiteCommand
        // records a visit is left out.
        Switch([active, site] { active->ChangeSite(site); });
    };
    AddCommand(MainCommand::PreviousView, [step] { step(true); });
    AddCommand(MainCommand::NextView, [step] { step(false); });
    AddUpdate(MainCommand::PreviousView, [this](CCmdUI& ui) { ui.Enable(Active() && Active()->HasPrevSite()); });
    AddUpdate(MainCommand::NextView, [this](CCmdUI& ui) { ui.Enable(Active() && Active()->HasNextSite()); });
}

// The subsystem knows the site by n, the rights by the full id: n = 15 is checked as
// kSiteCommandBase + 15. The mode right is checked here as well as in the update handler, since a
// command may arrive without its menu item.
void CKorvelFrame::OnSiteCommand(unsigned n)
{
    CSubSystem* active = Active();
    const unsigned id = kSiteCommandBase + n;
    if (!active || !active->HasRight(CSubSystem::kRightMaskMode, id) || !SiteConsents())
        return;
    Switch([active, n] {
        // The qualified call runs the base class's version, which keeps the history for Previous
        // and Next; the second call is the subsystem's own switch.
        active->CSubSystem::ChangeSite(int(n));  // the history
        active->ChangeSite(int(n));
    });
}

// --- operator, printing, options, database --------------------------------------------------------

void CKorvelFrame::AddOperatorCommands()
{
    // With an active subsystem the item follows the operator's right; without one it goes.
    auto byRight = [this](CCmdUI& ui) {
        if (Active())
            ui.Enable(Active()->HasRight(CSubSystem::kRightMaskUser, ui.Id()));
        else
            ui.Remove();
    };
    AddCommand(MainCommand::Relogin, [this] {
        // A result of 0 means nobody logged in; the present operator and views then stay.
        if (!SiteConsents() || m_app.Services().Login(this) == 0)
            return;
        ShowOperator();
        // The new operator may have other rights, so the subsystem is activated again under them.
        Reactivate();
    });
    AddCommand(MainCommand::UserManage, [this] {
        if (!SiteConsents())
            return;
        bool changed = false;
        const int result = m_app.Services().UserManage(this, Active(), changed);
        // Asked after the dialog, so that the test below works on the state the dialog left
        // behind.
        CSubSystem* active = Active();
        if (result == IDOK) {
            ShowOperator();
            // OK refreshes in full. After another result a refresh is needed only if users changed
            // while the operator log, which shows their names, is open.
            Reactivate();
        } else if (changed && active && active->GetSystemID() == CSubSystem::kAccessSystemId
                   && active->CurrentSite() == kOperatorLogSite) {
            Reactivate();
        }
    });
    AddUpdate(MainCommand::UserManage, byRight);
    AddCommand(MainCommand::ChangePassword, [this] { m_app.Services().ChangePassword(this); });
    AddCommand(MainCommand::PrintSetup, [this] { m_app.Services().PrintOptions(this); });
    AddUpdate(MainCommand::PrintSetup, [this](CCmdUI& ui) {
        // Asks for the right to print, not for one under the set-up command's own id.
        ui.Enable(Active() && Active()->HasRight(CSubSystem::kRightMaskUser, MainCommand::Print));
    });
    // Printing and preview need a site with a list, at least one row in it, and the operator's
    // right to that command.
    auto printable = [this](CCmdUI& ui) {
        CDockQueryResult* list = CurrentSite() ? CurrentSite()->PrintList() : nullptr;
        ui.Enable(list && list->ItemCount() > 0 && Active()
                  && Active()->HasRight(CSubSystem::kRightMaskUser, ui.Id()));
    };
    AddUpdate(MainCommand::Print, printable);
    AddUpdate(MainCommand::PrintPreview, printable);
    AddCommand(MainCommand::Print, [this] {
        // The list is fetched anew when the command runs, since the site may have none.
        if (CDockQueryResult* list = CurrentSite() ? CurrentSite()->PrintList() : nullptr)
            PrintListWithDialog(this, QueryResultPrintList(*list));
    });
    AddCommand(MainCommand::PrintPreview, [this] {
        CDockQueryResult* list = CurrentSite() ? CurrentSite()->PrintList() : nullptr;
        if (list == nullptr)
            return;
        // One preview at a time (a new one replaces the last), shown over the site area until it
        // is closed.
        auto* view = new CLangPreviewView(std::make_shared<QueryResultPrintList>(*list));
        // Closing the view by its own means leaves preview mode and brings the site area back.
        view->SetCloseHandler([this] { SetPreview(false); });
        SetPreviewView(view);
        SetPreview(true);
    });
    AddCommand(MainCommand::Options, [this] { OnOptions(); });
    AddUpdate(MainCommand::Options, [this](CCmdUI& ui) {
        // Outside expert mode the item is gone; within it, it is greyed for an operator without
        // the right.
        if (!GetVersionControl()->m_bExpertMode)
            ui.Remove();
        else
            ui.Enable(Active() && Active()->HasRight(CSubSystem::kRightMaskUser, ui.Id()));
    });
    AddCommand(MainCommand::DatabaseManage, [this] { OnDatabaseManage(); });
    AddUpdate(MainCommand::DatabaseManage, byRight);
    AddCommand(MainCommand::ExpertMode, [this] {
        if (!SiteConsents())
            return;
        CVersionControl* settings = GetVersionControl();
        // Kept in two places: the shared settings for this run and the profile for the next start.
        // Both must be changed together.
        settings->m_bExpertMode = settings->m_bExpertMode ? 0 : 1;
        CUiProfile* profile = UiProfile();
        profile->FindContainer(QStringLiteral("Version"), 1);
        profile->SetProperty(QStringLiteral("ExpertMode"), settings->m_bExpertMode);
        Reactivate();
    });
    AddUpdate(MainCommand::ExpertMode, [](CCmdUI& ui) { ui.SetCheck(GetVersionControl()->m_bExpertMode ? 1 : 0); });
    AddCommand(MainCommand::Exit, [this] { close(); });
}

// The mask decides, not the dialog's result. It covers bits 4 to 19: a change of 0x10 refreshes an
// open employee view, a change of 0x08 does not. Other sites are not refreshed.
void CKorvelFrame::OnOptions()
{
    quint32 changes = 0;
    m_app.Services().Options(this, changes);
    CSubSystem* active = Active();
    if ((changes & kOptionsEmployeeViewBits) && active && ShowsEmployees(active->GetSystemID(), active->CurrentSite()))
        Reactivate();
}

// The subsystem carries out the work and reports by number: 1 leads to a restart, 2 to a refresh
// of the views, and other results change nothing here.
void CKorvelFrame::OnDatabaseManage()
{
    CSubSystem* active = Active();
    if (!active || !SiteConsents())
        return;
    switch (active->ManageDatabase()) {
    case 1:
        m_app.Services().Message(LangText(1, 15, 16, QStringLiteral("The database was restored. The program starts again.")),
                                 MB_OK | MB_PLAIN);
        // Set before the close starts, because closeEvent reads it to leave out the backup offer.
        m_app.SetRestart(1);
        RunCloseSequence();
        break;
    case 2:
        Reactivate();
        break;
    default:
        break;
    }
}

// --- view and help ------------------------------------------------------------------------------

void CKorvelFrame::AddViewCommands()
{
    // Under the print preview (which hides the bar) the item shows and sets the bar as it comes back.
    AddCommand(MainCommand::ToolBar, [this] {
        // The flag still holds the old state here, and that is the visibility wanted next: with
        // the bar shown it is false, so the bar is hidden, and then the flag turns true.
        ShowToolBar(*m_toolBar, g_toolBarHidden);
        g_toolBarHidden = !g_toolBarHidden;
    });
    AddUpdate(MainCommand::ToolBar, [this](CCmdUI& ui) {
        ui.Enable(m_toolBar != nullptr);
        ui.SetCheck(m_toolBar && ToolBarShown(*m_toolBar) ? 1 : 0);
    });
    AddCommand(MainCommand::StatusBar, [this] { m_statusBar->setVisible(!m_statusBar->isVisible()); });
    AddUpdate(MainCommand::StatusBar, [this](CCmdUI& ui) { ui.SetCheck(m_statusBar->isVisible() ? 1 : 0); });
    AddCommand(MainCommand::ResetLayout, [this] {
        if (CurrentSite())
            CurrentSite()->ResetLayout();
    });
}

// Looks the name up in the active subsystem's texts. Empty without a subsystem or without such a
// text; BuildMenu and the update handlers take that as "no help file".
QString CKorvelFrame::HelpFileText(int text) const
{
    QString file;
    if (CSubSystem* active = Active())
        UiFindString(0, unsigned(active->GetSystemID()) << 16, unsigned(text), file);  // a missing file removes its item
    return file;
}

void CKorvelFrame::OnHelpFile(unsigned, int text)
{
    const QString file = HelpFileText(text);
    QString folder;
    if (file.isEmpty() || !g_language.GetLanguageDirectory(g_language.GetCurrentLanguage(), folder))
        return;
    // Folder and name are joined as they are, so the language folder has to come with its closing
    // separator.
    m_app.Services().OpenHelpFile(folder + file);
}

void CKorvelFrame::AddHelpCommands()
{
    const struct {
        unsigned id;
        int text;
    } files[] = {{MainCommand::QuickStart, 2}, {MainCommand::Content, 1}, {MainCommand::Faq, 3}};
    for (const auto& file : files) {
        // The handlers outlive this table, so each takes its own copy of the entry.
        AddCommand(file.id, [this, file] { OnHelpFile(file.id, file.text); });
        AddUpdate(file.id, [this, file](CCmdUI& ui) {
            // Without a subsystem the item stays and is greyed; with one that names no file it is
            // removed.
            if (!Active())
                ui.Enable(0);
            else if (HelpFileText(file.text).isEmpty())
                ui.Remove();
        });
    }
    AddCommand(MainCommand::About, [this] { m_app.Services().About(this); });
}

// Shows a topic's page in the current site's help pane. Returns 0 when the pane was sent there,
// and -1 when subsystem, pane, page text or resource folder is missing.
int CKorvelFrame::OnContextHelp(unsigned topic)
{
    CSubSystem* active = Active();
    CDockWebPane* help = CurrentSite() ? CurrentSite()->HelpWebPane() : nullptr;
    if (!active || !help)
        return -1;
    QString page;
    // The pages have a section of their own in the subsystem's range: id 2 gives 0x20005, with the
    // topic as the number within it.
    UiGetString(0, (unsigned(active->GetSystemID()) << 16) + 5, topic, page);
    QString folder;
    if (page.isEmpty() || !g_language.GetResourceDirectory(folder))
        return -1;
    help->Navigate(folder + page, 4);
    return 0;
}

// --- closing ------------------------------------------------------------------------------------

int CKorvelFrame::OnRestartRequest()
{
    m_app.SetRestart(1);
    RunCloseSequence();
    return 0;
}

// For closes that the program starts itself. Without leaving the preview first, closeEvent would
// use up this close on the preview and the window would stay open.
void CKorvelFrame::RunCloseSequence()
{
    // Only the operator's first close is taken by the preview.
    SetPreview(false);
    close();
}

// Tells whether a command may run with the preview still up. An id not listed here leaves the
// preview, so a new command that should keep it has to be added.
bool CKorvelFrame::KeepsPreview(unsigned id) const
{
    // Printing the list shown, the operator's password, the bars and the help leave the workspace as it is;
    // Exit closes, and the frame's first close leaves the preview.
    switch (id) {
    case MainCommand::Print:
    case MainCommand::ChangePassword:
    case MainCommand::StatusBar:
    case MainCommand::ToolBar:
    case MainCommand::QuickStart:
    case MainCommand::Content:
    case MainCommand::Faq:
    case MainCommand::About:
    case MainCommand::Exit:
        return true;
    default:
        return false;
    }
}

// The two refusals, preview and site, come before anything that cannot be taken back.
void CKorvelFrame::closeEvent(QCloseEvent* e)
{
    // The first close only leaves the print preview.
    if (IsPreview()) {
        SetPreview(false);
        e->ignore();
        return;
    }
    if (!SiteConsents()) {
        e->ignore();
        return;
    }
    // The dialog's result is not used, so cancelling the backup does not stop the close. A restart
    // skips the offer.
    if (!m_app.RestartRequested())
        m_app.Services().OfferBackup(this);
    // Set once nothing can refuse the close any more; an ignored close never gets this far.
    m_closing = true;
    QMainWindow::closeEvent(e);
    if (CSubSystem* active = Active())
        active->TestDevParamModify();
    // The main window's close ends the event loop, whatever floating windows are still up.
    QCoreApplication::quit();
}

#include "moc_KorvelFrame.cpp"
