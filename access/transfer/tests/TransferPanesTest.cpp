// The transfer panes in their sites over a fake service held in memory: the runs over the
// selection (empty, stopped in the middle), the downloads' closing lines, Stop during and after
// the first listing, and the result page's rows.
#include "TransferTestSupport.h"

#include "access/personnel/frame/DownloadWalk.h"
#include "access/personnel/frame/StatusLine.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/TextFormat.h"

#include <QScrollBar>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace transfer_test;
using namespace record_frame;

namespace {

// Controllers A, B and C; what each call answers is set by the test.
class FakeService : public ITransferService {
public:
    FakeService()
    {
        // Ids run from 1 without a gap and name A, B and C: 'A' + 3 - 1 is C. The uploads rely on
        // this when they take controllers[ctrlId - 1].
        for (int id = 1; id <= 3; ++id) {
            CControllerData c;
            c.CtrlID = id;
            c.CtrlName = QString(QChar('A' + id - 1));
            controllers.push_back(c);
        }
    }

    int CtrlList(std::atomic<int>* stop, RecordCallback<CControllerData> row, void* context) override
    {
        // Polls every 2 ms until the test clears holdList or the stop flag is raised, so a held
        // listing can still be ended by a stop.
        while (holdList.load() && stop->load() == 0)
            QThread::msleep(2);
        if (stop->load() != 0)
            return kStopped;
        // Each row is handed over as a copy, so nothing the callback does to it alters the fake's
        // list. A negative answer ends the listing and becomes its result.
        for (CControllerData c : controllers)
            if (const int r = row(context, c); r < 0)
                return r;
        return 0;
    }
    int SetupDownload(std::atomic<int>* stop, CControllerData& c, ProgressCallback progress, void* context) override
    {
        Called(c.CtrlName);
        // Reported before the answer is known, so a controller whose download ends stopped still
        // leaves its "Doors" line between its begin and its failure.
        progress(context, 106, u"Doors", nullptr);
        return Answer(stop, c.CtrlName);
    }
    int SmartDownload(std::atomic<int>* stop, ProgressCallback progress, void* context) override
    {
        Called(QStringLiteral("smart"));
        progress(context, 121, nullptr, nullptr);
        while (holdRun.load() && stop->load() == 0)
            QThread::msleep(2);
        // A stop wins over smartResult, whichever of the two ended the wait.
        return stop->load() != 0 ? kStopped : smartResult;
    }
    int AllDownload(std::atomic<int>*, ProgressCallback, void*) override { return 0; }
    int EventUpload(std::atomic<int>* stop, int ctrlId, RecordCallback<CEventRecordData> row, void* context) override
    {
        // Valid for ids 1 to 3 only; there is no check of the range.
        const QString name = controllers[size_t(ctrlId - 1)].CtrlName;
        Called(name);
        // Both rows go out before Answer can raise the stop, so a stopped controller has delivered
        // its records too: A0 and A1 for A, B0 and B1 for B.
        for (int i = 0; i < 2; ++i) {
            CEventRecordData r;
            r.Type = 0;
            r.CardText = QStringLiteral("%1%2").arg(name).arg(i);
            r.CtrlName = name;
            row(context, r);
        }
        return Answer(stop, name);
    }
    int AlarmUpload(std::atomic<int>* stop, int ctrlId, RecordCallback<CAlarmRecordData>, void*) override
    {
        const QString name = controllers[size_t(ctrlId - 1)].CtrlName;
        Called(name);
        return Answer(stop, name);
    }

    std::vector<QString> Calls()
    {
        // The copy is made under the lock, so the caller can compare it while a call on another
        // thread appends to the log.
        std::lock_guard lock(m_lock);
        return m_calls;
    }

    std::vector<CControllerData> controllers;
    // Atomic because a test flips the holds while a service call is looping on them. The plain
    // members below have no such protection and are set only while no run is under way.
    std::atomic<bool> holdList{false};
    std::atomic<bool> holdRun{false};
    QString stopsAt;      // this controller's call sets the stop flag and ends stopped
    int smartResult = 0;

private:
    void Called(const QString& what)
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(what);
    }
    // Raises the pane's own stop flag from inside the call, which places the stop at an exact
    // controller without depending on timing. With stopsAt empty no controller matches, and each
    // call ends with 0.
    int Answer(std::atomic<int>* stop, const QString& name)
    {
        if (name != stopsAt)
            return 0;
        stop->store(1);
        return kStopped;
    }

    std::mutex m_lock;
    std::vector<QString> m_calls;
};

QString T(int type, unsigned section, unsigned id, const QString& name = {})
{
    // Only a text with a specifier goes through the formatter, so one helper serves both the texts
    // that name a controller and the begin and done texts that don't.
    const QString text = LangText(type, section, id);
    return text.contains(QLatin1Char('%')) ? Fmt(text, name) : text;
}
QString Failed(const QString& text, int code) { return text + QStringLiteral("----") + HarbixGetErrorMessage(code); }

class TransferPanesTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the service and the site and destroyed after both.
    commtest::ProgramEnvironment environment;
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    TransferSite site;
};

// The text ids one kind of site reports with, all in its section: the run's begin, then begin,
// done and failed for a controller, then the run's end.
struct KindCase {
    int site;
    unsigned section;
    unsigned begin, itemBegin, itemDone, itemFailed, done;
};
// The ids follow no common pattern (the alarm failure, 26, lies after the done text, 23), so each
// is written out.
const KindCase kKindCases[] = {
    {kDownloadSite, 0xD0000017, 1, 4, 5, 6, 2},
    {kEventUploadSite, 0xD0000018, 60, 61, 62, 63, 64},
    {kAlarmUploadSite, 0xD0000019, 20, 21, 22, 26, 23},
};

} // namespace

TEST_F(TransferPanesTest, AnEmptySelectionReportsTheBeginAndDoneTextsAndCallsNothing)
{
    for (const KindCase& k : kKindCases) {
        SCOPED_TRACE(k.site);
        site.Open(k.site, service);
        EXPECT_EQ(site.Names(), (QStringList{"A", "B", "C"}));
        EXPECT_FALSE(site.Enabled(kCmdRunSelected)) << "nothing selected";
        site.MarkReport();
        // The command is disabled without a selection, so the run is started on the pane directly.
        ASSERT_EQ(site.pane->RunSelected(), 0);
        ASSERT_TRUE(site.Idle());
        EXPECT_EQ(site.NewLines(), (std::vector<Line>{{T(1, k.section, k.begin), kBlack}, {T(1, k.section, k.done), kBlack}}));
        // Listing the controllers is not logged by the fake, so the log stays empty although each
        // Open has listed them.
        EXPECT_TRUE(service->Calls().empty());
        site.Close();
    }
}

TEST_F(TransferPanesTest, AStopDuringTheSecondControllerEndsTheRunStoppedAndKeepsTheFirstOnesRows)
{
    // Set once for the three kinds: the fake keeps it, while each Open starts a new run against
    // the same service.
    service->stopsAt = QStringLiteral("B");
    for (const KindCase& k : kKindCases) {
        SCOPED_TRACE(k.site);
        site.Open(k.site, service);
        site.Select({"A", "B", "C"});
        EXPECT_TRUE(site.Enabled(kCmdRunSelected));
        site.MarkReport();
        site.Command(kCmdRunSelected);
        ASSERT_TRUE(site.Idle());
        std::vector<Line> expected = {{T(1, k.section, k.begin), kBlack}, {T(1, k.section, k.itemBegin, "A"), kBlack}};
        // Of the three calls behind this command only SetupDownload reports progress, so the
        // uploads have no blue line.
        if (k.site == kDownloadSite)
            expected.push_back({T(1, 0xD0000017, 106, "Doors"), kBlue});
        expected.push_back({T(1, k.section, k.itemDone, "A"), kGreen});
        expected.push_back({T(1, k.section, k.itemBegin, "B"), kBlack});
        if (k.site == kDownloadSite)
            expected.push_back({T(1, 0xD0000017, 106, "Doors"), kBlue});
        // The stopped controller gets its own failure line with the message of kStopped; the line
        // after it closes the whole run and takes the place of the done text.
        expected.push_back({Failed(T(1, k.section, k.itemFailed, "B"), kStopped), kRed});
        expected.push_back({LangText(1, 2, 50), kRed});
        EXPECT_EQ(site.NewLines(), expected);
        // The flag raised by the fake still stands once the run is over.
        EXPECT_EQ(site.pane->StopValue(), 1);
        if (k.site == kEventUploadSite) {
            // The rows of A and B came before the stop; they stay, numbered from 1.
            const auto rows = site.Rows();
            // Two rows from each of A and B. The numbering runs on across controllers, so B's
            // second row is number 4.
            ASSERT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"1", LangText(1, 0xD0000018, 10), "A0"}));
            EXPECT_EQ(rows[3].mid(0, 3), (QStringList{"4", LangText(1, 0xD0000018, 10), "B1"}));
        }
        site.Close();
    }
    // One service logs all three kinds, which gives the pair A, B three times.
    EXPECT_EQ(service->Calls(), (std::vector<QString>{"A", "B", "A", "B", "A", "B"})) << "C is never reached";
}

TEST_F(TransferPanesTest, TheDownloadsCloseWithTheirResultsLines)
{
    struct Case {
        int result;
        Line last;
    };
    const Case cases[] = {
        {0, {LangText(0, 0, 104), kGreen}},
        {1, {LangText(0, 0, 107), kRed}},
    };
    site.Open(kDownloadSite, service);
    for (const Case& c : cases) {
        service->smartResult = c.result;
        // The site stays open over the cases, so a new mark is needed to keep the previous run's
        // lines out of the comparison.
        site.MarkReport();
        site.Command(kCmdSmartDownload);
        ASSERT_TRUE(site.Idle());
        EXPECT_EQ(site.NewLines(), (std::vector<Line>{{LangText(0, 0, 103), kBlack},
                                                      {T(1, 0xD0000017, 121), kBlue},
                                                      c.last}))
            << c.result;
    }
    // The fake's AllDownload returns 0 without any progress, which leaves just the opening and
    // closing lines.
    site.MarkReport();
    site.Command(kCmdAllDownload);
    ASSERT_TRUE(site.Idle());
    EXPECT_EQ(site.NewLines(), (std::vector<Line>{{LangText(0, 0, 108), kBlack}, {LangText(0, 0, 109), kGreen}}));
}

