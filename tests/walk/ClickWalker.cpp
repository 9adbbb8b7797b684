/*
 * Drives live Qt widgets with synthetic mouse, key, wheel and tool tip events and records a
 * finding when a widget reacts wrongly. The Walk methods pick visible lists, grids and bar
 * controls and turn them into steps; Click and Key name the step in the shared step log, send the
 * input and end in Settle, which waits for workers, closes pop-ups and runs the after-step hook.
 * Input is handled before the send returns and may destroy the very widget being walked, so
 * widgets are held in QPointer and tested again after a step. Begin must run before the walk if
 * modal windows are to be answered and counted.
 */
#include "tests/walk/ClickWalker.h"

#include "tests/walk/ModalCloser.h"
#include "tests/walk/WidgetGeometry.h"

#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/MultiTree.h"
#include "ui/panes/WorkerSlot.h"
#include "ui/propgrid/PropList.h"
#include "ui/propgrid/Property.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <QTreeView>
#include <QWindow>

namespace walk {


QString WidgetName(const QWidget* widget)
{
    return Describe(widget);
}

// ---- input ---------------------------------------------------------------------------------

ClickWalker::ClickWalker(Findings& findings, StepLog& steps, InputNesting& nesting)
    : m_findings(findings), m_steps(steps), m_nesting(nesting)
{
}

// Defined here, where ModalCloser is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete it.
ClickWalker::~ClickWalker() = default;

// The count lives in the closer, so it reads 0 before Begin and again after End. Callers compare a
// value taken before a step with one taken after it.
int ClickWalker::Answered() const
{
    return m_modals ? m_modals->Answered() : 0;
}

int ClickWalker::Refused() const
{
    return m_modals ? m_modals->Refused() : 0;
}

// Reaches only a closer that exists: a call before Begin has no effect and is not remembered for
// later.
void ClickWalker::SetRefusing(bool refusing)
{
    if (m_modals)
        m_modals->SetRefusing(refusing);
}

// A second Begin without End keeps the closer in place, and with it the counts collected so far.
void ClickWalker::Begin()
{
    if (!m_modals)
        m_modals = std::make_unique<ModalCloser>(*this);
}

void ClickWalker::End()
{
    m_modals.reset();
}

// `at` is in the target's own coordinates; the global position is derived from it. sendEvent
// returns only after the handlers have run, so the target may be gone by then and the caller has
// to test its own guarded pointer.
void ClickWalker::SendMouse(QWidget* target, QPoint at, QEvent::Type type, Qt::MouseButton button,
                            Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, modifiers);
    m_nesting.MarkWalkInput();
    QApplication::sendEvent(target, &e);
}

void ClickWalker::Click(const QString& step, QWidget* surface, QPoint at, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers)
{
    m_steps.Set(step);
    // Through the window, as the window system hands the mouse over: the toolkit picks the
    // widget under the point, hands a press a disabled widget refuses on to its parents, grabs
    // the mouse for the release and makes a second press a double click when it comes soon.
    QWidget* top = surface->window();
    // Guarded because the handlers of the move or the press may close the window before the next
    // event goes out.
    QPointer<QWindow> window = top->windowHandle();
    // A top-level widget without a native window cannot take window events, so the child under the
    // point gets them directly. The local position is worked out once, while both widgets are sure
    // to exist.
    if (!window) {
        QWidget* under = surface->childAt(at);
        QPointer<QWidget> target = under ? under : surface;
        const QPoint local = target->mapFrom(surface, at);
        SendMouse(target, local, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, modifiers);
        // By Qt's convention the last argument pair differs between the two events: the held
        // buttons include this button on a press and no longer include it on its release.
        if (target)
            SendMouse(target, local, QEvent::MouseButtonPress, button, button, modifiers);
        if (target)
            SendMouse(target, local, QEvent::MouseButtonRelease, button, Qt::NoButton, modifiers);
        Settle();
        return;
    }
    // Window events count from the top-level widget's corner, so the point is mapped up from the
    // surface first.
    const QPoint inWindow = surface->mapTo(top, at);
    QTest::mouseMove(window, inWindow);
    if (window) {
        m_nesting.MarkWalkInput();
        QTest::mousePress(window, button, modifiers, inWindow);
    }
    if (window) {
        m_nesting.MarkWalkInput();
        QTest::mouseRelease(window, button, modifiers, inWindow);
    }
    // Runs even when the window has gone, since the click may have left workers, pop-ups or queued
    // deletions behind.
    Settle();
}

