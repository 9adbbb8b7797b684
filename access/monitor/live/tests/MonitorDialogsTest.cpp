// The options dialog keeps the mask bits it does not show; the remote-open confirmation counts
// down on a test clock; the pending opening is too late from its deadline; the live lists keep their newest rows.
#include "access/monitor/live/LiveRecordModel.h"
#include "access/monitor/live/MonitorOptions.h"
#include "access/monitor/live/RemoteOpen.h"
#include "core/TextFormat.h"
#include "ui/FrameworkMessages.h"
#include "MonitorTestSupport.h"
#include "tests/support/RefusedValueSteps.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(MonitorOptions, TheDialogChangesOnlyTheBitsItShowsAndCancelChangesNothing)
{
    struct Case {
        uint32_t mask;
        bool events[6];
        bool alarms[2];
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, {1, 1, 1, 1, 1, 1}, {1, 1}, 0xFFFFFFFFu},
        {0xFFFFFFFFu, {0, 1, 0, 1, 1, 1}, {0, 1}, 0xFFFEFFFAu},
        {0x00000000u, {1, 0, 0, 0, 0, 1}, {1, 1}, 0x00030021u},
        // Bits 6..15 and 18..31 keep whatever the profile holds.
        {0xA5C0A5C0u, {0, 0, 0, 0, 0, 0}, {0, 0}, 0xA5C0A5C0u},
        {0x5A3F5A00u, {1, 1, 1, 1, 1, 1}, {0, 0}, 0x5A3C5A3Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask);
        MonitorOptions options;
        options.TypeMask = c.mask;
        options.Retry = 250; // out of range in the profile: shown and kept as 200
        CAcDlgMonitorOption dialog(options);
        const MonitorOptionChoices shown = dialog.Choices();
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(shown.events[n], (c.mask >> n & 1u) != 0) << "event " << n;
        EXPECT_EQ(shown.retry, 200);

        MonitorOptionChoices edited = shown;
        std::copy(std::begin(c.events), std::end(c.events), edited.events);
        std::copy(std::begin(c.alarms), std::end(c.alarms), edited.alarms);
        edited.soundDevice = 1;
        dialog.SetChoices(edited);
        dialog.reject();
        EXPECT_EQ(options.TypeMask, c.mask) << "cancel";
        EXPECT_EQ(options.SoundDevice, 0);

        dialog.accept();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(options.TypeMask, c.expected);
        EXPECT_EQ(options.SoundDevice, 1);
        EXPECT_EQ(options.Retry, 200);
    }
}

// A retry count the row refuses, then OK clicked or Enter pressed: the dialog stays open on it and
// the options keep what they had; a good count goes through.
TEST(MonitorOptions, ARefusedRetryCountKeepsTheDialogOpenAndChangesNothing)
{
    monitor_test::LoadEnglish();
    MonitorOptions options;
    options.Retry = 3;
    CAcDlgMonitorOption dialog(options);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    testsupport::RefusedValueKeepsItsEditorAndDoesNothing(
        "retry", {dialog.findChild<CPropList*>(), 2, QStringLiteral("500"), QStringLiteral("7"),
                  [&] { testsupport::ClickButton(testsupport::ButtonWithId(dialog, IDOK)); },
                  [&] { return dialog.result() == IDOK || options.Retry != 3; }});
    EXPECT_EQ(options.Retry, 7);
}

TEST(RemoteOpen, TheCountdownRunsOnItsClockPausesAndRestartsWithANewRequest)
{
    monitor_test::LoadEnglish();
    uint32_t now = 0xFFFFF000u; // the tick count wraps during the test
    CAcDlgRemoteOpen dialog(QStringLiteral("Hall-Front"), nullptr, [&now] { return now; });
    EXPECT_TRUE(dialog.MessageText().contains(QStringLiteral("Hall-Front")));

    struct Step {
        char op;   // 't' timer after ms, 'p' pause, 'u' unpause, 'r' new request
        int ms;
        int remaining;
        bool closed;
    };
    const Step steps[] = {
        {'t', 900, 9100, false},  {'t', 6100, 3000, false}, {'p', 0, 3000, false}, {'t', 60000, 3000, false},
        {'u', 0, 3000, false},    {'t', 900, 2100, false},  {'r', 0, 10000, false}, {'t', 8000, 2000, false},
        {'t', 1999, 1, false},    {'t', 1, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.op << " " << s.ms);
        now += uint32_t(s.ms);
        switch (s.op) {
        case 't': dialog.OnTimer(); break;
        case 'p': dialog.SetPaused(true); break;
        case 'u': dialog.SetPaused(false); break;
        case 'r': dialog.Restart(QStringLiteral("Hall-Back")); break;
        }
        EXPECT_EQ(dialog.Countdown().RemainingMs(), s.remaining);
        EXPECT_EQ(dialog.result() == IDCANCEL, s.closed);
        EXPECT_EQ(dialog.Deadline(), now + uint32_t(s.remaining)) << "counted from this step";
    }
    EXPECT_TRUE(dialog.MessageText().contains(QStringLiteral("Hall-Back"))) << "a second request retargets";

    // Between two timer steps the deadline stays where the last step put it.
    CAcDlgRemoteOpen between(QStringLiteral("Hall-Side"), nullptr, [&now] { return now; });
    const uint32_t opened = now;
    now += 10500;
    EXPECT_EQ(between.Deadline(), opened + 10000) << "passed, though the timer has not closed the dialog yet";
}

