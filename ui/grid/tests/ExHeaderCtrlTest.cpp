// The list header's own mouse handling on the offscreen platform.
#include "tests/support/MouseSequence.h"
#include "ui/grid/ExHeaderCtrl.h"
#include "tests/support/HangLimit.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Only the left button sizes a column and double clicks a divider: another button's release
// does not end a sizing, and its double click fits no width.
TEST(ExHeaderCtrl, OnlyTheLeftButtonSizesAndDoubleClicksADivider)
{
    QStandardItemModel model(2, 3);
    QTableView view;
    auto* header = new CExHeaderCtrl(&view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    for (int c = 0; c < 3; ++c) {
        header->resizeSection(c, 80);
        header->OnColumnInserted(c, 80);
    }
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, korvtest::kHangMs));
    const QPoint divider(header->sectionViewportPosition(0) + 80, header->height() / 2);
    const auto at = [&](int dx) { return divider + QPoint(dx, 0); };
    struct Case {
        const char* what;
        MouseSteps mouse;
        int width;
        int fitted;  // divider double clicks reported
    };
    const Case cases[] = {
        {"a right click while sizing",
         {{MouseStep::Press, Qt::LeftButton, at(0)},
          {MouseStep::Move, Qt::LeftButton, at(20)},
          {MouseStep::Press, Qt::RightButton, at(20)},
          {MouseStep::Release, Qt::RightButton, at(20)},
          {MouseStep::Move, Qt::LeftButton, at(40)},
          {MouseStep::Release, Qt::LeftButton, at(40)}},
         120, 0},
        {"a middle double click", MouseDoubleClick(Qt::MiddleButton, at(0)), 80, 0},
        {"a right double click", MouseDoubleClick(Qt::RightButton, at(0)), 80, 0},
        {"a left double click", MouseDoubleClick(Qt::LeftButton, at(0)), 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        header->resizeSection(0, 80);
        QSignalSpy fits(header, &CExHeaderCtrl::DividerDoubleClicked);
        SendMouseSteps(header->viewport(), c.mouse);
        EXPECT_EQ(header->sectionSize(0), c.width);
        EXPECT_EQ(fits.count(), c.fitted);
    }
}

} // namespace
