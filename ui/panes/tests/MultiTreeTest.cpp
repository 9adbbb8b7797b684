/*
 * Drives CMultiTree with synthesized mouse and key input and with direct calls, and checks the
 * selection, the caret, the folding and the notices its owner gets. The shared fixture puts a
 * small tree under an owner that records each notice code and can refuse a change. A change by the
 * operator is asked about with -450 and reported with -451 once done, so a refusal must leave
 * selection, caret and folding as they were. Setup can send notices too, which is why the recorded
 * codes are cleared before the step under test.
 */
#include "ui/panes/MultiTree.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Records the notices in the order they come and answers only the asking one with veto: 0 lets the
// change go ahead, 1 refuses it. Any other code gets 0.
class Owner : public QWidget, public IMultiTreeOwner {
public:
    int OnTreeNotify(CMultiTree* tree, int code) override
    {
        // Checked inside the callback, because the tree is asked here about the very notice it is
        // sending.
        EXPECT_TRUE(tree->IsEmulatedNotify());
        codes.push_back(code);
        return code == CMultiTree::kSelChanging ? veto : 0;
    }
    std::vector<int> codes;
    int veto = 0;
};

// Root "A" with children A1..A3, then B, C, D at top level.
struct Fixture {
    Fixture()
    {
        owner.resize(240, 300);
        tree = new CMultiTree(&owner, 5);
        tree->setGeometry(0, 0, 240, 300);
        a = new QTreeWidgetItem(tree, {"A"});
        for (int i = 1; i <= 3; ++i)
            children.push_back(new QTreeWidgetItem(a, {QString("A%1").arg(i)}));
        b = new QTreeWidgetItem(tree, {"B"});
        c = new QTreeWidgetItem(tree, {"C"});
        d = new QTreeWidgetItem(tree, {"D"});
        // With A unfolded the display order is A, A1, A2, A3, B, C, D. The ranges and arrow steps
        // expected in the tests count on it.
        a->setExpanded(true);
        owner.show();
        // The window has to be on screen before a test asks for item rectangles and clicks into
        // them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner, korvtest::kHangMs));
    }
    // A point 6 right and 4 down from the corner of the item's rectangle, which begins right of
    // the indent and the expand button, so a click there selects the item instead of folding it.
    QPoint At(QTreeWidgetItem* item) const { return tree->visualItemRect(item).topLeft() + QPoint(6, 4); }
    void Click(QTreeWidgetItem* item, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, At(item));
    }
    // Goes by the tree's own list, which leaves out items inside folded branches; SelectedAnywhere
    // reads the flag of each item instead. Both give the names in display order, so tests can
    // compare them with plain lists.
    QStringList Selected() const
    {
        QList<QTreeWidgetItem*> list;
        tree->GetSelectedList(list);
        QStringList names;
        for (auto* item : list)
            names << item->text(0);
        return names;
    }
    // Also the items inside folded branches.
    QStringList SelectedAnywhere() const
    {
        QStringList names;
        // An unselected item adds an empty name, which the next step takes out again. The
        // fixture's items all have a label, so no selected one is lost.
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            names << ((*it)->isSelected() ? (*it)->text(0) : QString());
        names.removeAll(QString());
        return names;
    }
    // Searches every level, folded branches included, and gives null for an unknown name. The
    // fixture's labels are unique, so the first match is the only one.
    QTreeWidgetItem* Item(const QString& name) const
    {
        const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    Owner owner;
    CMultiTree* tree;
    QTreeWidgetItem *a, *b, *c, *d;
    std::vector<QTreeWidgetItem*> children;
};

