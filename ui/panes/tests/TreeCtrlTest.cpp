// The trees the panes stand on, clicked where the operator's mouse lands: the start and the end
// of a label with and without an icon, a check box, every cell of a row in the list form, a right
// click, beside the label and in the indent; Space on items with and without a check box; a
// navigation tree whose owner refuses the change; and the typed search's rule.
#include "ui/panes/BgTree.h"
#include "ui/panes/MultiTree.h"
#include "ui/panes/TypedSearch.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/TreeClickPlaces.h"
#include "tests/support/HangLimit.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

TEST(TypedSearch, PrefixesRepeatsAndPauses)
{
    const QStringList labels = {"Alpha", "Beta", "Bravo", "Charlie", "beta two"};
    struct Step {
        int caret;
        const char* typed;
        qint64 at;
        int found;
    };
    const Step steps[] = {
        {0, "b", 0, 1},        // a new search looks past the caret
        {1, "e", 100, 1},      // a longer prefix keeps a caret that still matches
        {1, "t", 200, 1},      // "bet"
        {1, "a", 300, 1},      // "beta"
        {1, " ", 400, 4},      // "beta " only matches "beta two"
        {4, "b", 5000, 1},     // after a pause a new search, past the caret, around the end
        {1, "b", 5100, 2},     // one key again steps to the next label starting with it
        {2, "b", 5200, 4},
        {4, "x", 9000, -1},    // nothing starts with it
        {-1, "C", 12000, 3},   // without a caret from the top, whatever the case
    };
    TypedSearch search(1000);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.typed << " at " << s.at);
        EXPECT_EQ(search.Next(labels, s.caret, QString::fromLatin1(s.typed), s.at), s.found);
    }
}

namespace {

// A tree as a pane builds it: "Main controller" with "Door one" and "Door two" under it, and
// "Plain item"; or in the list form, three rows of three columns.
struct TreeKind {
    const char* name;
    bool bgTree = false;
    bool icons = false;
    bool checkBoxes = false;
    bool listForm = false;
};

QIcon RedIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    return QIcon(picture);
}

struct TreeHost {
    explicit TreeHost(const TreeKind& kind)
    {
        host.resize(420, 260);
        if (kind.bgTree)
            tree = new CBgTree(&host);
        else
            multi = new CMultiTree(&host), tree = multi;
        tree->setGeometry(0, 0, 420, 260);
        if (kind.listForm) {
            tree->setColumnCount(3);
            tree->setHeaderLabels({"Card", "Owner", "State"});
            tree->setHeaderHidden(false);
            tree->setRootIsDecorated(false);
            tree->setIndentation(0);
            tree->setAllColumnsShowFocus(true);
            for (int i = 0; i < 3; ++i)
                tree->setColumnWidth(i, 110);
            for (const char* card : {"1001", "1002", "1003"})
                new QTreeWidgetItem(tree, {QString::fromLatin1(card), QStringLiteral("Owner"), QStringLiteral("Valid")});
        } else {
            auto* main = new QTreeWidgetItem(tree, {QStringLiteral("Main controller")});
            new QTreeWidgetItem(main, {QStringLiteral("Door one")});
            new QTreeWidgetItem(main, {QStringLiteral("Door two")});
            new QTreeWidgetItem(tree, {QStringLiteral("Plain item")});
            main->setExpanded(true);
        }
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (kind.icons)
                (*it)->setIcon(0, RedIcon());
            if (kind.checkBoxes) {
                (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
                (*it)->setCheckState(0, Qt::Unchecked);
            }
        }
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host, korvtest::kHangMs));
    }
    QTreeWidgetItem* Item(const char* name) const
    {
        return tree->findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    // The item the selection shows: the one selected and current item, null for none or several.
    QTreeWidgetItem* Shown() const
    {
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        return selected.size() == 1 && selected[0] == tree->currentItem() ? selected[0] : nullptr;
    }

    QWidget host;
    QTreeWidget* tree = nullptr;
    CMultiTree* multi = nullptr;
};

} // namespace

TEST(TreeClicks, EveryDrawnPlaceOfAnItemSelectsThatItem)
{
    const TreeKind kinds[] = {
        {"multi-selection tree"},
        {"multi-selection tree with icons", false, true},
        {"multi-selection tree with check boxes and icons", false, true, true},
        {"multi-selection list form", false, false, false, true},
        {"background tree", true},
        {"background tree with icons", true, true},
    };
    enum Place { LabelStart, LabelEnd, CheckBox, EveryCell, Beside, Indent };
    struct Case {
        const char* what;
        Place place;
        Qt::MouseButton button;
        bool selects;
    };
    const Case cases[] = {
        {"a left click on the label's first character", LabelStart, Qt::LeftButton, true},
        {"a left click on the label's last character", LabelEnd, Qt::LeftButton, true},
        {"a right click on the label's last character", LabelEnd, Qt::RightButton, true},
        {"a left click on the check box", CheckBox, Qt::LeftButton, true},
        {"a left click on a cell", EveryCell, Qt::LeftButton, true},
        {"a right click on a cell", EveryCell, Qt::RightButton, true},
        {"a left click beside the label", Beside, Qt::LeftButton, false},
        {"a right click beside the label", Beside, Qt::RightButton, false},
        {"a left click in the indent", Indent, Qt::LeftButton, false},
    };
    int clicks = 0;
    for (const TreeKind& kind : kinds) {
        for (const Case& c : cases) {
            for (const char* name : {"Door two", "Plain item", "1003"}) {
                TreeHost t(kind);
                QTreeWidgetItem* item = t.Item(name);
                if (item == nullptr)
                    continue;
                const TreeItemPlaces places = PlacesOf(*t.tree, item);
                ASSERT_FALSE(places.labelEnd.isNull()) << kind.name << ": the label of " << name << " was drawn";
                std::vector<QPoint> points;
                switch (c.place) {
                case LabelStart: points = {places.labelStart}; break;
                case LabelEnd: points = {places.labelEnd}; break;
                case CheckBox: points = {places.checkBox}; break;
                case EveryCell: points = kind.listForm ? places.cells : std::vector<QPoint>{}; break;
                case Beside: points = {places.beside}; break;
                case Indent: points = {places.indent}; break;
                }
                for (const QPoint& at : points) {
                    if (at.isNull())
                        continue;
                    SCOPED_TRACE(testing::Message() << kind.name << ", " << c.what << " of " << name << " at " << at.x()
                                                    << "," << at.y());
                    TreeHost fresh(kind);
                    QTreeWidgetItem* target = fresh.Item(name);
                    SendMouseSteps(fresh.tree->viewport(), MouseClick(c.button, at));
                    EXPECT_EQ(fresh.Shown(), c.selects ? target : nullptr);
                    const bool ticked = c.place == CheckBox && c.button == Qt::LeftButton;
                    EXPECT_EQ(target->checkState(0) == Qt::Checked, ticked);
                    ++clicks;
                }
            }
        }
    }
    EXPECT_GT(clicks, 60);
}

