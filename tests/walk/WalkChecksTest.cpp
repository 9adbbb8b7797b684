// The walk's own detections, each shown on a small widget that has the fault: a handler that
// passes a press back to itself, a list that paints its text in its background's colour, a
// click that selects another row than the one hit, and a run that hangs.
#include "tests/walk/ClickWalker.h"
#include "tests/walk/WalkGuards.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

namespace walk {

namespace {

// A widget whose press handler hands the press on to itself, as a grid that reopens its editor
// on a press the editor refused.
class Bouncer : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        QMouseEvent again(QEvent::MouseButtonPress, e->position(), e->globalPosition(), e->button(), e->buttons(),
                          e->modifiers());
        QApplication::sendEvent(this, &again);
    }
};

// A list whose press always makes its last row current, whatever row was hit.
class LastRowList : public QListWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { setCurrentRow(count() - 1); }
};

bool Reported(const Findings& findings, const char* part)
{
    for (const Finding& f : findings.All())
        if (f.what.contains(QLatin1String(part)))
            return true;
    return false;
}

struct WalkChecks : ::testing::Test {
    StepLog steps;
    Findings findings;
    InputNesting nesting{findings, steps};
    ClickWalker walker{findings, steps, nesting};
};

} // namespace

TEST_F(WalkChecks, APressHandedBackToItsHandlerIsReportedAndTheLoopEnds)
{
    Bouncer bouncer;
    bouncer.resize(100, 40);
    bouncer.show();
    walker.Click(QStringLiteral("bouncer / left click"), &bouncer, QPoint(50, 20));
    EXPECT_TRUE(Reported(findings, "a handler entered again from itself"));
    EXPECT_TRUE(Reported(findings, "the walk refused it to end the loop"));
    EXPECT_EQ(bouncer.presses, InputNesting::kRefusedNesting);
    ASSERT_FALSE(findings.All().empty());
    EXPECT_EQ(findings.All().front().step, QStringLiteral("bouncer / left click"));
}

TEST_F(WalkChecks, RowTextInItsBackgroundsColourIsReported)
{
    QListWidget list;
    list.resize(200, 120);
    for (const char* text : {"Front Door", "Back Door"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), &list);
        item->setBackground(Qt::black);
    }
    // The fault on the first row: black on black (the walk's clicks leave the last one selected).
    list.item(0)->setForeground(Qt::black);
    list.item(1)->setForeground(Qt::white);
    list.show();
    walker.WalkItemViews(QStringLiteral("list"), &list);
    ASSERT_TRUE(Reported(findings, "one colour"));
    for (const Finding& f : findings.All())
        if (f.what.contains(QLatin1String("one colour")))
            EXPECT_TRUE(f.step.contains(QLatin1String("\"Front Door\""))) << f.step.toStdString();
}

TEST_F(WalkChecks, AClickThatSelectsAnotherRowIsReported)
{
    LastRowList list;
    list.resize(200, 120);
    list.addItems({QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cid")});
    list.show();
    walker.WalkItemViews(QStringLiteral("list"), &list);
    bool named = false;
    for (const Finding& f : findings.All())
        named = named || (f.what.contains(QLatin1String("selects \"Cid\", not the item hit")) &&
                          f.step.contains(QLatin1String("\"Ann\"")));
    EXPECT_TRUE(named);
}

TEST(WalkChecksDeathTest, AHungRunEndsNamingItsStep)
{
    // The child runs the test again from the start (the watchdog is a thread); the style is put back.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StepLog steps;
            steps.Set(QStringLiteral("site 6 / row \"Date 1\" / left click"));
            HangWatch watch(steps, 200);
            // However late the watchdog wakes on a loaded machine, it ends the run first.
            QThread::msleep(korvtest::kHangMs);
        },
        "HANG.*site 6 / row \"Date 1\" / left click");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace walk