// Follows the selection through plain, Ctrl, Shift and Ctrl+Shift clicks on one tree, so each
// click starts from what the one before it left.
TEST(MultiTree, ClicksSelectOneToggleAndRanges)
{
    Fixture f;
    f.Click(f.b);
    EXPECT_EQ(f.Selected(), QStringList({"B"}));
    EXPECT_EQ(f.owner.codes, (std::vector<int>{-450, -451}));

    f.Click(f.b, Qt::ControlModifier);
    EXPECT_TRUE(f.Selected().isEmpty());
    EXPECT_EQ(f.tree->GetFocusedItem(), f.b) << "Ctrl+click leaves the caret on the item";
    EXPECT_EQ(f.owner.codes.back(), -451);

    f.Click(f.a);
    f.Click(f.b, Qt::ShiftModifier);  // A, A1, A2, A3, B
    EXPECT_EQ(f.Selected(), QStringList({"A", "A1", "A2", "A3", "B"}));
    f.Click(f.d);
    f.Click(f.c, Qt::ControlModifier);
    // The Ctrl+click has moved the start of the range to C, so the range is C to D. Counted from
    // the earlier plain click on D, it would hold D alone.
    f.Click(f.d, Qt::ShiftModifier);
    EXPECT_EQ(f.Selected(), QStringList({"C", "D"}));
    f.Click(f.children[0], Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.Selected(), QStringList({"A1", "A2", "A3", "B", "C", "D"})) << "Ctrl+Shift keeps the others";
}

TEST(MultiTree, ArrowsMoveOneSelectionAndShiftExtends)
{
    Fixture f;
    f.tree->setFocus();
    ASSERT_TRUE(f.tree->SelectOneItem(f.b));
    QTest::keyClick(f.tree, Qt::Key_Down);
    EXPECT_EQ(f.Selected(), QStringList({"C"}));
    // Two steps up from C pass B and land on A3, the last child of the unfolded A: the arrows
    // follow the display order, not the level.
    QTest::keyClick(f.tree, Qt::Key_Up);
    QTest::keyClick(f.tree, Qt::Key_Up);
    EXPECT_EQ(f.Selected(), QStringList({"A3"}));
    QTest::keyClick(f.tree, Qt::Key_Down, Qt::ShiftModifier);
    // The range keeps its start at A3 while the caret moves on, first to B and then to C, which
    // makes three selected items.
    QTest::keyClick(f.tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.Selected(), QStringList({"A3", "B", "C"}));
    EXPECT_EQ(f.tree->GetSelectedCount(), 3);
}

