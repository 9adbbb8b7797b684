#pragma once

// The operator's hands on a record site shown in a window: clicks on a tree item's label, the
// context menu of a right click with one of its items chosen, tool-bar buttons, typing into a
// page's row, and what the page shows.

#include "access/personnel/frame/RecordPaneBase.h"
#include "communication/tests/CommTestSupport.h"
#include "tests/support/HelpTopicHost.h"
#include "tests/support/ModalAnswer.h"
#include "ui/ExMessageBox.h"
#include "ui/frame/CommandTarget.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/panes/MultiTree.h"
#include "ui/propgrid/DockPropPane.h"
#include "ui/propgrid/tests/PropGridMouse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <map>

namespace frame_input {

// The start of an item's label (its picture), where a click selects it.
inline QPoint LabelPoint(CMultiTree& tree, QTreeWidgetItem* item)
{
    tree.scrollToItem(item);
    const QRect rect = tree.visualItemRect(item);
    return {rect.left() + 3, rect.center().y()};
}

inline void ClickItemLabel(CMultiTree& tree, QTreeWidgetItem* item)
{
    const QPoint at = LabelPoint(tree, item);
    ClickThroughWindow(tree.viewport(), at, Qt::LeftButton, at);
}

// Right-clicks an item's label through the window, which opens the context menu after the press
// as the window system does; in the menu the item of `command` is clicked (0: the menu is closed).
// Whether a menu opened.
inline bool ChooseFromItemMenu(CMultiTree& tree, QTreeWidgetItem* item, unsigned command)
{
    bool opened = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        opened = true;
        for (QAction* action : menu->actions())
            if (command != 0 && !action->isSeparator() && action->data().toUInt() == command && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
    watcher.start(5);
    const QPoint at = LabelPoint(tree, item);
    ClickThroughWindow(tree.viewport(), at, Qt::RightButton, at);
    return opened;
}

// Right-clicks an item's label as ChooseFromItemMenu does and reads the menu that opens: each
// shown command item and whether it is enabled. The menu is closed again.
inline std::map<unsigned, bool> ItemMenuStates(CMultiTree& tree, QTreeWidgetItem* item)
{
    std::map<unsigned, bool> states;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watcher.stop();
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                states[action->data().toUInt()] = action->isEnabled();
        menu->close();
    });
    watcher.start(5);
    const QPoint at = LabelPoint(tree, item);
    ClickThroughWindow(tree.viewport(), at, Qt::RightButton, at);
    return states;
}

using commtest::BarControl;
using commtest::ButtonEnabled;
using commtest::ClickButton;

// A property page's Save button.
inline QWidget* SaveButton(CDockPropPane& page)
{
    return BarControl(page.ToolBar(), CDockPropPane::kCmdSave);
}

// Clicks a page's Save button, which must be enabled, and answers each message box it shows with
// its default button, until `done` holds. The messages' texts.
inline QStringList ClickSaveTakingMessages(CDockPropPane& page, const std::function<bool()>& done)
{
    QStringList said;
    testsupport::ModalAnswer box(
        "a message of the save", testsupport::IsWindowOf<CExMessageBox>,
        [&said](QWidget* w) {
            said << static_cast<CExMessageBox*>(w)->Text();
            static_cast<CExMessageBox*>(w)->accept();
            return true;
        },
        testsupport::ModalAnswer::kEvery);
    QWidget* save = SaveButton(page);
    EXPECT_TRUE(save != nullptr && save->isEnabled()) << "Save is offered";
    if (save == nullptr || !save->isEnabled())
        return said;
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    EXPECT_TRUE(commtest::WaitUntil(done, commtest::kWaitMs)) << "the save ended";
    return said;
}

// Clicks a row's value, selects what its editor holds and types text over it, then Return.
inline void TypeIntoRow(CPropList& grid, CProperty* row, const QString& text)
{
    QLineEdit* line = ClickRowValue(grid, row);
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

// The rows a page's grid shows (none while the grid itself is hidden).
inline int VisibleRows(CDockPropPane& page)
{
    CPropList& grid = page.PropList();
    return grid.isVisibleTo(&page) ? grid.GetTotalItems(false) : 0;
}

// What the Stop question saw of a running walk: whether the worker waited at its gate, the count
// when it did and the count just before OK, with the question's text.
struct StopQuestionHold {
    bool held = false;
    int atQuestion = -1;
    int beforeAnswer = -1;
    QString text;
};

// Clicks the pane's Stop button while a walk runs and answers OK once the worker waits at its gate
// (the record under way ends first) and `looks` more looks have passed. count reads what the walk
// changes (rows in the database).
inline StopQuestionHold HoldTheStopQuestion(RecordPaneBase& pane, const std::function<int()>& count,
                                            int looks = commtest::kHeldLooks)
{
    const commtest::HeldStop<int> seen = commtest::AnswerStopWhenHeld<int>(
        pane.Worker(), 0, count, [&] { EXPECT_TRUE(ClickButton(pane.Bar(), pane.StopCommand())); }, looks);
    return {seen.held, seen.atGate, seen.beforeAnswer, seen.text};
}

} // namespace frame_input