TEST(TreeKeys, SpaceTicksOnlyAnItemThatShowsACheckBox)
{
    for (bool bgTree : {false, true}) {
        for (bool checkBoxes : {false, true}) {
            SCOPED_TRACE(testing::Message() << (bgTree ? "background tree" : "multi-selection tree")
                                            << (checkBoxes ? " with check boxes" : ""));
            TreeHost t({"", bgTree, false, checkBoxes});
            QTreeWidgetItem* plain = t.Item("Plain item");
            SendMouseSteps(t.tree->viewport(), MouseClick(Qt::LeftButton, PlacesOf(*t.tree, plain).labelStart));
            ASSERT_EQ(t.Shown(), plain);
            QTest::keyClick(t.tree, Qt::Key_Space);
            EXPECT_EQ(plain->data(0, Qt::CheckStateRole).isValid(), checkBoxes) << "a box only where there was one";
            EXPECT_EQ(plain->checkState(0) == Qt::Checked, checkBoxes);
            QTest::keyClick(t.tree, Qt::Key_Space);
            EXPECT_EQ(plain->checkState(0), Qt::Unchecked);
            EXPECT_EQ(t.Shown(), plain);
        }
    }
}

TEST(TreeClicks, AnItemsCheckBoxTicksAgainOnADoubleClickAndFoldsNothing)
{
    TreeHost t({"", false, true, true});
    QTreeWidgetItem* main = t.Item("Main controller");
    const TreeItemPlaces places = PlacesOf(*t.tree, main);
    SendMouseSteps(t.tree->viewport(), MouseDoubleClick(Qt::LeftButton, places.checkBox));
    EXPECT_EQ(main->checkState(0), Qt::Unchecked) << "two clicks on the box";
    EXPECT_TRUE(main->isExpanded());
    EXPECT_EQ(t.Shown(), main);
}

// A navigation tree whose owner refuses to leave the site on screen: no click, right click, key
// or typing moves or shows the selection elsewhere.
TEST(BgTreeRefusal, ARefusedChangeLeavesTheSelectionWhereItWas)
{
    struct Case {
        const char* what;
        std::function<void(TreeHost&, const TreeItemPlaces&)> act;
    };
    const Case cases[] = {
        {"a left click on a label", [](TreeHost& t, const TreeItemPlaces& p) {
             SendMouseSteps(t.tree->viewport(), MouseClick(Qt::LeftButton, p.labelEnd));
         }},
        {"a right click on a label", [](TreeHost& t, const TreeItemPlaces& p) {
             SendMouseSteps(t.tree->viewport(), MouseClick(Qt::RightButton, p.labelStart));
         }},
        {"a double click on a label", [](TreeHost& t, const TreeItemPlaces& p) {
             SendMouseSteps(t.tree->viewport(), MouseDoubleClick(Qt::LeftButton, p.labelStart));
         }},
        {"Down", [](TreeHost& t, const TreeItemPlaces&) { QTest::keyClick(t.tree, Qt::Key_Down); }},
        {"End", [](TreeHost& t, const TreeItemPlaces&) { QTest::keyClick(t.tree, Qt::Key_End); }},
        {"a typed letter", [](TreeHost& t, const TreeItemPlaces&) { QTest::keyClicks(t.tree, QStringLiteral("p")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeHost t({"", true, true});
        auto* tree = static_cast<CBgTree*>(t.tree);
        QTreeWidgetItem* door = t.Item("Door one");
        QTreeWidgetItem* plain = t.Item("Plain item");
        const TreeItemPlaces places = PlacesOf(*tree, plain);
        SendMouseSteps(tree->viewport(), MouseClick(Qt::LeftButton, PlacesOf(*tree, door).labelStart));
        ASSERT_EQ(t.Shown(), door);
        std::vector<QTreeWidgetItem*> asked;
        int refuse = 1;
        tree->SetSelChanging([&](QTreeWidgetItem* next) {
            asked.push_back(next);
            return refuse;
        });
        c.act(t, places);
        EXPECT_EQ(t.Shown(), door) << "the old item stays selected, and alone";
        EXPECT_FALSE(plain->isSelected());
        EXPECT_FALSE(asked.empty()) << "the owner was asked";
        // Allowed, the same input moves the selection.
        refuse = 0;
        c.act(t, places);
        EXPECT_NE(t.Shown(), door);
    }
}