TEST(MultiTree, RefusalStopsEveryKindOfChange)
{
    Fixture f;
    ASSERT_TRUE(f.tree->SelectOneItem(f.children[1]));
    // Set only now, because the selection made above needs the owner's consent.
    f.owner.veto = 1;
    f.owner.codes.clear();
    const QStringList before = f.Selected();

    f.Click(f.c);
    f.Click(f.c, Qt::ControlModifier);
    f.Click(f.d, Qt::ShiftModifier);
    f.tree->setFocus();
    QTest::keyClick(f.tree, Qt::Key_Down);
    EXPECT_FALSE(f.tree->SelectOneItem(f.b));
    f.tree->SelectInvert();
    f.tree->SelectAll(true);
    // Left folds only when the caret is on the unfolded item itself; on a child it would go to the
    // parent. NoUpdate moves the caret there without touching the selection. The fold would hide
    // the selected A2 and so deselect it, which is why the owner is asked about it.
    f.tree->setCurrentItem(f.a, 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(f.tree, Qt::Key_Left);  // fold A, whose child is selected

    EXPECT_EQ(f.Selected(), before);
    EXPECT_TRUE(f.a->isExpanded()) << "the fold was refused";
    for (int code : f.owner.codes)
        EXPECT_EQ(code, -450) << "nothing changed, so nothing is reported as changed";
    // The loop above also passes on an empty list, so this makes sure that the owner was asked at
    // all.
    EXPECT_FALSE(f.owner.codes.empty());
}

TEST(MultiTree, FoldingDeselectsHiddenItemsAndMovesTheCaret)
{
    Fixture f;
    ASSERT_TRUE(f.tree->SelectOneItem(f.children[2]));
    f.owner.codes.clear();
    f.tree->setFocus();
    f.tree->setCurrentItem(f.children[2], 0, QItemSelectionModel::NoUpdate);
    f.tree->setCurrentItem(f.a, 0, QItemSelectionModel::NoUpdate);
    f.tree->setCurrentItem(f.children[2], 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(f.tree, Qt::Key_Left);  // on a child: moves to A
    EXPECT_EQ(f.tree->GetFocusedItem(), f.a);
    f.tree->SelectAll(false);
    ASSERT_TRUE(f.tree->SelectOneItem(f.children[0]));
    f.tree->SetItemState(f.a, TVIS_FOCUSED, TVIS_FOCUSED, false);
    // The caret has to start on A1, inside the branch about to be folded; otherwise the check that
    // it ends on A would prove nothing.
    f.tree->SetItemState(f.children[0], TVIS_FOCUSED, TVIS_FOCUSED, false);
    // The point is 8 pixels left of A's rectangle and 4 below its top, on the expand button, so
    // the click folds A without selecting it.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.tree->visualItemRect(f.a).topLeft() - QPoint(8, -4));
    EXPECT_FALSE(f.a->isExpanded());
    EXPECT_EQ(f.tree->GetFocusedItem(), f.a) << "the caret leaves the folded branch for its root";
    EXPECT_EQ(f.tree->GetSelectedCount(), 0);
    EXPECT_TRUE(f.children[0]->isSelected() == false);
    EXPECT_EQ(f.owner.codes.back(), -451);
}

// One thing the operator does: a button pressed, moved with the button held or released over
// an item (shifted by a few pixels), or a key typed.
struct Input {
    enum Kind { Press, Move, Release, Key } kind;
    const char* item = nullptr;
    int shake = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers = {};
    Qt::MouseButton button = Qt::LeftButton;
};
Input Press(const char* item, Qt::KeyboardModifiers m = {}) { return {Input::Press, item, 0, 0, m}; }
Input MoveTo(const char* item, int shake = 0, Qt::KeyboardModifiers m = {}) { return {Input::Move, item, shake, 0, m}; }
Input Release(const char* item, int shake = 0, Qt::KeyboardModifiers m = {}) { return {Input::Release, item, shake, 0, m}; }
Input Type(int key, Qt::KeyboardModifiers m = {}) { return {Input::Key, nullptr, 0, key, m}; }

// Plays one input on the tree: mouse events go to the viewport, where the item coordinates count,
// and keys go to the tree itself. A key names no item, so its point stays at the origin and is not
// used.
void Send(Fixture& f, const Input& in)
{
    QWidget* viewport = f.tree->viewport();
    const QPoint at = in.item != nullptr ? f.At(f.Item(in.item)) + QPoint(in.shake, in.shake) : QPoint();
    switch (in.kind) {
    case Input::Press: QTest::mousePress(viewport, in.button, in.modifiers, at); break;
    case Input::Move: {
        // Built by hand because QTest::mouseMove takes no button. A move event itself has no
        // button that caused it, hence NoButton, but it must name the held one among its buttons
        // or it would not count as a drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, in.button, in.modifiers);
        QApplication::sendEvent(viewport, &move);
        break;
    }
    case Input::Release: QTest::mouseRelease(viewport, in.button, in.modifiers, at); break;
    case Input::Key: QTest::keyClick(f.tree, Qt::Key(in.key), in.modifiers); break;
    }
}

// Plays each case twice, once with an owner that agrees and once with one that refuses, and
// compares selection, caret, folding and the exact list of notices. A new rule for a key or a
// mouse gesture belongs here as one more row.
TEST(MultiTree, MouseAndKeysChangeTheSelectionOnlyByTheRulesAskingFirstAndTellingAfter)
{
    struct Case {
        const char* name;
        QStringList start;       // selected at the start
        // Given apart from the selection because the two can differ. In the keypad case A2 is
        // selected and the caret is on A, so the key folds A and hides a selected child.
        const char* startCaret;
        std::vector<Input> inputs;
        // With an owner that agrees:
        QStringList selected;    // also inside folded branches
        const char* caret;
        bool foldsA;
        std::vector<int> codes;
        // An owner that refuses is asked this often, and nothing changes.
        int asked;
    };
    const std::vector<int> askAndTell{-450, -451};
    // A whole gesture counts as one change: in the drag from D up to A the press selects D, and
    // the moves over C and A add neither items nor notices. The two minus rows differ only in the
    // keypad modifier: with it the key folds, without it the key is search text that no label
    // starts with.
    const Case cases[] = {
        {"a press shaking one pixel", {"B"}, "B", {Press("C"), MoveTo("C", 1), Release("C", 1)},
         {"C"}, "C", false, askAndTell, 1},
        {"a drag from D up to A", {"B"}, "B", {Press("D"), MoveTo("C"), MoveTo("A"), Release("A")},
         {"D"}, "D", false, askAndTell, 1},
        {"a Ctrl+press dragged on", {"B"}, "B",
         {Press("C", Qt::ControlModifier), MoveTo("D", 0, Qt::ControlModifier), Release("D", 0, Qt::ControlModifier)},
         {"B", "C"}, "C", false, askAndTell, 1},
        {"Space", {"B"}, "B", {Type(Qt::Key_Space)}, {"B"}, "B", false, {}, 0},
        {"Ctrl+Space", {"B"}, "B", {Type(Qt::Key_Space, Qt::ControlModifier)}, {"B"}, "B", false, {}, 0},
        {"Ctrl+A", {"B"}, "B", {Type(Qt::Key_A, Qt::ControlModifier)}, {"B"}, "B", false, {}, 0},
        {"Ctrl+Up", {"B"}, "B", {Type(Qt::Key_Up, Qt::ControlModifier)}, {"B"}, "B", false, {}, 0},
        {"keypad - over a selected child", {"A2"}, "A", {Type(Qt::Key_Minus, Qt::KeypadModifier)},
         {}, "A", true, askAndTell, 1},
        {"- typed: a search that finds nothing", {"A2"}, "A", {Type(Qt::Key_Minus)}, {"A2"}, "A", false, {}, 0},
        {"Down", {"B"}, "B", {Type(Qt::Key_Down)}, {"C"}, "C", false, askAndTell, 1},
        {"Left to the parent", {"A2"}, "A2", {Type(Qt::Key_Left)}, {"A"}, "A", false, askAndTell, 1},
        {"typing d", {"B"}, "B", {Type(Qt::Key_D)}, {"D"}, "D", false, askAndTell, 1},
    };
    for (const Case& c : cases) {
        for (const int veto : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << (veto ? ", refused" : ", agreed"));
            // A fresh tree for each run, so that a fold or selection from one case cannot leak
            // into the next.
            Fixture f;
            for (const QString& name : c.start)
                f.tree->SetSelectSilence(f.Item(name), true);
            f.tree->SetItemState(f.Item(c.startCaret), TVIS_FOCUSED, TVIS_FOCUSED, false);
            f.owner.codes.clear();
            f.owner.veto = veto;
            for (const Input& in : c.inputs)
                Send(f, in);
            EXPECT_EQ(f.SelectedAnywhere(), veto ? c.start : c.selected);
            EXPECT_EQ(f.tree->GetFocusedItem(), f.Item(veto ? c.startCaret : c.caret));
            // A stays unfolded when the owner refuses, whatever the case says, and otherwise
            // unless the case folds it.
            EXPECT_EQ(f.a->isExpanded(), veto || !c.foldsA);
            // When refused, the list must be exactly as many -450 as the case names. A single
            // -451, or a second ask during a drag, fails here.
            EXPECT_EQ(f.owner.codes, veto ? std::vector<int>(size_t(c.asked), -450) : c.codes);
        }
    }
}

// The middle and extra buttons do nothing on the tree, not even take the focus, and only the
// left button's double click folds and reaches the owner (a picker closes on it).
TEST(MultiTree, OnlyTheLeftAndRightButtonsActAndOnlyTheLeftOneDoubleClicks)
{
    struct Case {
        const char* what;
        const char* item;
        // Makes the steps of the gesture for a button and a point, so that clicks and double
        // clicks share one loop.
        MouseSteps (*mouse)(Qt::MouseButton, QPoint);
        Qt::MouseButton button;
        QStringList selected;
        bool foldsA;
        int doubleClicks;
    };
    // Captures nothing, so it converts to the plain function pointer that Case holds.
    const auto click = [](Qt::MouseButton b, QPoint at) { return MouseClick(b, at); };
    const Case cases[] = {
        {"a middle click", "C", click, Qt::MiddleButton, {"B"}, false, 0},
        {"an extra button's click", "C", click, Qt::BackButton, {"B"}, false, 0},
        {"a middle double click", "A", &MouseDoubleClick, Qt::MiddleButton, {"B"}, false, 0},
        {"a right double click", "A", &MouseDoubleClick, Qt::RightButton, {"A"}, false, 0},
        {"a left double click", "A", &MouseDoubleClick, Qt::LeftButton, {"A"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        QLineEdit elsewhere(&f.owner);
        elsewhere.setGeometry(0, 280, 100, 20);
        elsewhere.show();
        f.owner.activateWindow();
        // A widget has the keyboard focus only in an active window, so without this wait the focus
        // check at the end could fail for any button.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.owner, korvtest::kHangMs));
        // The focus starts outside the tree, so that finding it there afterwards can only come
        // from the click.
        elsewhere.setFocus();
        // B is the starting selection, so a button that does nothing shows as B still being
        // selected.
        ASSERT_TRUE(f.tree->SelectOneItem(f.b));
        QSignalSpy doubleClicks(f.tree, &QTreeWidget::itemDoubleClicked);
        SendMouseSteps(f.tree->viewport(), c.mouse(c.button, f.At(f.Item(c.item))));
        EXPECT_EQ(f.SelectedAnywhere(), c.selected);
        EXPECT_EQ(f.a->isExpanded(), !c.foldsA);
        EXPECT_EQ(doubleClicks.count(), c.doubleClicks);
        EXPECT_EQ(f.tree->hasFocus(), c.button == Qt::LeftButton || c.button == Qt::RightButton);
    }
}

TEST(MultiTree, CtrlKeysScrollWithoutMovingTheCaret)
{
    Fixture f;
    for (int i = 0; i < 40; ++i)
        new QTreeWidgetItem(f.tree, {QStringLiteral("E%1").arg(i)});
    ASSERT_TRUE(f.tree->SelectOneItem(f.b));
    f.owner.codes.clear();
    QScrollBar* bar = f.tree->verticalScrollBar();
    // The page step below starts from position 1 and must reach 1 plus a page without being cut
    // off at the end. A maximum greater than one page leaves just enough room for that.
    ASSERT_GT(bar->maximum(), bar->pageStep());
    struct Step {
        int key;
        // The bar's position after the key, not the distance: Down, Down and Up give 1, 2 and 1,
        // and the steps build on each other.
        int scrolled;  // -1: to the end
    };
    const Step steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_PageDown, 1 + bar->pageStep()},
        {Qt::Key_End, -1}, {Qt::Key_Home, 0},
    };
    for (const Step& s : steps) {
        QTest::keyClick(f.tree, Qt::Key(s.key), Qt::ControlModifier);
        EXPECT_EQ(bar->value(), s.scrolled < 0 ? bar->maximum() : s.scrolled) << s.key;
        EXPECT_EQ(f.tree->GetFocusedItem(), f.b) << s.key;
    }
    EXPECT_EQ(f.Selected(), QStringList({"B"}));
    EXPECT_TRUE(f.owner.codes.empty());
}

TEST(MultiTree, SelectAllInvertAndStateBits)
{
    Fixture f;
    f.a->setExpanded(false);
    f.tree->SelectAll(true);
    EXPECT_EQ(f.Selected(), QStringList({"A", "B", "C", "D"})) << "hidden children are not visible items";
    f.tree->SelectInvert();
    EXPECT_TRUE(f.Selected().isEmpty());
    // Set through the item directly, past the tree's own methods, to get a selected item in a
    // branch that is already folded.
    f.children[0]->setSelected(true);
    EXPECT_EQ(f.tree->GetSelectedCount(), 0) << "a selected item inside a folded branch is not counted";

    int changed = 0;
    // Only asks what would change: the count goes up to 1, while B stays as it is, so that the
    // real call below still has something to report.
    f.tree->SetItemStateTest(f.b, TVIS_SELECTED, TVIS_SELECTED, changed);
    EXPECT_EQ(changed, 1);
    f.owner.codes.clear();
    f.tree->SetItemState(f.b, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED, false);
    EXPECT_EQ(f.tree->GetItemState(f.b, TVIS_SELECTED | TVIS_FOCUSED), TVIS_SELECTED | TVIS_FOCUSED);
    // Set by a call with false as its last argument, the state is reported but not asked about,
    // and selecting and focusing together give one notice.
    EXPECT_EQ(f.owner.codes, (std::vector<int>{-451}));
    EXPECT_FALSE(f.tree->SelectItem(f.c));
}

// The view keeps its selection as the ranges it was given and walks them all for each question
// about it (each painted row, each removed row): the tree hands it the runs of consecutive
// selected rows, so a list of any length selected whole is one range.
TEST(MultiTree, TheSelectionIsKeptAsTheRunsOfSelectedRows)
{
    constexpr int kRows = 200;
    // Refuses from the ask numbered refuseFrom on (0: never).
    struct Counting : QWidget, IMultiTreeOwner {
        int OnTreeNotify(CMultiTree*, int code) override
        {
            if (code == CMultiTree::kSelChanged) {
                ++told;
                return 0;
            }
            // The count stands on the left of the && so that it goes up with each ask, even when
            // refuseFrom is 0 and nothing is refused. With refuseFrom at 51 the asks 1 to 50 are
            // agreed to and the 51st is refused.
            return ++asked >= refuseFrom && refuseFrom > 0 ? 1 : 0;
        }
        int asked = 0, told = 0, refuseFrom = 0;
    } owner;
    owner.resize(240, 300);
    auto* list = new CMultiTree(&owner, 1);
    list->setGeometry(0, 0, 240, 300);
    for (int i = 0; i < kRows; ++i)
        new QTreeWidgetItem(list, {QString::number(i)});
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, korvtest::kHangMs));
    // The selection is a list of ranges, so its size counts ranges and not rows. The rows are
    // counted apart, from the items' own flags, so the two can check each other.
    const auto ranges = [&] { return list->selectionModel()->selection().size(); };
    const auto selected = [&] {
        int n = 0;
        for (int i = 0; i < kRows; ++i)
            n += list->topLevelItem(i)->isSelected() ? 1 : 0;
        return n;
    };
    const auto click = [&](int row, Qt::KeyboardModifiers mods = {}) {
        // A row outside the visible part cannot be clicked, so it is scrolled into view before its
        // rectangle is taken.
        list->scrollToItem(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                          list->visualItemRect(list->topLevelItem(row)).topLeft() + QPoint(6, 4));
    };

    list->SelectAll(true);
    EXPECT_EQ(selected(), kRows);
    EXPECT_EQ(ranges(), 1);
    // Taking row 100 out splits the single range into 0 to 99 and 101 to 199.
    click(100, Qt::ControlModifier);
    EXPECT_EQ(selected(), kRows - 1);
    EXPECT_EQ(ranges(), 2);
    click(100, Qt::ControlModifier);
    EXPECT_EQ(ranges(), 1) << "a row selected again joins its neighbours";
    click(10);
    click(20, Qt::ShiftModifier);
    click(30, Qt::ControlModifier);
    click(40, Qt::ControlModifier | Qt::ShiftModifier);
    // Rows 10 to 20 and rows 30 to 40, 11 in each run.
    EXPECT_EQ(selected(), 11 + 11);
    EXPECT_EQ(ranges(), 2);
    list->SelectInvert();
    // What is left are the runs 0 to 9, 21 to 29 and 41 to 199, that is 10 + 9 + 159 = 178 rows in
    // three ranges.
    EXPECT_EQ(selected(), kRows - 22);
    EXPECT_EQ(ranges(), 3);
    list->SelectAll(false);
    EXPECT_EQ(ranges(), 0);

    // A refusal stops Select All at its item: the items before it are selected, nobody is told.
    owner.asked = 0;
    owner.told = 0;
    // Select All asks once for each item, so the 51st ask is the one for row 50, and rows 0 to 49
    // remain selected as one run.
    owner.refuseFrom = 51;
    list->SelectAll(true);
    EXPECT_EQ(owner.asked, 51);
    EXPECT_EQ(owner.told, 0);
    EXPECT_EQ(selected(), 50);
    EXPECT_EQ(ranges(), 1);
}

} // namespace

