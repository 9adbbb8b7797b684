/*
 * Routes commands and their state queries to the current site first and to the frame's own
 * handlers second, and lays out the client area around that site. A new preview mode or left pane
 * width takes effect through RecalcLayout, which reads the members, sorts the client's children by
 * type and control id, and places them with ComputeFrameLayout. SetPreview sets m_preview before
 * calling it, and m_wasPreview then tells the layout whether this pass enters or leaves the
 * preview. Site, left pane and view are held by guarded pointers, so one deleted elsewhere reads
 * as null here.
 */
#include "ui/frame/DockFrameWnd.h"

#include "ui/bars/ExToolBar.h"
#include "ui/frame/LeftPane.h"
#include "ui/bars/MenuModel.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSite.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/dock/DockSiteFloat.h"
#include "ui/dock/FocusKeeper.h"
#include "ui/bars/ExButton.h"
#include "ui/grid/DockQueryResult.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>

class CDockFrameWnd::ClientArea : public QWidget {
public:
    explicit ClientArea(CDockFrameWnd* frame) : QWidget(frame), m_frame(frame) {}

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        m_frame->RecalcLayout(true);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (m_frame->m_preview || m_frame->m_switching)
            return;
        const CDockSiteBase* site = m_frame->m_site;
        if (site && !site->isHidden())
            return;
        QPainter p(this);
        p.fillRect(m_frame->m_siteArea, palette().color(QPalette::Dark));
    }

private:
    CDockFrameWnd* m_frame;
};

CDockFrameWnd::CDockFrameWnd(QWidget* parent) : QMainWindow(parent)
{
    m_client = new ClientArea(this);
    setCentralWidget(m_client);
    // The commands that sites post to the main window (help-page links) take this frame's route.
    SetMainCommandHandler([frame = QPointer<CDockFrameWnd>(this)](unsigned id) {
        // The handler can outlive this frame; the guarded pointer then makes it do nothing.
        if (frame)
            frame->OnCmdMsg(id);
    });
    if (qApp)
        qApp->installEventFilter(this);
}

CDockFrameWnd::~CDockFrameWnd() = default;

void CDockFrameWnd::SetCurrentSite(CDockSiteBase* site)
{
    // The preview shows what the site it leaves holds.
    if (site != m_site)
        SetPreview(false);
    // Set only after the preview has ended: SetPreview(false) still takes the print list from the
    // old site.
    m_site = site;
    if (site && site->parentWidget() != m_client)
        site->setParent(m_client);
}

void CDockFrameWnd::SetLeftPane(QWidget* pane)
{
    m_leftPane = pane;
    if (pane && pane->parentWidget() != m_client)
        pane->setParent(m_client);
}

void CDockFrameWnd::SetPreviewView(QWidget* view)
{
    if (view == m_view)
        return;
    if (m_view) {
        SetPreview(false);
        // If the preview was showing, SetPreview has already scheduled the old view's deletion and
        // cleared m_view; the second test catches a view that was set but not showing.
        if (m_view)
            m_view->deleteLater();
    }
    m_view = view;
    if (view) {
        view->setParent(m_client);
        SetControlId(view, kViewId);
        view->hide();
    }
}

