#pragma once

#include <functional>

// The main window of Korvel: the main tool bar, the tab tool and the status bar around the
// docking workspace; the main menu rebuilt for each subsystem and site; the frame's command
// blocks (subsystem, language, tab, site) and menu commands, each asking the current site's
// consent before anything leaves it; the close sequence with the backup offer. A command that
// may change the workspace ends the print preview before it runs.
//
// Other parts of the program reach the frame by name through Qt's meta-object calls, so that
// plug-ins need not link the program: OnContextHelp (a pane with a help topic; call it directly
// on the user-interface thread), OnRestartRequest, and SetStatusPaneText (posted from other
// threads with Qt::QueuedConnection; the text travels as a value).

#include "ui/frame/DockFrameWnd.h"

#include <QString>

#include <memory>

class CExStatusBar;
class CExToolBar;
class CKorvelApp;
class CLockKeyPanes;
class CSubSystem;
class CTabTool;
class QMenuBar;

class CKorvelFrame : public CDockFrameWnd {
    Q_OBJECT
public:
    // Status bar panes.
    static constexpr int kMessagePane = 0;
    static constexpr int kUploadPane = 1;
    static constexpr int kCapsPane = 2;
    static constexpr int kNumPane = 3;
    static constexpr int kUserPane = 4;
    static constexpr int kPaneCount = 5;
    // Child ids of the bars.
    static constexpr unsigned kToolBarId = 130;
    static constexpr unsigned kTabToolId = 131;

    explicit CKorvelFrame(CKorvelApp& app);
    ~CKorvelFrame() override;

    // Creates the bars; false when one cannot be created.
    bool Create();

    CExToolBar* ToolBar() const { return m_toolBar; }
    CTabTool* TabTool() const { return m_tabTool; }
    CExStatusBar* StatusBar() const { return m_statusBar; }
    CLockKeyPanes* LockKeyPanes() const { return m_lockKeys.get(); }
    CKorvelApp& App() const { return m_app; }

    void OnSubSystemChanged() override;
    void OnTabChanged() override;
    void OnSiteChanged() override;
    // Installs menu as the window's menu bar (the previous one is deleted); false when refused.
    virtual bool ReplaceMenu(QMenuBar* menu);
    void BuildMenu();

    // "Korvel Management Platform", then " - " and the active subsystem's name.
    QString FrameTitle() const;
    void UpdateFrameTitle();

    void SwitchSubSystem(int id);
    // Status pane 4: the logged-in operator.
    void ShowOperator();
    void SetStatusText(int pane, const QString& text);

    // Shows the help page of topic in the site's help pane: 0, or -1 when there is none.
    Q_INVOKABLE int OnContextHelp(unsigned topic);
    // Sets the restart flag and runs the close sequence; 0.
    Q_INVOKABLE int OnRestartRequest();
    Q_INVOKABLE void SetStatusPaneText(int pane, const QString& text) { SetStatusText(pane, text); }

    // Set while the close sequence runs the standard close (the site is not asked again).
    bool IsClosing() const { return m_closing; }

protected:
    bool KeepsPreview(unsigned id) const override;
    void closeEvent(QCloseEvent* e) override;
    // Tab and Shift+Tab go only to controls the operator sees.
    bool focusNextPrevChild(bool next) override;

private:
    CSubSystem* Active() const;
    // The current site's consent to be left; true when there is no site.
    bool SiteConsents() const;
    // Marks the tab of what is shown: the active subsystem's current tab (the first one while it
    // has none). The tab tool may have been rebuilt after the subsystem chose its tab.
    void MarkCurrentTab();
    // Switches to the active subsystem again: every text and right is reloaded.
    void Reactivate();
    // Runs a switch of subsystem, tab or site, then lays the frame out. A switch that the left
    // tree asked for leaves the keyboard focus in the tree; any other puts it into the new site.
    void Switch(const std::function<void()>& change);
    // The keyboard focus goes to the first control of a pane of the current site the operator
    // works in (once the site's first load has ended); a site without one (a group's page)
    // leaves it in the left tree, where the operator chooses the page.
    void FocusCurrentSite();
    void RunCloseSequence();

    void AddSubSystemCommands();
    void AddLanguageCommands();
    void AddTabAndSiteCommands();
    void AddOperatorCommands();
    void AddViewCommands();
    void AddHelpCommands();
    void OnSubSystemCommand(unsigned id);
    void OnLanguageCommand(unsigned n);
    void OnSiteCommand(unsigned n);
    void OnDatabaseManage();
    void OnOptions();
    void OnHelpFile(unsigned id, int text);
    // The help file of text (0, id << 16, text) of the active subsystem; empty when none.
    QString HelpFileText(int text) const;

    CKorvelApp& m_app;
    CExToolBar* m_toolBar = nullptr;
    CTabTool* m_tabTool = nullptr;
    CExStatusBar* m_statusBar = nullptr;
    std::unique_ptr<CLockKeyPanes> m_lockKeys;
    bool m_closing = false;
};
