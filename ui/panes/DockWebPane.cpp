/*
 * Shows local help pages in a docked browser and keeps the tool bar in step with it. Apart from
 * Back and Forward, a page request ends in CWebWnd::doSetSource, which either sends a site link
 * away or styles and loads the page. The browser reports by signals to OnNaviSpec, which sets a
 * button or hands the link to an enclosing site. The browser exists only once Create has
 * succeeded; until then navigation calls on the pane do nothing.
 */
#include "ui/panes/DockWebPane.h"

#include "core/Language.h"
#include "core/TextFormat.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/UiServices.h"

#include <QResizeEvent>

namespace {

const QLatin1String kSiteLinkPrefix("SCS:");
constexpr int kWebToolBarHeight = 25;
constexpr int kBackImageX = 405;
constexpr int kForwardImageX = 428;
constexpr int kWebRefreshImageX = 451;

}  // namespace

bool ParseSiteLink(const QString& address, QString& command)
{
    // QUrl turns a scheme to lower case, so a link written SCS:abc arrives as scs:abc and the test
    // must ignore case. The command is then abc; a bare SCS: gives true with an empty command. On
    // false the caller's command is left as it was.
    if (!address.startsWith(kSiteLinkPrefix, Qt::CaseInsensitive))
        return false;
    command = address.mid(kSiteLinkPrefix.size());
    return true;
}

QString PageStyleSheet(const QString& faceName, int fontHeightPixels)
{
    if (faceName.isEmpty())
        return {};
    return Fmt(QStringLiteral("body { font-family: %s,Tahoma,Arial; font-size: %dpx; line-height: 1.3em; }"), faceName,
               fontHeightPixels);
}

// ---- CWebWnd ------------------------------------------------------------------------------

CWebWnd::CWebWnd(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(true);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::backwardAvailable, this, [this](bool on) { emit buttonState(0, on); });
    connect(this, &QTextBrowser::forwardAvailable, this, [this](bool on) { emit buttonState(1, on); });
}

void CWebWnd::backward()
{
    // Back and Forward load their page past doSetSource: the page they show is the current one.
    QTextBrowser::backward();
    // Without this, Navigate would compare with the page just left: after A, B and Back, a call
    // for B would count as already shown.
    m_current = source().toString();
}

void CWebWnd::forward()
{
    QTextBrowser::forward();
    m_current = source().toString();
}

CWebWnd::~CWebWnd() = default;

void CWebWnd::Navigate(const QString& address, int)
{
    // Compared as the browser records it: a bare path is a file address.
    const QUrl url = QUrl::fromUserInput(address, QString(), QUrl::AssumeLocalFile);
    if (url.toString() == m_current)
        return;
    setSource(url);
}

void CWebWnd::Refresh()
{
    if (m_current.isEmpty())
        return;
    // The browser skips a page it shows already: reload() reads the file again.
    reload();
}

void CWebWnd::DisablePageStyle(unsigned value)
{
    m_pageStyle = value;
    ApplyPageStyle();
}

void CWebWnd::ApplyPageStyle()
{
    // A language without a face name leaves the pages' own fonts alone.
    QString face;
    QString style;
    if (g_language.GetFontFacename(face) && !face.isEmpty())
        style = PageStyleSheet(face, g_language.GetFontHeight());
    // A default style sheet affects only text set after it, which is why doSetSource calls this
    // before it loads the page.
    document()->setDefaultStyleSheet(style);
}

void CWebWnd::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    QString command;
    // Returning here leaves the shown page, m_current and the load count untouched.
    if (ParseSiteLink(name.toString(), command)) {
        emit siteLink(command);
        return;
    }
    ApplyPageStyle();
    QTextBrowser::doSetSource(name, type);
    ++m_loads;
    m_current = name.toString();
    emit buttonState(2, true);
}

// ---- CDockWebPane -------------------------------------------------------------------------

CDockWebPane::CDockWebPane()
{
    AddCommand(kCmdBack, [this] { GoBack(); });
    AddCommand(kCmdForward, [this] { GoForward(); });
    AddCommand(kCmdRefresh, [this] { Refresh(); });
}

CDockWebPane::~CDockWebPane() = default;

