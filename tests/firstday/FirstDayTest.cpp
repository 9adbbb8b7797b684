// A new operator's first day: the program with both plug-ins, every site that a subsystem offers
// through its tabs, navigation trees, menus and tool bar, at the two window sizes operators
// commonly have. No header, tree label, form label or property name may be cut at the default
// layout, the month calendars show the whole week, and no two commands of one tool bar show the
// same picture. Each site is rendered to build/test-output/first-day/ to be looked at.
#include "access/shell/tests/program/PluginProgramRun.h"

#include "core/Language.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/ExButton.h"
#include "ui/calendar/ExCalendar.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"
#include "ui/skin/Picture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyleOptionHeader>
#include <QTreeView>
#include <map>
#include <set>

namespace {

struct WindowSize {
    int width, height;
};
const WindowSize kWindowSizes[] = {{1600, 1000}, {1280, 800}};

QString OutputFolder()
{
    return TestOutputDir() + QStringLiteral("/first-day");
}

// Where a widget sits, for the failure lines.
QString Where(const QWidget* w)
{
    QStringList path;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()));
    return path.join(u'/');
}

bool Shown(const QWidget* w)
{
    return w->isVisible() && w->width() > 0 && w->height() > 0;
}

// A header paints its title into the label rectangle of its style and elides what does not fit.
void CheckHeaders(QWidget* root, QStringList& cut)
{
    for (QHeaderView* header : root->findChildren<QHeaderView*>()) {
        if (!Shown(header) || !header->model())
            continue;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
                continue;
            const QString title = header->model()->headerData(section, header->orientation()).toString();
            if (title.isEmpty())
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = section;
            option.text = title;
            option.rect = QRect(0, 0, header->sectionSize(section), header->height());
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
                option.sortIndicator = QStyleOptionHeader::SortDown;
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            const int needed = header->fontMetrics().horizontalAdvance(title);
            if (needed > label.width())
                cut << QStringLiteral("header %1 \"%2\": %3 of %4 px").arg(Where(header), title).arg(label.width()).arg(needed);
        }
    }
}

// A tree item shows its icon and text in the rectangle of its cell; the delegate says what it needs.
void CheckTrees(QWidget* root, QStringList& cut)
{
    for (QTreeView* tree : root->findChildren<QTreeView*>()) {
        if (!Shown(tree) || !tree->model())
            continue;
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.font = tree->font();
        option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(16, 16);
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
            for (int column = 0; column < tree->model()->columnCount(index.parent()); ++column) {
                const QModelIndex cell = index.siblingAtColumn(column);
                const QString text = cell.data().toString();
                if (text.isEmpty() || tree->isColumnHidden(column))
                    continue;
                const int needed = tree->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
                const int room = tree->visualRect(cell).width();
                if (needed > room)
                    cut << QStringLiteral("tree %1 \"%2\": %3 of %4 px").arg(Where(tree), text).arg(room).arg(needed);
            }
        }
    }
}

// A label, check box or radio button clips what its rectangle does not hold.
void CheckLabels(QWidget* root, QStringList& cut)
{
    const auto check = [&cut](QWidget* w, const QString& text) {
        if (Shown(w) && !text.isEmpty() && w->sizeHint().width() > w->width())
            cut << QStringLiteral("label %1 \"%2\": %3 of %4 px").arg(Where(w), text).arg(w->width()).arg(w->sizeHint().width());
    };
    for (QLabel* label : root->findChildren<QLabel*>())
        if (!label->wordWrap() && label->pixmap().isNull())
            check(label, label->text());
    for (QAbstractButton* box : root->findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))
            check(box, box->text());
}

// The property grids mark the names they had to cut when they paint; the picture was just taken.
void CheckPropertyNames(QWidget* root, QStringList& cut)
{
    for (CPropList* grid : root->findChildren<CPropList*>()) {
        if (!Shown(grid))
            continue;
        std::vector<CProperty*> rows;
        for (int i = 0; i < grid->GetPropertyCount(); ++i)
            rows.push_back(grid->GetProperty(i));
        for (size_t i = 0; i < rows.size(); ++i) {
            for (int k = 0; k < rows[i]->GetSubItemsCount(); ++k)
                rows.push_back(rows[i]->GetSubItem(k));
            if (rows[i]->IsNameTruncated())
                cut << QStringLiteral("property name %1 \"%2\"").arg(Where(grid), rows[i]->GetName());
        }
    }
}

// A month calendar shows the whole week, each weekday's name whole.
void CheckCalendars(QWidget* root, QStringList& cut)
{
    for (CalendarWidgetBase* calendar : root->findChildren<CalendarWidgetBase*>()) {
        if (!Shown(calendar))
            continue;
        const CalendarMonthModel& model = calendar->Model();
        if (model.VisibleColumns(calendar->viewport()->width()) < 7)
            cut << QStringLiteral("calendar %1 shows %2 of 7 weekdays")
                       .arg(Where(calendar))
                       .arg(model.VisibleColumns(calendar->viewport()->width()));
        for (unsigned d = 0; d < 7; ++d) {
            const QString name = LangText(0, 0, 5000 + d);
            if (calendar->fontMetrics().horizontalAdvance(name) + 2 * CalendarMonthModel::kMarginX > model.CellWidth())
                cut << QStringLiteral("calendar %1 \"%2\"").arg(Where(calendar), name);
        }
    }
}

