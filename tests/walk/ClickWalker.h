#pragma once

// The click walk's hands: real mouse and key events sent through the window where the operator's
// input lands (a site's panes, a dialog), at places computed from the widgets' own geometry, with
// the checks made after each one. The modal windows and pop-ups the input opens go to the
// ModalCloser.

#include "tests/walk/WalkGuards.h"
#include "tests/support/HangLimit.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CPropList;
class CProperty;
class QAbstractItemView;

namespace walk {

class ModalCloser;

class ClickWalker {
public:
    // Workers a step may wait for before the walk goes on without them (a hang).
    static constexpr int kWorkerWaitMs = korvtest::kHangMs;
    // Rows of a list and items of a tree walked at most (the walk's records fit).
    static constexpr int kMostRows = 12;
    // Property rows walked at most in one grid.
    static constexpr int kMostPropertyRows = 80;
    // Screens of a grid walked at most, the wheel turning between them.
    static constexpr int kMostScreens = 6;

    ClickWalker(Findings& findings, StepLog& steps, InputNesting& nesting);
    ~ClickWalker();
    // From now on the modal windows and pop-ups that come up are walked and closed; End stops it.
    void Begin();
    void End();

    // Walks the window's item views, property grids and, when `buttons`, its tool-bar buttons,
    // then its keys. `where` names the window in the steps.
    void WalkWindow(const QString& where, QWidget* root, bool buttons);
    // A site's panes: their lists, then their pages (with one record, then several), then
    // their buttons, then their keys.
    void WalkSite(const QString& where, const QList<QPointer<QWidget>>& panes);
    // The item views of root that are shown and not yet in `walked` (a navigation tree).
    void WalkItemViews(const QString& where, QWidget* root, QSet<const QAbstractItemView*>* walked = nullptr);
    // Selects a second item beside the current one in each multi-selection list of root (Ctrl and
    // a click on its label), so that the pages show the values of several records.
    bool SelectSeveral(const QString& where, QWidget* root);
    void WalkPropLists(const QString& where, QWidget* root);
    // Clicks the label of the last record (a row without rows of its own) of root's first
    // multi-selection list; false when it shows none.
    bool SelectLastRecord(const QString& where, QWidget* root);
    // Types a digit into the first value of root's grids that takes one, as an operator changes a
    // record; false when no grid shows one.
    bool ChangeFirstValue(const QString& where, QWidget* root);
    // Lets queued work run and waits for the workers of every window.
    void Settle();
    // Run after every step has settled (the walk looks for texts asked for and missing there).
    void SetAfterStep(std::function<void()> afterStep) { m_afterStep = std::move(afterStep); }

    // One step: names it, sends the input to the widget under `at` in `surface`, settles.
    void Click(const QString& step, QWidget* surface, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {});
    void Key(const QString& step, QWidget* target, int key, const QString& text = QString());
    // Hovers over a control so that it asks for its tool tip.
    void Hover(const QString& step, QWidget* control);

    Findings& findings() { return m_findings; }
    StepLog& steps() { return m_steps; }
    // Modal windows answered so far: a question asked shows here.
    int Answered() const;
    // Questions answered Cancel so far; while refusing, questions are answered Cancel, not No.
    int Refused() const;
    void SetRefusing(bool refusing);
    // How many modal windows are being walked (one at a time; deeper ones are only closed).
    int ModalWalkDepth() const { return m_modalDepth; }
    void EnterModal() { ++m_modalDepth; }
    void LeaveModal() { --m_modalDepth; }
    void SendKeyTo(QWidget* target, int key, const QString& text = QString());
    // Lets go of the mouse buttons still held (the press that opened a window over the list).
    void ReleaseHeldButtons(QWidget* over);
    // Esc to an open pop-up (a menu, a calendar), as the operator closes it.
    void ClosePopup(QWidget* popup);

private:
    static void SaveShot(const QString& name, QWidget* window);
    static QString PaneStep(const QString& where, const QWidget* pane);
    void WalkItemView(const QString& where, QAbstractItemView* view);
    void WalkPropList(const QString& where, CPropList* grid);
    void WalkPropRows(const QString& name, QPointer<CPropList> grid, const QList<CProperty*>& rows);
    void WalkButtons(const QString& where, QWidget* root);
    void WalkKeys(const QString& where, QWidget* target);
    void CheckRowColours(const QString& where, QAbstractItemView* view);
    void CheckHit(const QString& step, QAbstractItemView* view, const QModelIndex& hit, const QModelIndex& before,
                  int answeredBefore, int refusedBefore, bool mustSelect);
    void SendMouse(QWidget* surface, QPoint at, QEvent::Type type, Qt::MouseButton button,
                   Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    bool WaitForWorkers(int boundMs);
    static bool WaitUntilEnabled(QWidget* widget, int boundMs);
    static int CheckBoxCount(QAbstractItemView* view);

    Findings& m_findings;
    StepLog& m_steps;
    InputNesting& m_nesting;
    std::unique_ptr<ModalCloser> m_modals;
    std::function<void()> m_afterStep;
    int m_modalDepth = 0;
};

// "CPropList 'name'" or the class: how a widget is named in the steps.
QString WidgetName(const QWidget* widget);

} // namespace walk