// A request that waited for another box goes on with what it had left from its arrival (the
// deadline may lie across the wrap of the ticks).
TEST(RemoteOpen, AWaitingRequestsCountdownRunsOnFromItsArrival)
{
    monitor_test::LoadEnglish();
    struct Case {
        uint32_t now;
        uint32_t deadline;
        int remaining;
    };
    const Case cases[] = {
        {1000, 11000, 10000}, {5000, 11000, 6000}, {0xFFFFF000u, 0x00000200u, 4608},
        {0x00000200u, 0xFFFFF000u, 0}, {11000, 11000, 0}, {1000, 30000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.now << " to " << c.deadline);
        uint32_t now = c.now;
        CAcDlgRemoteOpen dialog(QStringLiteral("Hall-Front"), nullptr, [&now] { return now; });
        dialog.CountUntil(c.deadline);
        EXPECT_EQ(dialog.Countdown().RemainingMs(), c.remaining);
        EXPECT_EQ(dialog.CountdownText().toStdString(),
                  Fmt(LangText(1, 0xD0000026, 2), c.remaining / 1000).toStdString());
        now += 900;
        dialog.OnTimer();
        EXPECT_EQ(dialog.result() == IDCANCEL, c.remaining <= 900) << "runs out on its own";
    }
}

// Shown, or given another door while shown, the box opens nothing until the door has been seen;
// then Return and a click on OK answer it.
TEST(RemoteOpen, OkTakesNoKeyOrClickUntilTheDoorHasBeenSeen)
{
    monitor_test::LoadEnglish();
    uint32_t now = 1000;
    const auto okOf = [](CAcDlgRemoteOpen& d) {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == LangText(1, 2, 1))
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Return" : "a click on OK");
        CAcDlgRemoteOpen dialog(QStringLiteral("Hall-Front"), nullptr, [&now] { return now; });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QPushButton* ok = okOf(dialog);
        ASSERT_NE(ok, nullptr);
        const auto answer = [&] {
            if (byKey)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
            else
                QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        };
        answer();
        EXPECT_TRUE(dialog.isVisible()) << "as it comes up";
        now += CAcDlgRemoteOpen::kSeenMs;
        dialog.Restart(QStringLiteral("Hall-Back"));
        answer();
        EXPECT_TRUE(dialog.isVisible()) << "as another door comes";
        now += CAcDlgRemoteOpen::kSeenMs - 1;
        answer();
        EXPECT_TRUE(dialog.isVisible()) << "a moment before it has been seen";
        now += 1;
        answer();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST(RemoteOpen, APendingOpeningIsTakenOnceAndTooLateFromItsDeadline)
{
    using Taken = PendingOpen::Taken;
    uint32_t now = 0xFFFFF000u; // the deadline lies beyond the wrap of the ticks
    const uint32_t deadline = now + 4000;
    PendingOpen pending;
    pending.SetClock([&now] { return now; });
    PendingOpen::Request taken;
    EXPECT_EQ(pending.Take(taken), Taken::Nothing);

    pending.Set({3, 1, QStringLiteral("Hall-Back"), deadline});
    pending.Set({3, 0, QStringLiteral("Hall-Front"), deadline}); // the last one stored wins
    now += 1000;
    ASSERT_EQ(pending.Take(taken), Taken::InTime);
    EXPECT_EQ(taken.door, 0);
    EXPECT_EQ(pending.Take(taken), Taken::Nothing) << "taken once";

    pending.Set({3, 1, QStringLiteral("Hall-Back"), deadline});
    now = deadline;
    EXPECT_EQ(pending.Take(taken), Taken::TooLate) << "the countdown ran out";
    EXPECT_EQ(taken.text, QStringLiteral("Hall-Back")) << "named for its line";
    EXPECT_FALSE(pending.Pending()) << "and dropped";

    pending.Set({3, 0, QStringLiteral("Hall-Front"), deadline + 4000});
    pending.Clear();
    EXPECT_EQ(pending.Take(taken), Taken::Nothing);
}

TEST(LiveRecordModel, KeepsTheNewestRowsOnTopNumberedAsTheyCame)
{
    LiveRecordModel model({QStringLiteral("No."), QStringLiteral("Type"), QStringLiteral("Card")}, nullptr, 3);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(model.AddRow({QStringLiteral("T%1").arg(i)}, QColor(Qt::green)), i);
    ASSERT_EQ(model.Count(), 3);
    EXPECT_EQ(model.Text(0, 0), QStringLiteral("5"));
    EXPECT_EQ(model.Text(0, 1), QStringLiteral("T5"));
    EXPECT_EQ(model.Text(0, 2), QString()) << "missing texts are empty";
    EXPECT_EQ(model.Text(2, 1), QStringLiteral("T3")) << "the oldest rows went";
    EXPECT_EQ(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));

    model.Clear();
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(model.AddRow({QStringLiteral("T")}, QColor()), 1) << "numbers start again";

    LiveRecordModel full({QStringLiteral("No.")});
    for (int i = 0; i < LiveRecordModel::kCapacity + 50; ++i)
        full.AddRow({}, QColor());
    EXPECT_EQ(full.Count(), LiveRecordModel::kCapacity);
    EXPECT_EQ(full.Text(LiveRecordModel::kCapacity - 1, 0), QStringLiteral("51"));
}
