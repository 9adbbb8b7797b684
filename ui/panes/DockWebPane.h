#pragma once

// The help pane of a site: a browser of local help pages under an optional three-button tool
// bar (back, forward, refresh). A link whose address starts with "SCS:" (any case) is not
// followed: the rest of it goes to the site as a command text. After each load the page body
// takes the language's font. CSiteAbout is a site made of one such pane showing one page.

#include "core/HarbixApi.h"
#include "ui/frame/CommandTarget.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"

#include <QTextBrowser>

class CPaneToolBar;

// The text after "SCS:" when address is a site link.
HARBIX_API bool ParseSiteLink(const QString& address, QString& command);
// The page body's style for the language font; empty without a face name.
HARBIX_API QString PageStyleSheet(const QString& faceName, int fontHeightPixels);

// The browser host.
class HARBIX_API CWebWnd : public QTextBrowser {
    Q_OBJECT
public:
    explicit CWebWnd(QWidget* parent = nullptr);
    ~CWebWnd() override;

    // Loads address unless it is the page shown now (same text, case-sensitive).
    void Navigate(const QString& address, int flags);
    // Loads the present page again.
    void Refresh();
    QString CurrentAddress() const { return m_current; }
    int LoadCount() const { return m_loads; }
    void DisablePageStyle(unsigned value);
    void ApplyPageStyle();
    void backward() override;
    void forward() override;

signals:
    // A "SCS:" link: the text after the prefix.
    void siteLink(const QString& command);
    // Back (0), forward (1) or refresh (2) became available or not.
    void buttonState(int which, bool enabled);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    QString m_current;
    unsigned m_pageStyle = 0;
    int m_loads = 0;
};

class HARBIX_API CDockWebPane : public CDockPane, public CCommandTarget {
    Q_OBJECT
public:
    // Tool-bar commands.
    static constexpr unsigned kCmdBack = 1;
    static constexpr unsigned kCmdForward = 2;
    static constexpr unsigned kCmdRefresh = 3;
    // Language section of the tool tips (texts 2001 .. 2003).
    static constexpr int kToolTipSection = 5;

    CDockWebPane();
    ~CDockWebPane() override;

    int Create(CDockSiteBase* site, const QString& title, unsigned paneId, int flag);
    void Navigate(const QString& address, int flags);
    void GoBack();
    void GoForward();
    void GoHome();
    void Stop();
    void Refresh();
    void EnableToolBar(int enable);
    int IsToolBarEnabled() const { return m_showToolBar; }
    void DisablePageStyle(unsigned value);

    // WM_WEB_NAVIGATE: lParam 0, 1, 2 enable a button by wParam; -1 passes a site link on.
    void OnNaviSpec(int which, int enable, const QString* link);

    CWebWnd* Browser() const { return m_browser; }
    CPaneToolBar* ToolBar() const { return m_toolBar; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Relayout();

    CWebWnd* m_browser = nullptr;
    CPaneToolBar* m_toolBar = nullptr;
    int m_showToolBar = 0;
};

class HARBIX_API CSiteAbout : public CDockSiteBase {
    Q_OBJECT
public:
    CSiteAbout();
    CSiteAbout(const QString& paneTitle, const QString& address);
    ~CSiteAbout() override;

    CDockWebPane& Pane() { return m_pane; }
    // The about page always shows its one pane filling the site.
    int PersistsLayout() const override { return 0; }
    // The page is read, not worked in: the keys stay where the operator chooses a page.
    bool IsAside(const QWidget*) const override { return true; }

protected:
    int OnCreate() override;

private:
    CDockWebPane m_pane;
    QString m_title;
    QString m_address;
};