TEST_F(TransferPanesTest, StopIsDisabledDuringTheFirstListingAndOfferedForLaterWork)
{
    // Must be set before Open, or the listing could be over before the checks below look at it.
    service->holdList = true;
    site.Open(kDownloadSite, service, false);
    ASSERT_TRUE(site.pane->Slot().busy());
    EXPECT_FALSE(site.Enabled(CListPaneShell::kCmdStop)) << "the first listing cannot be stopped";
    EXPECT_FALSE(site.pane->Tree().isEnabled());
    service->holdList = false;
    ASSERT_TRUE(site.Idle());
    EXPECT_TRUE(site.pane->Tree().isEnabled());

    service->holdRun = true;
    site.MarkReport();
    site.Command(kCmdSmartDownload);
    ASSERT_TRUE(site.pane->Slot().busy());
    EXPECT_TRUE(site.Enabled(CListPaneShell::kCmdStop));
    {
        // In place before the command, because Stop puts up a question and the answer has to be
        // waiting for it; 0 is OK.
        commtest::BoxAnswer answer(0);
        site.Command(CListPaneShell::kCmdStop);
        EXPECT_EQ(answer.Text(), LangText(1, 2, 51));
    }
    // holdRun is still set here, so only the stop flag can have let the download end.
    ASSERT_TRUE(site.Idle());
    const std::vector<Line> lines = site.NewLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{LangText(0, 0, 106), kRed}));
}

TEST_F(TransferPanesTest, ThePanesAndPagesAskForTheirTopics)
{
    const struct {
        int site;
        // The download site has no result page; its 0 is a filler that is not reached, as the
        // page's clicks are added only when there is a page.
        int pane, page;
    } kinds[] = {{kDownloadSite, 221, 0}, {kEventUploadSite, 1231, 1232}, {kAlarmUploadSite, 241, 242}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.site);
        site.Open(k.site, service);
        HelpHostFor shown(*site.site);
        CMultiTree& tree = site.pane->Tree();
        // Shown even when the content fits, so that there is a bar to click. The events are
        // processed before the item's position is read, since the bar changes the layout.
        tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QApplication::processEvents();
        const QPoint controller = tree.visualItemRect(site.pane->Root()->child(0)).center();
        // Left clicks and right clicks on a scroll bar ask for the topic; a middle click asks for
        // none, hence its empty list.
        std::vector<HelpClick> clicks = {
            {"left on a controller", tree.viewport(), controller, Qt::LeftButton, {k.pane}},
            {"middle on a controller", tree.viewport(), controller, Qt::MiddleButton, {}},
            {"right on the tree's scroll bar", tree.verticalScrollBar(), QPoint(5, 30), Qt::RightButton, {k.pane}},
        };
        if (site.page) {
            CExListCtrl* rows = site.page->List();
            rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            QApplication::processEvents();
            clicks.push_back({"left in the page's list", rows->viewport(), QPoint(20, 20), Qt::LeftButton, {k.page}});
            clicks.push_back({"middle in the page's list", rows->viewport(), QPoint(20, 20), Qt::MiddleButton, {}});
            clicks.push_back({"right on the list's scroll bar", rows->verticalScrollBar(), QPoint(5, 30),
                              Qt::RightButton, {k.page}});
        }
        ExpectHelpTopics(shown.Host().topics, clicks);
        site.Close();
    }
}

TEST_F(TransferPanesTest, EachUploadEmptiesThePageAndNumbersItsRowsFromOne)
{
    site.Open(kEventUploadSite, service);
    ASSERT_TRUE(site.page);
    EXPECT_EQ(site.page->Pane(), site.pane);
    site.Select({"A", "C"});
    EXPECT_EQ(site.page->SelectedCount(), 2);
    // The same selection runs twice. Were the page not emptied, the second run would show eight
    // rows instead of four.
    for (int run = 0; run < 2; ++run) {
        site.Command(kCmdRunSelected);
        ASSERT_TRUE(site.Idle());
        const auto rows = site.Rows();
        ASSERT_EQ(rows.size(), 4u) << run;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rows[size_t(i)][0], QString::number(i + 1)) << run;
        // A's two rows come first, so index 2 holds the first row of C, with the controller's name
        // in column 6.
        EXPECT_EQ(rows[2][2], QStringLiteral("C0"));
        EXPECT_EQ(rows[2][6], QStringLiteral("C"));
    }
}