TEST(MultiTree, SelectChildrenWalksExpandedBranchesAndReportsTheCaret)
{
    Fixture f;
    auto* grandchild = new QTreeWidgetItem(f.children[0], {"A1a"});  // under collapsed A1
    struct Case {
        bool select, recursive, expandA1;
        QStringList selected;  // after the call
    };
    const Case cases[] = {
        {true, false, true, {"A1", "A2", "A3", "B"}},         // direct children only
        {true, true, false, {"A1", "A2", "A3", "B"}},         // A1 collapsed: its child not walked
        {true, true, true, {"A1", "A1a", "A2", "A3", "B"}},   // expanded: walked
    };
    for (const Case& c : cases) {
        // Brings each case back to B alone, with the caret on B and so outside the children of A.
        f.tree->SelectOneItem(f.b);
        f.children[0]->setExpanded(c.expandA1);
        f.owner.codes.clear();
        EXPECT_TRUE(f.tree->SelectChildrenTest(f.a, c.select, c.recursive));
        bool changed = false;
        // The two results are separate: the return value tells whether the caret is among the
        // items walked, and changed tells whether the selection differs now.
        EXPECT_FALSE(f.tree->SelectChildren(f.a, changed, c.select, c.recursive)) << "the caret is B";
        EXPECT_TRUE(changed);
        EXPECT_EQ(f.Selected(), c.selected);
        EXPECT_FALSE(f.tree->SelectChildrenTest(f.a, c.select, c.recursive)) << "nothing left to change";
        // Starts as true, so the check passes only if the call itself writes false.
        bool again = true;
        f.tree->SelectChildren(f.a, again, c.select, c.recursive);
        EXPECT_FALSE(again);
        EXPECT_TRUE(f.owner.codes.empty()) << "no notices: the caller decides";
    }

    // The last case left A1 unfolded, so the recursive walk reaches A1a, which now holds both the
    // selection and the caret.
    f.tree->SelectOneItem(grandchild);
    bool changed = false;
    EXPECT_TRUE(f.tree->SelectChildren(f.a, changed, false, true)) << "caret among the children";
    EXPECT_TRUE(changed);
    EXPECT_TRUE(f.Selected().isEmpty());
    EXPECT_FALSE(f.tree->SelectChildrenTest(nullptr));
}