int CDockWebPane::Create(CDockSiteBase* site, const QString& title, unsigned paneId, int flag)
{
    const int created = CDockPane::Create(site, title, paneId, flag);
    if (!created)
        return created;
    m_toolBar = new CPaneToolBar(this);
    m_toolBar->SetToolTipSection(kToolTipSection);
    m_toolBar->EnableMFCUpdateUI(0);
    m_toolBar->SetOwner(this);
    m_toolBar->Create(this, QRect(0, 0, 1, kWebToolBarHeight), 1);
    m_toolBar->AddButton(0, kBackImageX, 0, kCmdBack, 0);
    m_toolBar->AddButton(1, kForwardImageX, 0, kCmdForward, 0);
    m_toolBar->AddSeparator(1);
    m_toolBar->AddButton(2, kWebRefreshImageX, 0, kCmdRefresh, 0);
    if (!m_browser) {
        m_browser = new CWebWnd(this);
        connect(m_browser, &CWebWnd::siteLink, this, [this](const QString& link) { OnNaviSpec(-1, 0, &link); });
        connect(m_browser, &CWebWnd::buttonState, this, [this](int which, bool on) { OnNaviSpec(which, on, nullptr); });
    } else {
        m_browser->setParent(this);
    }
    Relayout();
    return created;
}

void CDockWebPane::Navigate(const QString& address, int flags)
{
    if (m_browser)
        m_browser->Navigate(address, flags);
}

void CDockWebPane::GoBack()
{
    if (m_browser)
        m_browser->backward();
}

void CDockWebPane::GoForward()
{
    if (m_browser)
        m_browser->forward();
}

void CDockWebPane::GoHome()
{
    if (m_browser)
        m_browser->home();
}

void CDockWebPane::Stop() {}

void CDockWebPane::Refresh()
{
    if (m_browser)
        m_browser->Refresh();
}

void CDockWebPane::EnableToolBar(int enable)
{
    if ((enable != 0) == (m_showToolBar != 0))
        return;
    m_showToolBar = enable ? 1 : 0;
    // Before Create the flag is merely stored; the Relayout at the end of Create applies it.
    if (m_toolBar)
        Relayout();
}

void CDockWebPane::DisablePageStyle(unsigned value)
{
    if (m_browser)
        m_browser->DisablePageStyle(value);
}

void CDockWebPane::OnNaviSpec(int which, int enable, const QString* link)
{
    if (which >= 0 && which <= 2) {
        // The browser's button numbers are those given to AddButton in Create. A signal that finds
        // no tool bar is dropped.
        if (CExButton* b = m_toolBar ? m_toolBar->GetButton(which) : nullptr)
            b->setEnabled(enable != 0);
        return;
    }
    if (which == -1 && link) {
        // Climbs to the nearest CDockSite and stops there, so outer sites do not get the command
        // as well; with no site above, the link is dropped.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* site = dynamic_cast<CDockSite*>(w)) {
                site->OnNavigateCmd(*link);
                return;
            }
        }
    }
}

void CDockWebPane::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    Relayout();
}

void CDockWebPane::Relayout()
{
    const QRect client = ClientRect();
    // A hidden bar gives its strip to the browser. With the bar shown, 400 pixels of height leave
    // the browser 375, and 20 leave it 0 instead of -5.
    const int h = m_showToolBar ? kWebToolBarHeight : 0;
    if (m_toolBar) {
        m_toolBar->setGeometry(client.x(), client.y(), client.width(), kWebToolBarHeight);
        m_toolBar->setVisible(m_showToolBar != 0);
    }
    if (m_browser) {
        m_browser->setGeometry(client.x(), client.y() + h, client.width(), std::max(0, client.height() - h));
        m_browser->show();
    }
}

// ---- CSiteAbout ---------------------------------------------------------------------------

CSiteAbout::CSiteAbout() = default;

CSiteAbout::CSiteAbout(const QString& paneTitle, const QString& address) : m_title(paneTitle), m_address(address) {}

CSiteAbout::~CSiteAbout() = default;

int CSiteAbout::OnCreate()
{
    if (!m_pane.Create(this, m_title, 1, 1))
        return 0;
    m_pane.DockToSite(this, nullptr, 1.0, 1, 0, 1);
    // Has to follow Create: without a browser the pane ignores Navigate and the page would not
    // load.
    m_pane.Navigate(m_address, 4);
    return 1;
}

#include "moc_DockWebPane.cpp"
