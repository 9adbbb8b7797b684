#pragma once

// Context help as the operator meets it in the real frame: presses on each pane of the site shown
// (a list's empty space, a page's tool bar and each row it shows, any other pane's middle), each
// sent through the main window, and the help page the site's help pane shows after each.

#include "access/personnel/frame/tests/FrameInputSupport.h"
#include "access/shell/tests/program/PluginProgramRun.h"
#include "tests/support/HelpTopicHost.h"

#include "ui/dock/DockPane.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/DockWebPane.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include "core/Language.h"
#include "core/VersionControl.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

namespace help_walk {

inline constexpr uint32_t kNoRow = 0xFFFFFFFF;

// One press: where it lands, as a name for failures; the pane; the widget and its point; the row
// of a page's grid it falls on (kNoRow elsewhere).
struct HelpPress {
    QString where;
    const CDockPane* pane = nullptr;
    QWidget* widget = nullptr;
    QPoint at;
    uint32_t row = kNoRow;
};

// The file name of the page a help pane shows.
inline QString ShownPage(CDockWebPane& help)
{
    return QFileInfo(QUrl(help.Browser()->CurrentAddress()).toLocalFile()).fileName();
}

// The rows a grid shows, groups and their rows in order.
inline std::vector<CProperty*> ShownRows(const CPropList& grid)
{
    std::vector<CProperty*> rows;
    const std::function<void(CProperty*)> walk = [&](CProperty* row) {
        if (!row->IsVisible())
            return;
        rows.push_back(row);
        for (int i = 0; i < row->GetSubItemsCount(); ++i)
            walk(row->GetSubItem(i));
    };
    if (grid.isVisible())
        for (int i = 0; i < grid.GetPropertyCount(); ++i)
            walk(grid.GetProperty(i));
    return rows;
}

inline QString PaneName(const CDockPane* pane)
{
    return pane->windowTitle().isEmpty() ? QString::fromLatin1(pane->metaObject()->className()) : pane->windowTitle();
}

// Where the operator presses on the site's panes (the help and report panes aside).
inline std::vector<HelpPress> HelpPresses(CDockSiteBase& site)
{
    std::vector<HelpPress> presses;
    for (CDockPane* pane : site.Panes()) {
        if (pane == site.HelpWebPane() || pane == site.ReportPane() || !pane->isVisible())
            continue;
        const QString name = PaneName(pane);
        if (auto* list = dynamic_cast<CListPaneShell*>(pane); list && list->IsBuilt()) {
            QWidget* space = list->Tree().viewport();
            presses.push_back({name + QStringLiteral(": the list's empty space"), pane, space, {5, space->height() - 4}});
            continue;
        }
        if (auto* page = dynamic_cast<CDockPropPane*>(pane)) {
            CPaneToolBar& bar = page->ToolBar();
            presses.push_back({name + QStringLiteral(": the tool bar"), pane, &bar, {bar.width() - 4, bar.height() / 2}});
            CPropList& grid = page->PropList();
            for (CProperty* row : ShownRows(grid)) {
                grid.EnsureVisible(row);
                const QRect rect = row->GetRect();
                // The middle of the row's name: a press on a group's left end folds it.
                const int nameMiddle = grid.GetListRect().left() + grid.GetLeftColumnWidth() / 2;
                presses.push_back({name + QStringLiteral(": the row ") + row->GetName(), pane, grid.viewport(),
                                   {std::max(nameMiddle, rect.left() + 12), rect.center().y()}, row->GetData()});
            }
            continue;
        }
        presses.push_back({name, pane, pane, pane->ClientRect().center()});
    }
    return presses;
}

// The help pane shows a page of its own before each press, so that a press that shows none is
// seen as such.
class HelpWatch {
public:
    HelpWatch()
    {
        m_blank = m_dir.filePath(QStringLiteral("blank.htm"));
        QFile file(m_blank);
        if (file.open(QIODevice::WriteOnly))
            file.write("<html><body></body></html>");
        // A right press here and there opens a menu: it goes again at once.
        QObject::connect(&m_menuCloser, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        m_menuCloser.start(10);
    }

    // The page the help pane shows after the press; empty when it showed none.
    QString PageAfter(CDockWebPane& help, const HelpPress& press)
    {
        help.Navigate(m_blank, 4);
        ClickThroughWindow(press.widget, press.at, Qt::LeftButton, press.at);
        const QString shown = ShownPage(help);
        return shown == QStringLiteral("blank.htm") ? QString() : shown;
    }

private:
    QTemporaryDir m_dir;
    QString m_blank;
    QTimer m_menuCloser;
};

// Waits until no list pane of the site runs a worker and no tree of it waits for its list.
inline bool WaitForSite(CDockSiteBase* site)
{
    QDeadlineTimer deadline(PluginProgramRun::kWorkerWaitMs);
    const auto busy = [site] {
        for (CDockPane* pane : site->Panes())
            if (auto* list = dynamic_cast<CListPaneShell*>(pane); list && list->Slot().busy())
                return true;
        for (QTreeWidget* tree : site->findChildren<QTreeWidget*>())
            if (tree->isVisible() && !tree->isEnabled())
                return true;
        return false;
    };
    while (busy() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !busy() && PluginProgramRun::WaitForSearch(site);
}

// The site's list pane, if it has one.
inline CListPaneShell* ListOf(CDockSiteBase& site)
{
    for (CDockPane* pane : site.Panes())
        if (auto* list = dynamic_cast<CListPaneShell*>(pane); list && list->IsBuilt())
            return list;
    return nullptr;
}

// Clicks the first item of the site's list that is no group of others, so that its page shows
// its rows.
inline void ClickFirstRecord(CDockSiteBase& site)
{
    CListPaneShell* list = ListOf(site);
    if (!list)
        return;
    for (QTreeWidgetItem* item : list->Tree().VisibleItems())
        if (item->childCount() == 0 && (item->parent() || list->Tree().topLevelItemCount() > 1)) {
            frame_input::ClickItemLabel(list->Tree(), item);
            WaitForSite(&site);
            return;
        }
}

// The program's main window after the login, in expert mode (every site of the trees), with the
// subsystem active, shown at a size the sites lay out well in.
inline CKorvelFrame* ShowProgram(CKorvelApp& app, int subsystem)
{
    if (app.InitInstance() != 1 || !app.Frame())
        return nullptr;
    GetVersionControl()->m_bExpertMode = 1;
    app.ActivateSubSystem(subsystem);
    CKorvelFrame* frame = app.Frame();
    frame->showNormal();
    frame->resize(1280, 860);
    return QTest::qWaitForWindowExposed(frame, korvtest::kHangMs) ? frame : nullptr;
}

// Opens a site through the frame's site command and waits for its first load.
inline CDockSiteBase* OpenSite(CKorvelFrame& frame, int siteId)
{
    frame.OnCmdMsg(kSiteCommandBase + unsigned(siteId));
    QApplication::processEvents();
    CDockSiteBase* site = frame.CurrentSite();
    return site && WaitForSite(site) ? site : nullptr;
}

// Adds a record to a site's list as the operator does: the list's Add (in the root's menu), then
// the page's Save; every question on the way is answered with its first button.
inline void AddOneRecord(CKorvelFrame& frame, int siteId, unsigned addCommand)
{
    testsupport::ModalAnswer ok("a message box", testsupport::IsWindowOf<CExMessageBox>, [](QWidget* window) {
        dynamic_cast<CExMessageBox*>(window)->Button(0)->click();
        return true;
    }, testsupport::ModalAnswer::kEvery);
    CDockSiteBase* site = OpenSite(frame, siteId);
    ASSERT_NE(site, nullptr);
    CListPaneShell* list = ListOf(*site);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(frame_input::ChooseFromItemMenu(list->Tree(), list->Tree().topLevelItem(0), addCommand));
    CDockPropPane* page = nullptr;
    for (CDockPane* pane : site->Panes())
        if (auto* p = dynamic_cast<CDockPropPane*>(pane))
            page = p;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(frame_input::ClickButton(page->ToolBar(), CDockPropPane::kCmdSave));
    ASSERT_TRUE(WaitForSite(site));
}

// The help page each site shows, and where a press shows another or none.
struct SitePage {
    int site;
    const char* page;
};
struct RowPage {
    int site;
    uint32_t row;
    const char* page;
};
struct HelpTable {
    std::vector<SitePage> sites;
    std::vector<RowPage> rows;   // rows whose topic belongs to another site's page
    QSet<QString> noHelp;        // pane classes that ask for no help
};

// Opens each site of the table, clicks its first record, presses everywhere HelpPresses says and
// checks the page shown after each press.
inline void ExpectHelpPages(CKorvelFrame& frame, const HelpTable& table)
{
    QString helpFolder;
    ASSERT_TRUE(g_language.GetResourceDirectory(helpFolder));
    HelpWatch watch;
    for (const SitePage& s : table.sites) {
        SCOPED_TRACE(s.site);
        CDockSiteBase* site = OpenSite(frame, s.site);
        ASSERT_NE(site, nullptr);
        CDockWebPane* help = site->HelpWebPane();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(ShownPage(*help).toStdString(), s.page) << "the page the site opens with";
        EXPECT_TRUE(QFileInfo::exists(QDir(helpFolder).filePath(QString::fromLatin1(s.page))));
        ClickFirstRecord(*site);
        for (const HelpPress& press : HelpPresses(*site)) {
            std::string expected = s.page;
            for (const RowPage& r : table.rows)
                if (r.site == s.site && r.row == press.row)
                    expected = r.page;
            if (table.noHelp.contains(QString::fromLatin1(press.pane->metaObject()->className())))
                expected.clear();
            EXPECT_EQ(watch.PageAfter(*help, press).toStdString(), expected) << press.where.toStdString();
        }
    }
}

} // namespace help_walk
