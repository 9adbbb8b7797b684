#include "ui/dock/TabStops.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Tab goes past a control that lies under a sibling drawn over it or under a floating window of
// the program, and past a control cut away by its parent; a control inside a stop counts as that
// stop.
TEST(TabStops, NextStopPassesOverControlsTheOperatorCannotSee)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* first = new QLineEdit(&window);
    auto* underSibling = new QLineEdit(&window);
    auto* cover = new QWidget(&window);
    auto* clipper = new QWidget(&window);
    auto* cutAway = new QLineEdit(clipper);
    auto* underFloat = new QLineEdit(&window);
    auto* last = new QLineEdit(&window);
    first->setGeometry(10, 10, 100, 20);
    underSibling->setGeometry(10, 40, 100, 20);
    cover->setGeometry(0, 35, 200, 30);
    cover->setAutoFillBackground(true);
    cover->raise();
    clipper->setGeometry(10, 70, 100, 20);
    cutAway->setGeometry(0, 40, 100, 20);
    underFloat->setGeometry(10, 100, 100, 20);
    last->setGeometry(10, 130, 100, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, korvtest::kHangMs));

    QWidget floating(&window, Qt::Tool | Qt::FramelessWindowHint);
    floating.setGeometry(QRect(window.mapToGlobal(QPoint(0, 95)), QSize(200, 30)));
    floating.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating, korvtest::kHangMs));

    EXPECT_TRUE(IsSeenByOperator(first));
    EXPECT_FALSE(IsSeenByOperator(underSibling));
    EXPECT_FALSE(IsSeenByOperator(cutAway));
    EXPECT_FALSE(IsSeenByOperator(underFloat));
    EXPECT_EQ(NextTabStop(first, true), last);
    EXPECT_EQ(NextTabStop(last, false), first);
    EXPECT_EQ(NextTabStop(last, true), first) << "Tab goes round";

    // The editor a control holds (a grid's in-place editor) moves as the control does.
    auto* holder = new QLineEdit(&window);
    auto* editor = new QLineEdit(holder);
    holder->setGeometry(10, 160, 100, 40);
    editor->setGeometry(0, 0, 100, 20);
    holder->show();
    editor->show();
    EXPECT_EQ(NextTabStop(editor, true), first) << "past the holder and its own editor";
}
