#include "ui/panes/MultiTree.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Owner : public QWidget, public IMultiTreeOwner {
public:
    int OnTreeNotify(CMultiTree* tree, int code) override
    {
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
        a->setExpanded(true);
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    QPoint At(QTreeWidgetItem* item) const { return tree->visualItemRect(item).topLeft() + QPoint(6, 4); }
    void Click(QTreeWidgetItem* item, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, At(item));
    }
    QStringList Selected() const
    {
        QList<QTreeWidgetItem*> list;
        tree->GetSelectedList(list);
        QStringList names;
        for (auto* item : list)
            names << item->text(0);
        return names;
    }
    Owner owner;
    CMultiTree* tree;
    QTreeWidgetItem *a, *b, *c, *d;
    std::vector<QTreeWidgetItem*> children;
};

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
    QTest::keyClick(f.tree, Qt::Key_Up);
    QTest::keyClick(f.tree, Qt::Key_Up);
    EXPECT_EQ(f.Selected(), QStringList({"A3"}));
    QTest::keyClick(f.tree, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.Selected(), QStringList({"A3", "B", "C"}));
    EXPECT_EQ(f.tree->GetSelectedCount(), 3);
}

TEST(MultiTree, RefusalStopsEveryKindOfChange)
{
    Fixture f;
    ASSERT_TRUE(f.tree->SelectOneItem(f.children[1]));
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
    f.tree->setCurrentItem(f.a, 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(f.tree, Qt::Key_Left);  // fold A, whose child is selected

    EXPECT_EQ(f.Selected(), before);
    EXPECT_TRUE(f.a->isExpanded()) << "the fold was refused";
    for (int code : f.owner.codes)
        EXPECT_EQ(code, -450) << "nothing changed, so nothing is reported as changed";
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
    f.tree->SetItemState(f.children[0], TVIS_FOCUSED, TVIS_FOCUSED, false);
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.tree->visualItemRect(f.a).topLeft() - QPoint(8, -4));
    EXPECT_FALSE(f.a->isExpanded());
    EXPECT_EQ(f.tree->GetFocusedItem(), f.a) << "the caret leaves the folded branch for its root";
    EXPECT_EQ(f.tree->GetSelectedCount(), 0);
    EXPECT_TRUE(f.children[0]->isSelected() == false);
    EXPECT_EQ(f.owner.codes.back(), -451);
}

TEST(MultiTree, SelectAllInvertAndStateBits)
{
    Fixture f;
    f.a->setExpanded(false);
    f.tree->SelectAll(true);
    EXPECT_EQ(f.Selected(), QStringList({"A", "B", "C", "D"})) << "hidden children are not visible items";
    f.tree->SelectInvert();
    EXPECT_TRUE(f.Selected().isEmpty());
    f.children[0]->setSelected(true);
    EXPECT_EQ(f.tree->GetSelectedCount(), 0) << "a selected item inside a folded branch is not counted";

    int changed = 0;
    f.tree->SetItemStateTest(f.b, TVIS_SELECTED, TVIS_SELECTED, changed);
    EXPECT_EQ(changed, 1);
    f.owner.codes.clear();
    f.tree->SetItemState(f.b, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED, false);
    EXPECT_EQ(f.tree->GetItemState(f.b, TVIS_SELECTED | TVIS_FOCUSED), TVIS_SELECTED | TVIS_FOCUSED);
    EXPECT_EQ(f.owner.codes, (std::vector<int>{-451}));
    EXPECT_FALSE(f.tree->SelectItem(f.c));
}

} // namespace