// Buttons of one bar whose normal pictures in the skin are the same pixels.
void CheckToolBarPictures(QWidget* root, QStringList& same)
{
    std::map<QWidget*, std::vector<CExButton*>> bars;
    for (CExButton* button : root->findChildren<CExButton*>())
        bars[button->parentWidget()].push_back(button);
    const QImage& skin = g_picture.Image();
    for (const auto& [bar, buttons] : bars) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            const QRect a(buttons[i]->ImageOrigin(), buttons[i]->Placement().size());
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                const QRect b(buttons[j]->ImageOrigin(), buttons[j]->Placement().size());
                if (skin.copy(a) == skin.copy(b))
                    same << QStringLiteral("%1: commands %2 and %3 show the same picture (%4,%5) and (%6,%7)")
                                .arg(Where(bar))
                                .arg(ControlId(buttons[i]))
                                .arg(ControlId(buttons[j]))
                                .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
            }
        }
    }
}

// The site commands a subsystem offers on its current tab: its tree items, menus and tool bar.
std::set<unsigned> OfferedSites(CKorvelFrame* frame)
{
    std::set<unsigned> commands;
    const auto take = [&commands](unsigned id) {
        if (id >= kSiteCommandBase && id <= kSiteCommandBase + 0xFF)
            commands.insert(id);
    };
    if (QWidget* left = frame->CurrentLeftPane())
        for (QTreeView* tree : left->findChildren<QTreeView*>())
            for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
                take(i.data(Qt::UserRole).toUInt());
    std::vector<QMenu*> menus;
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu())
            menus.push_back(a->menu());
    for (size_t m = 0; m < menus.size(); ++m)
        for (QAction* a : menus[m]->actions()) {
            if (a->menu())
                menus.push_back(a->menu());
            take(a->data().toUInt());
        }
    for (CExButton* button : frame->findChildren<CExButton*>())
        take(unsigned(ControlId(button)));
    return commands;
}

void WaitForSite(CDockSiteBase* site)
{
    // The device set-up sites search the network, other sites load their lists: wait until no
    // pane of the site is disabled for a running worker.
    EXPECT_TRUE(PluginProgramRun::WaitForSearch(site));
    QDeadlineTimer deadline(PluginProgramRun::kWorkerWaitMs);
    const auto busy = [site] {
        for (QWidget* w : site->findChildren<QAbstractItemView*>())
            if (w->isVisible() && !w->isEnabled())
                return true;
        return false;
    };
    while (busy() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

} // namespace

TEST(FirstDay, EverySiteShowsItsTextsWholeAndItsCommandsApart)
{
    PluginProgramRun run({QStringLiteral("Velmora"), QStringLiteral("Quentil")});
    CKorvelApp& app = run.App();
    ASSERT_EQ(app.InitInstance(), 1);
    ASSERT_EQ(app.SubSystems().size(), 2);
    CKorvelFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    GetVersionControl()->m_bExpertMode = 1;
    QDir().mkpath(OutputFolder());
    frame->showNormal();

    int shots = 0;
    QStringList cut, same;
    for (CSubSystem* subsystem : app.SubSystems()) {
        const int system = subsystem->GetSystemID();
        app.ActivateSubSystem(system);
        ASSERT_EQ(app.ActiveSubSystem(), subsystem);
        std::vector<int> tabs(size_t(subsystem->GetTabCount()));
        subsystem->GetTabList(tabs.data(), int(tabs.size()));
        for (int tab : tabs) {
            frame->OnCmdMsg(kTabCommandBase + unsigned(tab));
            QApplication::processEvents();
            const std::set<unsigned> sites = OfferedSites(frame);
            EXPECT_FALSE(sites.empty()) << std::hex << system << " tab " << tab;
            for (unsigned command : sites) {
                const int site = int(command - kSiteCommandBase);
                frame->OnCmdMsg(command);
                QApplication::processEvents();
                CDockSiteBase* shown = frame->CurrentSite();
                if (!shown)
                    continue;  // a number that builds nothing
                for (const WindowSize& size : kWindowSizes) {
                    const QString name = QStringLiteral("%1-site%2-%3x%4")
                                             .arg(system, 0, 16).arg(site).arg(size.width).arg(size.height);
                    SCOPED_TRACE(name.toStdString());
                    frame->resize(size.width, size.height);
                    QApplication::processEvents();
                    WaitForSite(shown);
                    EXPECT_TRUE(frame->grab().save(OutputFolder() + u'/' + name + QStringLiteral(".png")));
                    ++shots;
                    QStringList found;
                    CheckHeaders(frame, found);
                    CheckTrees(frame, found);
                    CheckLabels(frame, found);
                    CheckPropertyNames(frame, found);
                    CheckCalendars(frame, found);
                    for (const QString& line : found)
                        cut << name + QStringLiteral(": ") + line;
                    QStringList twins;
                    CheckToolBarPictures(frame, twins);
                    for (const QString& line : twins)
                        same << name + QStringLiteral(": ") + line;
                }
            }
        }
    }
    EXPECT_GT(shots, 60) << "every site of both subsystems at both sizes";
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut texts:\n" << cut.join(u'\n').toStdString();
    EXPECT_TRUE(same.isEmpty()) << same.join(u'\n').toStdString();
    EXPECT_TRUE(run.unexpected.isEmpty()) << run.unexpected.join(u',').toStdString();
}
