// The live event and alarm lists while rows arrive: an operator who has moved down the list (the
// wheel, the scroll bar's slider) or clicked a row to read it keeps his place and his row; at the
// top the newest rows come into view.
#include "access/monitor/live/DockLiveLists.h"

#include "tests/support/MouseSequence.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

struct ListKind {
    const char* name;
    std::function<std::unique_ptr<CAcDockLiveList>()> make;
    QStringList row;
};

const ListKind kLists[] = {
    {"event list", [] { return std::make_unique<CAcDockEventList>(); },
     {QStringLiteral("Valid Card"), QStringLiteral("00012345678"), QStringLiteral("Ann"), QStringLiteral("A-1"),
      QStringLiteral("2026-12-15 16:18:58"), QStringLiteral("Hall"), QStringLiteral("Front"), QStringLiteral("Front in")}},
    {"alarm list", [] { return std::make_unique<CAcDockAlarmList>(); },
     {QStringLiteral("Door Held Open"), QStringLiteral("2026-12-15 16:18:58"), QStringLiteral("Hall"),
      QStringLiteral("Front")}},
};

// The running number of a row, which names it whatever rows came on top of it.
QString NumberOf(CAcDockLiveList& list, int row)
{
    return list.Model().Text(row, 0);
}

// The row drawn at the top of the list's rows.
int TopRow(QTableView& view)
{
    return view.rowAt(0);
}

int SelectedRow(QTableView& view)
{
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

TEST(LiveListPlace, AwayFromTheTopTheOperatorKeepsHisPlaceAndRowAtTheTopTheNewestRowsComeIn)
{
    // What the operator does before rows arrive; whether it chooses a row to read.
    struct Move {
        const char* name;
        bool choosesRow;
        std::function<void(QTableView&)> act;
    };
    const Move moves[] = {
        {"the wheel", false, [](QTableView& v) { SendWheel(v.viewport(), QPoint(20, 20), QPoint(0, -3 * 120)); }},
        {"the slider dragged", false,
         [](QTableView& v) {
             QScrollBar* bar = v.verticalScrollBar();
             const QPoint grip = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
             SendMouseSteps(bar, MouseDrag(Qt::LeftButton, grip, {grip + QPoint(0, 30), grip + QPoint(0, 60)}));
         }},
        {"a click on a row of the first screen", true,
         [](QTableView& v) {
             SendMouseSteps(v.viewport(), MouseClick(Qt::LeftButton, v.visualRect(v.model()->index(4, 1)).center()));
         }},
        {"the wheel, then a click on a row", true,
         [](QTableView& v) {
             SendWheel(v.viewport(), QPoint(20, 20), QPoint(0, -5 * 120));
             SendMouseSteps(v.viewport(), MouseClick(Qt::LeftButton, v.visualRect(v.indexAt(QPoint(20, 60))).center()));
         }},
    };
    for (const ListKind& kind : kLists) {
        for (const Move& move : moves) {
            SCOPED_TRACE(std::string(kind.name) + ", " + move.name);
            const std::unique_ptr<CAcDockLiveList> list = kind.make();
            list->resize(700, 300);
            list->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
            QTableView& view = list->View();
            for (int i = 0; i < 300; ++i)
                list->AddRow(kind.row, GrantedRowColour());
            ASSERT_EQ(TopRow(view), 0) << "rows arriving at the top come into view";
            ASSERT_EQ(SelectedRow(view), 0);

            move.act(view);
            const bool away = view.verticalScrollBar()->value() > view.verticalScrollBar()->minimum();
            const QString top = NumberOf(*list, TopRow(view));
            const int topY = view.visualRect(view.model()->index(TopRow(view), 0)).top();
            const int chosen = SelectedRow(view);
            const QString chosenNumber = NumberOf(*list, chosen);
            ASSERT_EQ(chosen > 0, move.choosesRow) << "the click chose its row";
            for (int i = 0; i < 3; ++i)
                list->AddRow(kind.row, GrantedRowColour());
            QApplication::processEvents();
            if (away) {
                EXPECT_EQ(NumberOf(*list, TopRow(view)), top) << "the rows in view stay";
                EXPECT_EQ(view.visualRect(view.model()->index(TopRow(view), 0)).top(), topY);
            } else {
                EXPECT_EQ(TopRow(view), 0) << "at the top the newest rows come in";
            }
            if (move.choosesRow)
                EXPECT_EQ(NumberOf(*list, SelectedRow(view)), chosenNumber) << "the row being read stays chosen";
            else
                EXPECT_EQ(SelectedRow(view), 0) << "the newest row is selected";

            // Back at the top with the wheel (a page a turn at most): the newest rows come in again.
            for (int turn = 0; turn < 100 && view.verticalScrollBar()->value() > view.verticalScrollBar()->minimum(); ++turn)
                SendWheel(view.viewport(), QPoint(20, 20), QPoint(0, 3 * 120));
            ASSERT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->minimum());
            list->AddRow(kind.row, GrantedRowColour());
            QApplication::processEvents();
            EXPECT_EQ(TopRow(view), 0);
            EXPECT_EQ(NumberOf(*list, 0), QString::number(list->Model().LastNumber()));
        }
    }
}