// With a native window, the target only decides which window gets the key; the window's focus
// decides which widget does. This method does not settle: ClosePopup calls it from within Settle,
// and settling here would make the two call each other.
void ClickWalker::SendKeyTo(QWidget* target, int key, const QString& text)
{
    QPointer<QWidget> to = target;
    // The keys go to the window's focus, as the keyboard's do.
    if (QPointer<QWindow> window = target->window()->windowHandle()) {
        m_nesting.MarkWalkInput();
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key(key), text, Qt::NoModifier);
        if (window)
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key(key), text, Qt::NoModifier);
        return;
    }
    // Without a native window the target itself gets both events. The press may delete it, so the
    // release goes out only if it still exists.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    m_nesting.MarkWalkInput();
    QApplication::sendEvent(to, &press);
    if (!to)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// Asks Qt which buttons it holds as pressed and releases just those. The window is tested again
// for each button because a release can close it.
void ClickWalker::ReleaseHeldButtons(QWidget* over)
{
    QPointer<QWindow> window = over->window()->windowHandle();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!window || !(QGuiApplication::mouseButtons() & button))
            continue;
        m_nesting.MarkWalkInput();
        QTest::mouseRelease(window, button, Qt::NoModifier, over->mapTo(over->window(), over->rect().center()));
    }
}

// Extends the step name while the pop-up closes, so that a finding made meanwhile shows what was
// being closed, then puts the name back for the rest of the step that opened it.
void ClickWalker::ClosePopup(QWidget* popup)
{
    const QString before = m_steps.Current();
    m_steps.Set(before + QStringLiteral(" > Esc to the pop-up ") + WidgetName(popup));
    QPointer<QWidget> open = popup;
    SendKeyTo(popup, Qt::Key_Escape);
    QApplication::processEvents();
    // A pop-up that ignores Esc is closed directly; left open, it would keep catching the input
    // meant for the widgets below.
    if (open && open->isVisible())
        open->close();
    m_steps.Set(before);
}

void ClickWalker::Key(const QString& step, QWidget* target, int key, const QString& text)
{
    m_steps.Set(step);
    SendKeyTo(target, key, text);
    Settle();
}

// Sends the tool tip request straight to the control, without waiting for the toolkit's hover
// delay. It does not settle, so it calls the after-step hook itself.
void ClickWalker::Hover(const QString& step, QWidget* control)
{
    m_steps.Set(step);
    const QPoint at = control->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &help);
    if (m_afterStep)
        m_afterStep();
}

// Returns at once for an enabled widget. Otherwise it handles events in slices of at most 20 ms,
// because whatever enables the widget again needs the event loop; false means that the time ran
// out or the widget was destroyed.
bool ClickWalker::WaitUntilEnabled(QWidget* widget, int boundMs)
{
    QPointer<QWidget> w = widget;
    QElapsedTimer waited;
    waited.start();
    while (w && !w->isEnabled() && !waited.hasExpired(boundMs))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return w && w->isEnabled();
}

