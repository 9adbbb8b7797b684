/*
 * Turns a pane's button into a request that the frame handles from the event loop, after the click
 * has returned.
 */
#include "access/monitor/map/SiteOpener.h"

#include "core/User.h"
#include "ui/FrameworkMessages.h"
#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/frame/CommandTarget.h"

#include <QPointer>
#include <QTimer>

void PostSiteCommand(const CDockPane& pane, int site)
{
    // The site's window is the frame, also while the pane floats in a window of its own.
    const CDockSiteBase* home = pane.HomeSite();
    // A pane without a site uses its own window. The pointer turns null if that window dies first.
    QPointer<QWidget> frame = home ? home->window() : pane.window();
    if (!frame)
        return;
    QTimer::singleShot(0, frame.data(), [frame, site] {
        if (auto* target = dynamic_cast<CCommandTarget*>(frame.data()))
            target->OnCmdMsg(kSiteCommandBase + unsigned(site));
    });
}

void AddSiteOpenCommand(CCommandTarget& target, const CDockPane& pane, unsigned command, int site, int right)
{
    // The pane is captured by reference and must outlive the command.
    target.AddCommand(command, [&pane, site] { PostSiteCommand(pane, site); });
    target.AddUpdate(command, [right](CCmdUI& ui) { ui.Enable(g_user.HasRight(right) != 0); });
}