void CDockFrameWnd::SetPreview(bool on)
{
    const bool preview = on && m_view;
    if (preview == (m_preview != 0)) {
        RecalcLayout(true);
        return;
    }
    if (preview) {
        // Taken before the layout hides the site, since hiding the focused widget moves the focus.
        m_keysBeforePreview = KeysHolder(this);
        // The site's floating windows would lie over the preview and take its keys.
        m_floatsUnderPreview.clear();
        if (m_site)
            for (CDockSiteFloat* f : m_site->FloatSites())
                if (f->isVisible()) {
                    f->hide();
                    m_floatsUnderPreview.append(f);
                }
        m_preview = 1;
        RecalcLayout(true);
        m_view->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* view = m_view;
    QWidget* focus = QApplication::focusWidget();
    // Must be read before RecalcLayout hides the view. No focus at all counts as the view's.
    const bool viewHadKeys = focus == nullptr || (view && (focus == view || view->isAncestorOf(focus)));
    m_preview = 0;
    m_view = nullptr;
    RecalcLayout(true);
    if (view) {
        view->hide();
        view->deleteLater();
    }
    for (const QPointer<QWidget>& f : m_floatsUnderPreview)
        if (f)
            f->show();
    m_floatsUnderPreview.clear();
    QWidget* back = m_keysBeforePreview;
    m_keysBeforePreview = nullptr;
    // The keys were already with another control, so they stay there.
    if (!viewHadKeys)
        return;
    // A tool-bar button that ran the preview took the keys only with its click: they go to the
    // list the preview showed.
    if (qobject_cast<CExButton*>(back))
        back = nullptr;
    CDockPane* list = m_site ? m_site->PrintList() : nullptr;
    GiveKeysBack(back, list);
}

int CDockFrameWnd::BarHeight(QWidget* bar) const
{
    if (auto* tabs = qobject_cast<CTabTool*>(bar))
        return tabs->CalcFixedLayout(true, true).height();
    if (qobject_cast<CExToolBar*>(bar))
        return kMainToolBarHeight;
    return bar->sizeHint().height();
}

bool CDockFrameWnd::ToolBarShown(const QWidget& bar) const
{
    return m_preview ? m_toolBarMemory.WasVisible() : !bar.isHidden();
}

void CDockFrameWnd::ShowToolBar(QWidget& bar, bool show)
{
    // The bar is hidden now; the layout that leaves the preview reads this memory and shows the
    // bar if it is set.
    if (m_preview)
        m_toolBarMemory.SetWasVisible(show);
    else
        bar.setVisible(show);
    RecalcLayout(true);
}

// Settles each child's visibility and collects the shown top bars, computes the rectangles, then
// applies them. A call that arrives while this one runs is dropped by m_inLayout.
void CDockFrameWnd::RecalcLayout(bool)
{
    if (m_inLayout)
        return;
    m_inLayout = 1;
    const bool preview = m_preview != 0;
    QList<QWidget*> topBars;
    for (QObject* child : m_client->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const unsigned id = ControlId(w);
        if (qobject_cast<CExToolBar*>(w) || qobject_cast<CTabTool*>(w)) {
            CPreviewBarMemory& memory = qobject_cast<CTabTool*>(w) ? m_tabToolMemory : m_toolBarMemory;
            // Only a layout in which m_wasPreview and preview differ changes a bar: on entering
            // (0, then 1) it is hidden, on leaving (1, then 0) it is shown if it was visible
            // before.
            const int show = memory.Step(m_wasPreview != 0, preview, !w->isHidden());
            if (show >= 0)
                w->setVisible(show != 0);
            if (!w->isHidden())
                topBars.append(w);
        } else if (id == kLeftPaneId) {
            if (w != m_leftPane)
                w->hide();
        } else if (id == kViewId) {
            if (w != m_view)
                w->hide();
        } else if (id == kSiteWindowId) {
            if (w != m_site.data())
                w->hide();
        } else if (!w->isHidden()) {
            // Any other visible child is stacked as a top bar, in child order; a site, left pane
            // or view must therefore carry its control id.
            topBars.append(w);
        }
    }
    // Updated after the loop so that the tool bar and the tab tool see the same transition.
    m_wasPreview = preview ? 1 : 0;

    FrameLayoutInput in;
    in.client = m_client->rect();
    for (QWidget* bar : topBars)
        in.topBarHeights.append(BarHeight(bar));
    in.preview = preview;
    if (m_leftPane) {
        // A CLeftPane reports its stored width, which a drag changes before it asks for this
        // layout; another widget keeps its present width.
        auto* left = qobject_cast<CLeftPane*>(m_leftPane.data());
        in.leftPaneWidth = left ? left->GetWidth() : m_leftPane->width();
    }
    const FrameLayoutResult out = ComputeFrameLayout(in);
    for (int i = 0; i < topBars.size(); ++i)
        topBars[i]->setGeometry(out.topBars[i]);
    if (auto* toolBar = m_client->findChild<CExToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        toolBar->Relayout();
    if (m_leftPane) {
        m_leftPane->setVisible(!preview);
        if (!preview)
            m_leftPane->setGeometry(out.leftPane);
    }
    if (m_site) {
        m_site->setVisible(!preview);
        if (!preview)
            m_site->setGeometry(out.siteArea);
    }
    if (m_view) {
        m_view->setVisible(preview);
        if (preview) {
            m_view->setGeometry(out.siteArea);
            m_view->raise();
        }
    }
    m_siteArea = out.siteArea;
    m_client->update();
    m_inLayout = 0;
}

int CDockFrameWnd::OnCmdMsg(unsigned id)
{
    // Runs before the routing, so the handler finds the site laid out again and the preview
    // already left.
    if (m_preview && !KeepsPreview(id))
        SetPreview(false);
    if (m_site && m_site->OnCmdMsg(id))
        return 1;
    return OwnCommand(id);
}

int CDockFrameWnd::OnUpdateCmdMsg(CCmdUI& ui)
{
    if (m_site && m_site->OnUpdateCmdMsg(ui))
        return 1;
    return OwnUpdate(ui);
}

int CDockFrameWnd::HasCmdHandler(unsigned id)
{
    if (m_site && m_site->HasCmdHandler(id))
        return 1;
    return OwnHasHandler(id);
}

int CDockFrameWnd::OnTabClicking(unsigned)
{
    if (!m_site)
        return 0;
    // OnSwitching is nonzero when the site agrees, while this result is nonzero for a veto, hence
    // the swap.
    return m_site->OnSwitching() ? 0 : 1;
}

void CDockFrameWnd::RouteMenu(QWidget* menuOrBar)
{
    ConnectMenuCommands(menuOrBar, this);
}

void CDockFrameWnd::OnActivateApp(bool active)
{
    CDockPane* pane = CDockPane::ActivePaneOf();
    if (!pane || !pane->isVisible())
        return;
    pane->SetHighlight(active ? 1 : 0);
    if (!active)
        pane->OnCancelMode();
}

bool CDockFrameWnd::eventFilter(QObject* watched, QEvent* e)
{
    // A filter on the application object also sees events meant for other objects, so the receiver
    // is compared first. Returning false lets the application handle the event as well.
    if (watched == qApp) {
        if (e->type() == QEvent::ApplicationActivate || e->type() == QEvent::ApplicationDeactivate)
            OnActivateApp(e->type() == QEvent::ApplicationActivate);
        return false;
    }
    return QMainWindow::eventFilter(watched, e);
}

void CDockFrameWnd::closeEvent(QCloseEvent* e)
{
    if (m_site && !m_site->OnSwitching()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

#include "moc_DockFrameWnd.cpp"