bool ClickWalker::WaitForWorkers(int boundMs)
{
    QElapsedTimer waited;
    waited.start();
    // Collects the windows and slots afresh on each call, since the events handled between two
    // calls may create or destroy them.
    const auto busy = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (WorkerSlot* slot : window->findChildren<WorkerSlot*>())
                if (slot->busy())
                    return true;
        return false;
    };
    // Busy is tested before the time, so workers that finish in the last slice still count as
    // finished.
    while (busy()) {
        if (waited.hasExpired(boundMs)) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The order matters: the first round of events lets queued work start its workers, the wait lets
// them end, and the second round handles what they posted. Pop-ups are closed after that, and the
// hook comes last so that it sees the settled state.
void ClickWalker::Settle()
{
    QApplication::processEvents();
    // A device command against nothing ends with its failure; one still running is a finding.
    if (!WaitForWorkers(kWorkerWaitMs))
        m_findings.Add(m_steps.Current(), QStringLiteral("a worker still runs %1 s after the step").arg(kWorkerWaitMs / 1000));
    QApplication::processEvents();
    // A pop-up left open (a menu, a calendar) is closed as the operator closes it.
    for (int i = 0; i < 3; ++i) {
        // Closing one pop-up can uncover another, such as the menu behind a submenu. Three rounds
        // cover that and keep a pop-up that reopens itself from holding the walk forever.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        ClosePopup(popup);
    }
    if (m_afterStep)
        m_afterStep();
}

// ---- what is walked ------------------------------------------------------------------------

void ClickWalker::SaveShot(const QString& name, QWidget* window)
{
    // KORVEL_WALK_SHOTS=<folder> keeps a picture of each site as the walk saw it.
    const QString folder = qEnvironmentVariable("KORVEL_WALK_SHOTS");
    if (folder.isEmpty() || !window)
        return;
    QString file = name;
    // Each run of other characters becomes one dash, so "Site / Pane several" is saved as
    // "Site-Pane-several.png" and no slash from a step name ends up in the path.
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    window->grab().save(folder + u'/' + file + QStringLiteral(".png"));
}

QString ClickWalker::PaneStep(const QString& where, const QWidget* pane)
{
    return where + QStringLiteral(" / ") + ClassName(pane);
}

// Goes over lists and grids twice, because clicks in a grid can bring up new lists, and clicks in
// those can change what the grids show. The shared set keeps a list from being walked twice; grids
// are deliberately taken again. Keys come last, as Enter or Esc may close a dialog.
void ClickWalker::WalkWindow(const QString& where, QWidget* root, bool buttons)
{
    QPointer<QWidget> window = root;
    QSet<const QAbstractItemView*> walked;
    WalkItemViews(where, root, &walked);
    if (window)
        WalkPropLists(where, window);
    if (window)
        WalkItemViews(where, window, &walked);
    if (window)
        WalkPropLists(where, window);
    if (window && buttons)
        WalkButtons(where, window);
    if (window)
        WalkKeys(where, window);
}

// Gathers the views before clicking, since a click may add or delete views while the child list is
// being read. Without a `walked` set, nothing is remembered between calls.
void ClickWalker::WalkItemViews(const QString& where, QWidget* root, QSet<const QAbstractItemView*>* walked)
{
    QList<QPointer<QAbstractItemView>> views;
    QList<QAbstractItemView*> found = root->findChildren<QAbstractItemView*>();
    // findChildren returns descendants only, so a root that is a view itself has to be added by
    // hand.
    if (auto* itself = qobject_cast<QAbstractItemView*>(root))
        found.prepend(itself);
    // Qt's header views are item views too; they are left out so that the walk does not click
    // column headings as if they were rows.
    for (QAbstractItemView* view : found)
        if (view->isVisible() && view->model() && !qobject_cast<QHeaderView*>(view) && !(walked && walked->contains(view)))
            views << view;
    for (const QPointer<QAbstractItemView>& view : views) {
        if (!view || !view->isVisible())
            continue;
        // Noted before its walk starts, so a view whose walk breaks off halfway is not begun again
        // with the same set.
        if (walked)
            walked->insert(view);
        WalkItemView(where, view);
    }
}

void ClickWalker::WalkSite(const QString& where, const QList<QPointer<QWidget>>& panes)
{
    // The lists first, so that the pages show a record; then the pages and what they show
    // now; then the pages with several records; the buttons last (they add and delete).
    QSet<const QAbstractItemView*> walked;
    for (const QPointer<QWidget>& pane : panes)
        if (pane && pane->isVisible())
            WalkItemViews(PaneStep(where, pane), pane, &walked);
    for (const QPointer<QWidget>& pane : panes)
        if (pane && pane->isVisible()) {
            WalkPropLists(PaneStep(where, pane), pane);
            // The grid walk just before may have destroyed the pane, so it is tested once more
            // before its new lists are looked up.
            if (pane)
                WalkItemViews(PaneStep(where, pane), pane, &walked);
        }
    bool several = false;
    // SelectSeveral stands to the left of the ||: the other way round, the first success would
    // short-circuit the call and the remaining panes would get no selection.
    for (const QPointer<QWidget>& pane : panes)
        if (pane && pane->isVisible())
            several = SelectSeveral(PaneStep(where, pane) + QStringLiteral(" / several"), pane) || several;
    if (several && !panes.isEmpty() && panes.front())
        SaveShot(where + QStringLiteral(" several"), panes.front()->window());
    if (several)
        for (const QPointer<QWidget>& pane : panes)
            if (pane && pane->isVisible())
                WalkPropLists(PaneStep(where, pane) + QStringLiteral(" / several selected"), pane);
    for (const QPointer<QWidget>& pane : panes)
        if (pane && pane->isVisible())
            WalkButtons(PaneStep(where, pane), pane);
    for (const QPointer<QWidget>& pane : panes)
        if (pane && pane->isVisible())
            WalkKeys(PaneStep(where, pane), pane);
}

// Takes the grids below root, not root itself. They are listed first and tested again one by one,
// because walking one grid can hide or delete the next.
void ClickWalker::WalkPropLists(const QString& where, QWidget* root)
{
    QList<QPointer<CPropList>> grids;
    for (CPropList* grid : root->findChildren<CPropList*>())
        if (grid->isVisible())
            grids << grid;
    for (const QPointer<CPropList>& grid : grids)
        if (grid && grid->isVisible())
            WalkPropList(where, grid);
}

// Judges a click by comparing the current row before it, the current row now and the row hit. The
// answer counts taken before the click tell whether a question came up meanwhile, which can excuse
// an unchanged row.
void ClickWalker::CheckHit(const QString& step, QAbstractItemView* view, const QModelIndex& hit,
                           const QModelIndex& before, int answeredBefore, int refusedBefore, bool mustSelect)
{
    if (!view || !hit.isValid())
        return;
    const QModelIndex now = view->currentIndex();
    // Columns are ignored: a click in column 2 may make column 0 of the same row current. Two
    // invalid indexes do not count as the same row, so the case of no current item before or after
    // is tested separately below.
    const auto sameRow = [](const QModelIndex& a, const QModelIndex& b) {
        return a.isValid() && b.isValid() && a.row() == b.row() && a.parent() == b.parent();
    };
    if (Refused() != refusedBefore) {
        // The operator refused what the click asked: the old item stays, and stays the one shown.
        const bool hitShown = view->selectionModel() && view->selectionModel()->isSelected(hit.siblingAtColumn(0));
        // With row 2 current and row 5 hit, a refusal must leave row 2 current and row 5
        // unselected. Row 5 being current is reported as such; row 2 current with row 5 still
        // selected is reported as "highlighted". A click on the row that was already current
        // proves nothing and is skipped.
        if (!sameRow(before, hit) && (!sameRow(now, before) || hitShown))
            m_findings.Add(step, QStringLiteral("the click was refused (Cancel), yet \"%1\" is %2, not \"%3\" as before")
                                     .arg(ItemText(hit.siblingAtColumn(0)),
                                          sameRow(now, hit) ? QStringLiteral("the current item") : QStringLiteral("highlighted"),
                                          ItemText(before.siblingAtColumn(0))));
        return;
    }
    if (sameRow(now, hit))
        return;
    // An unchanged row is a finding only where the spot has to select and no modal window was
    // answered during the click.
    if (sameRow(now, before) || (!now.isValid() && !before.isValid())) {
        // Left as it was: a refusal, when a question was asked and answered.
        if (mustSelect && Answered() == answeredBefore)
            m_findings.Add(step, QStringLiteral("the click selects nothing (the current item stays \"%1\")")
                                     .arg(ItemText(before.siblingAtColumn(0))));
        return;
    }
    // Here the current item moved to some third row or was lost. That is reported even for spots
    // that need not select.
    m_findings.Add(step, QStringLiteral("the click selects \"%1\", not the item hit").arg(ItemText(now.siblingAtColumn(0))));
}

void ClickWalker::WalkItemView(const QString& where, QAbstractItemView* view)
{
    QPointer<QAbstractItemView> v = view;
    const QString name = where + QStringLiteral(" / ") + WidgetName(view);
    QWidget* viewport = view->viewport();
    const bool tree = qobject_cast<QTreeView*>(view) != nullptr;
    const bool fullRow = SelectsOnEveryCell(view);
    // A list that never shows a selection (a grid list, a result list) only must not select
    // another row than the one hit.
    // A calendar's day grid moves its month on a click: only the calendar's own rules hold there.
    const bool calendar = qobject_cast<QCalendarWidget*>(view->parentWidget()) != nullptr;
    const bool selects = view->selectionMode() != QAbstractItemView::NoSelection && !calendar;
    // Trees get up to 36 rows (3 * 12), lists up to 12. The indexes are persistent, so they follow
    // rows that move and turn invalid when their row is removed.
    const QList<QPersistentModelIndex> rows = VisibleRows(view, tree ? 3 * kMostRows : kMostRows);
    bool staysDisabled = false;
    // Column by column, so that each click lands on another row than the current one.
    const int columns = rows.isEmpty() || !v ? 0 : v->model()->columnCount(rows.front().parent());
    for (int column = 0; column < columns && v; ++column) {
        if (!ColumnShown(v, column))
            continue;
        for (const QPersistentModelIndex& row : rows) {
            if (!v || !row.isValid())
                continue;
            // The column count came from the first row's parent; a row under another parent may
            // have fewer columns.
            if (column >= v->model()->columnCount(row.parent()))
                continue;
            const QModelIndex cell = QModelIndex(row).siblingAtColumn(column);
            const ItemPlaces places = PlacesOf(v, cell);
            // Only the part of the cell inside the viewport can be clicked, so a cell scrolled
            // wholly out of view is skipped.
            const QRect shown = v->visualRect(cell).intersected(viewport->rect());
            if (shown.isEmpty())
                continue;
            const QString item = QStringLiteral("%1 \"%2\" column %3").arg(name, ItemText(cell)).arg(column);
            struct Spot {
                const char* what;
                QPoint at;
                bool mustSelect;
            };
            std::vector<Spot> spots;
            // Qt's own item delegate insets text by this same style metric plus one pixel.
            const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
            const int textLeft = places.text.left() + margin;
            // Two spots, just inside each end of the label. With the text area at 20, a margin of
            // 3 and a width of 50, the clicks go to x = 25 and x = 71; if the visible cell ends at
            // 60, the second moves to 59. Shorter or empty labels get one click in the middle.
            if (!cell.data(Qt::DisplayRole).toString().isEmpty() && places.textWidth > 6) {
                const int right = std::min(textLeft + places.textWidth - 2, shown.right() - 1);
                // A click in a further column has to select only where the view selects on every
                // cell; the first column has to select in either case.
                spots.push_back({"start of its label", QPoint(textLeft + 2, shown.center().y()), column == 0 || fullRow});
                spots.push_back({"end of its label", QPoint(right, shown.center().y()), column == 0 || fullRow});
            } else {
                spots.push_back({"cell", shown.center(), fullRow});
            }
            for (const Spot& spot : spots) {
                if (!v || !row.isValid())
                    break;
                // The view itself says which item lies at the spot, and this has to be asked
                // before the click, as the click may rebuild or scroll the list.
                const QModelIndex hit = v->indexAt(spot.at);
                const QModelIndex before = v->currentIndex();
                const int answered = Answered();
                const int refused = Refused();
                const QString step = item + QStringLiteral(" / left click on the ") + QLatin1String(spot.what);
                // A list is disabled while its pane works: the operator waits for it.
                const bool enabled = WaitUntilEnabled(v, kWorkerWaitMs);
                // Reported once per view, or every later spot would repeat it. The click is still
                // sent, with the state named in its step, but it no longer has to select anything.
                if (!enabled && !staysDisabled) {
                    staysDisabled = true;
                    m_findings.Add(step, QStringLiteral("the list stays disabled (%1 s waited)").arg(kWorkerWaitMs / 1000));
                }
                Click(enabled ? step : step + QStringLiteral(" (the list is disabled)"), v->viewport(), spot.at);
                if (!calendar)
                    CheckHit(step, v, hit, before, answered, refused, enabled && selects && spot.mustSelect);
            }
            // The box is tried once per row, in the first column. The old state is read just
            // before the click, and any other state afterwards passes, so boxes with three states
            // are covered; a disabled item may keep its state.
            if (v && row.isValid() && !places.check.isEmpty() && column == 0) {
                const QModelIndex again = QModelIndex(row);
                const QVariant was = again.data(Qt::CheckStateRole);
                const bool enabled = again.flags().testFlag(Qt::ItemIsEnabled);
                Click(item + QStringLiteral(" / left click on its check box"), v->viewport(), places.check.center());
                if (v && row.isValid() && enabled && QModelIndex(row).data(Qt::CheckStateRole) == was)
                    m_findings.Add(item + QStringLiteral(" / left click on its check box"),
                                   QStringLiteral("the check box does not change"));
            }
            // The right click comes after the left ones, so a context menu opens on a row already
            // tried. Settle then closes the menu.
            if (v && row.isValid() && column == 0)
                Click(item + QStringLiteral(" / right click"), v->viewport(), spots.front().at, Qt::RightButton);
        }
    }
    if (v)
        CheckRowColours(name, v);
    if (!v)
        return;
    // Keys: a list without check boxes gets none from them (Space ticks only where boxes are).
    const int boxes = CheckBoxCount(v);
    WalkKeys(name, v);
    if (v && boxes == 0 && CheckBoxCount(v) > 0)
        m_findings.Add(name + QStringLiteral(" / key Space"),
                       QStringLiteral("a key puts a check box on an item of a list that has none"));
}

// Counts rows whose check state role holds a value at all; an unticked box holds one too, so it
// counts the same as a ticked one.
int ClickWalker::CheckBoxCount(QAbstractItemView* view)
{
    int count = 0;
    for (const QPersistentModelIndex& row : VisibleRows(view, 3 * kMostRows))
        count += QModelIndex(row).data(Qt::CheckStateRole).isValid() ? 1 : 0;
    return count;
}

// Paints the viewport once and looks for text that cannot be seen: a non-empty label whose whole
// text area has a single colour.
void ClickWalker::CheckRowColours(const QString& where, QAbstractItemView* view)
{
    const QImage picture = view->viewport()->grab().toImage();
    for (const QPersistentModelIndex& row : VisibleRows(view, kMostRows)) {
        const int columns = view->model()->columnCount(row.parent());
        for (int column = 0; column < columns; ++column) {
            if (!ColumnShown(view, column))
                continue;
            const QModelIndex cell = QModelIndex(row).siblingAtColumn(column);
            if (cell.data(Qt::DisplayRole).toString().trimmed().isEmpty())
                continue;
            const ItemPlaces places = PlacesOf(view, cell);
            // Clipped to the picture, so that no pixel outside it is read. Areas under 4 pixels
            // either way are skipped, as such a sliver may hold nothing but background.
            const QRect text = places.text.intersected(picture.rect());
            if (text.width() < 4 || text.height() < 4)
                continue;
            QSet<QRgb> colours;
            // Both loops stop at the second colour, which already proves that something shows, so
            // readable text costs few pixel reads.
            for (int y = text.top(); y <= text.bottom() && colours.size() < 2; ++y)
                for (int x = text.left(); x <= text.right() && colours.size() < 2; ++x)
                    colours.insert(picture.pixel(x, y));
            // The mask drops the alpha byte and the number is padded to six digits: 0xFF0000FF is
            // reported as #0000ff.
            if (colours.size() == 1)
                m_findings.Add(QStringLiteral("%1 \"%2\" column %3").arg(where, ItemText(cell)).arg(column),
                               QStringLiteral("the text and its background are one colour (#%1)")
                                   .arg(*colours.begin() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        }
    }
}

// Alternates between finding rows on the visible screen, clicking them and turning the wheel. It
// ends after six screens, when a screen brings no new row, or when the grid disappears.
void ClickWalker::WalkPropList(const QString& where, CPropList* grid)
{
    QPointer<CPropList> g = grid;
    const QString name = where + QStringLiteral(" / ") + WidgetName(grid);
    QWidget* viewport = grid->viewport();
    // The rows as the grid lays them out, top to bottom; then the wheel shows the rows below.
    QSet<const CProperty*> walked;
    for (int screen = 0; screen < kMostScreens && g && g->isVisible(); ++screen) {
        QList<CProperty*> rows;
        // Probes the middle of the grid every 3 pixels, so one row is usually hit several times
        // and the contains tests drop the repeats. The limit spans all screens: with 75 rows
        // walked, a screen adds at most 5.
        for (int y = 0; y < viewport->height() && walked.size() + rows.size() < kMostPropertyRows; y += 3)
            if (CProperty* row = g->HitTest(QPoint(viewport->width() / 2, y)); row && !rows.contains(row) && !walked.contains(row))
                rows << row;
        if (rows.isEmpty())
            break;
        // Marked before any click, because the clicks may delete rows. The set only compares these
        // pointers and does not read through them.
        for (CProperty* row : rows)
            walked.insert(row);
        WalkPropRows(name, g, rows);
        if (!g || !g->isVisible())
            return;
        m_steps.Set(name + QStringLiteral(" / wheel down"));
        const QPoint at = viewport->rect().center();
        // Qt counts 120 per wheel notch and a negative value turns down, so this is three notches.
        QWheelEvent wheel(QPointF(at), viewport->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -3 * 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        m_nesting.MarkWalkInput();
        QApplication::sendEvent(viewport, &wheel);
        Settle();
    }
    if (g && g->isVisible())
        WalkKeys(name, g);
}

// Clicks each row at nine spots in a fixed order. The rows are plain pointers that a click can
// leave dangling, so the grid is asked whether it still holds a row before that row is used.
void ClickWalker::WalkPropRows(const QString& name, QPointer<CPropList> g, const QList<CProperty*>& rows)
{
    QWidget* viewport = g->viewport();
    for (CProperty* row : rows) {
        if (!g || !g->isVisible())
            return;
        // ContainsProperty has to come first: it only gets the pointer, while IsVisible reads the
        // row and needs it to be alive.
        if (!g->ContainsProperty(row) || !row->IsVisible())
            continue;
        // Read afresh for each row, since earlier clicks may have folded a group or scrolled the
        // grid and moved the rows.
        const int y = row->GetRect().center().y();
        if (y < 0 || y >= viewport->height())
            continue;
        const RowSpans spans = SpansOf(g, row, y);
        const int nameFirst = spans.nameFirst, nameLast = spans.nameLast;
        const int valueFirst = spans.valueFirst, valueLast = spans.valueLast;
        QString state = row->IsGroup() ? QStringLiteral("group") : QStringLiteral("row");
        if (!row->IsEnabled())
            state += QStringLiteral(", disabled");
        const QString item = QStringLiteral("%1 / %2 \"%3\"").arg(name, state, row->GetName());
        struct Spot {
            const char* what;
            int x;
            Qt::MouseButton button;
        };
        // The value first while another row is current, then the name and the value again (an
        // editor is open by then); the left of the value (a check box ticked or unticked) and its
        // middle once more in that state; the ends; the right button.
        const int middle = (valueFirst + valueLast) / 2;
        const Spot spots[] = {
            {"left click on the middle of its value", middle, Qt::LeftButton},
            {"left click on its name", nameFirst + 2, Qt::LeftButton},
            {"left click on the middle of its value after its name", middle, Qt::LeftButton},
            {"left click on the left of its value", valueFirst + 2, Qt::LeftButton},
            {"left click on the middle of its value after its left", middle, Qt::LeftButton},
            {"left click on the right of its value", valueLast - 2, Qt::LeftButton},
            {"left click on the end of its name", nameLast - 2, Qt::LeftButton},
            {"right click on its name", nameFirst + 2, Qt::RightButton},
            {"right click on its value", valueFirst + 2, Qt::RightButton},
        };
        for (const Spot& spot : spots) {
            if (!g || !g->isVisible() || !g->ContainsProperty(row))
                break;
            // Drops the spots of a missing span. Ends of -1 and -1 give -1 for the middle, 1 for
            // the left and -3 for the right, all below 2.
            if (spot.x < 2)
                continue;
            Click(item + QStringLiteral(" / ") + QLatin1String(spot.what), g->viewport(), QPoint(spot.x, y), spot.button);
        }
    }
}

// Lists the controls of the visible bars first, as a click may rebuild a bar. Each one still shown
// is hovered over, disabled ones included; only enabled buttons are clicked, so other controls get
// no more than the hover.
void ClickWalker::WalkButtons(const QString& where, QWidget* root)
{
    QList<QPointer<QWidget>> controls;
    for (CPaneBarBase* bar : root->findChildren<CPaneBarBase*>())
        if (bar->isVisible())
            for (QWidget* control : bar->Controls())
                controls << control;
    for (const QPointer<QWidget>& control : controls) {
        if (!control || !control->isVisible())
            continue;
        const QString step = QStringLiteral("%1 / %2 %3").arg(where, WidgetName(control)).arg(ControlId(control));
        Hover(step + QStringLiteral(" / hover"), control);
        // Hovering may have destroyed the control. Both casts give null for a null pointer, and
        // the test below checks the control again before clicking.
        const bool button = dynamic_cast<CExButton*>(control.data()) || qobject_cast<QAbstractButton*>(control.data());
        if (control && button && control->isEnabled())
            Click(step + QStringLiteral(" / left click"), control, control->rect().center());
    }
}

// Sends four keys in a fixed order and stops as soon as the target is gone or hidden, which Enter
// or Esc may well cause.
void ClickWalker::WalkKeys(const QString& where, QWidget* target)
{
    struct Press {
        const char* name;
        int key;
        const char* text;
    };
    const Press presses[] = {
        {"Space", Qt::Key_Space, " "}, {"Enter", Qt::Key_Return, "\r"}, {"Esc", Qt::Key_Escape, ""}, {"7", Qt::Key_7, "7"}};
    QPointer<QWidget> root = target;
    for (const Press& press : presses) {
        if (!root || !root->isVisible())
            return;
        // Looked up again for each key, because the one before may have opened an editor or moved
        // the focus. A focus outside the target is passed over in favour of the target itself.
        QWidget* focus = QApplication::focusWidget();
        QWidget* to = focus && (focus == root || root->isAncestorOf(focus)) ? focus : root.data();
        Key(where + QStringLiteral(" / key ") + QLatin1String(press.name), to, press.key, QLatin1String(press.text));
    }
}

// "Last" means the last childless row among the 36 that VisibleRows may return, not the last in
// the model. Trees without such a row are passed over.
bool ClickWalker::SelectLastRecord(const QString& where, QWidget* root)
{
    for (CMultiTree* tree : root->findChildren<CMultiTree*>()) {
        if (!tree->isVisible())
            continue;
        QModelIndex last;
        for (const QPersistentModelIndex& row : VisibleRows(tree, 3 * kMostRows))
            if (!tree->model()->hasChildren(QModelIndex(row)))
                last = QModelIndex(row);
        if (!last.isValid())
            continue;
        const ItemPlaces places = PlacesOf(tree, last);
        Click(QStringLiteral("%1 / %2 \"%3\" / click on its label").arg(where, WidgetName(tree), ItemText(last)),
              tree->viewport(), QPoint(places.text.left() + 4, tree->visualRect(last).center().y()));
        // Returning right after the click also keeps the loop from going on with trees that the
        // click may have deleted. True says that a record was clicked, not that it got selected.
        return true;
    }
    return false;
}

// Scans only the visible part of each grid, every 3 pixels from the top, for an enabled row that
// is no group and has a value area. True means that the input was sent; whether the value changed
// is not checked.
bool ClickWalker::ChangeFirstValue(const QString& where, QWidget* root)
{
    for (CPropList* grid : root->findChildren<CPropList*>()) {
        if (!grid->isVisible())
            continue;
        QWidget* viewport = grid->viewport();
        for (int y = 0; y < viewport->height(); y += 3) {
            CProperty* row = grid->HitTest(QPoint(viewport->width() / 2, y));
            if (!row || row->IsGroup() || !row->IsEnabled())
                continue;
            const int at = row->GetRect().center().y();
            const RowSpans spans = SpansOf(grid, row, at);
            if (spans.valueFirst < 0)
                continue;
            QPointer<CPropList> g = grid;
            // The step text is built before the click, so the row's name is not needed afterwards,
            // when the row may no longer exist.
            const QString step = QStringLiteral("%1 / %2 / row \"%3\"").arg(where, WidgetName(grid), row->GetName());
            Click(step + QStringLiteral(" / left click on its value"), viewport, QPoint(spans.valueFirst + 2, at));
            // The click comes first so that an editor can open and take the digit. The grid is
            // tested in between, as the click may have destroyed it.
            if (g)
                Key(step + QStringLiteral(" / key 7"), g, Qt::Key_7, QStringLiteral("7"));
            return true;
        }
    }
    return false;
}

bool ClickWalker::SelectSeveral(const QString& where, QWidget* root)
{
    bool selected = false;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        // A CMultiTree qualifies by its type, whatever selection mode it reports; other views must
        // use Qt's extended selection, where Ctrl and a click add a row.
        const bool several = qobject_cast<CMultiTree*>(view) || view->selectionMode() == QAbstractItemView::ExtendedSelection;
        if (!view->isVisible() || qobject_cast<QHeaderView*>(view) || !several)
            continue;
        // Two records: rows without rows of their own (a tree's branches are folders).
        QList<QPersistentModelIndex> rows;
        for (const QPersistentModelIndex& row : VisibleRows(view, 3 * kMostRows))
            if (rows.size() < 2 && !view->model()->hasChildren(QModelIndex(row)))
                rows << row;
        if (rows.size() < 2)
            continue;
        QPointer<QAbstractItemView> v = view;
        const QString name = where + QStringLiteral(" / ") + WidgetName(view);
        // The plain first click starts a new selection and the Ctrl click adds the second row.
        // Positions are computed inside the loop because the first click may scroll or relayout
        // the view.
        for (int i = 0; i < 2 && v; ++i) {
            if (!rows[i].isValid())
                break;
            const ItemPlaces places = PlacesOf(v, QModelIndex(rows[i]));
            const QPoint at(places.text.left() + 4, v->visualRect(QModelIndex(rows[i])).center().y());
            Click(QStringLiteral("%1 \"%2\" / %3click on its label").arg(name, ItemText(QModelIndex(rows[i])),
                                                                         i ? QStringLiteral("Ctrl+") : QString()),
                  v->viewport(), at, Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier);
        }
        // Set once a view offered two records and the clicks were tried; it does not confirm that
        // both ended up selected.
        selected = true;
    }
    return selected;
}

} // namespace walk
