// The serial port site, offscreen: the ports with their rates, the rate page, saving on the
// worker, stopping, the switching guard and the save-or-discard question.
#include "tests/support/HelpTopicHost.h"
#include "tests/support/TestPaths.h"
#include "CommTestSupport.h"
#include "communication/PortRates.h"
#include "communication/NetDeviceSites.h"
#include "communication/SiteSerial.h"
#include "ui/FrameworkMessages.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/UiServices.h"

#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <map>

namespace {

constexpr int kSiteId = 0xD0000001;
// Button numbers for the scripted answers to message boxes. kOk and kSave share 0 because they
// answer different questions: the busy and stop boxes are confirmed with 0, the question about
// changes saves with 0 and discards with 1.
constexpr int kOk = 0, kSave = 0, kDiscard = 1, kCancelOfThree = 2;

// Each test starts from a fresh site whose table has COM 2 and COM 5 at 9600 and the other
// eighteen ports at 19200. Two numberings meet here: the tree and the helpers Port() and Select()
// count from COM 1, while SavePortRate, GetPortRate and the table's PortID count from 0, so COM 3
// is checked as Stored()[2].
class SerialSiteTest : public ::testing::Test {
protected:
    // Declared ahead of env, so it is constructed before the program environment and destroyed
    // after it.
    commtest::KeepPortRates rates;
    commtest::ProgramEnvironment env;
    CMemoryProfile profile;
    std::unique_ptr<HelpTopicHost> host;
    // Owned by the fixture through a plain pointer: SetUp creates it and TearDown has to delete it
    // while the host still exists.
    CSiteSerial* site = nullptr;

    void SetUp() override
    {
        SetUiProfile(&profile);
        // Runs before the site is created, so the tree is filled from these rates. Indexes 1 and 4
        // are COM 2 and COM 5; the selection cases depend on exactly these two differing from the
        // rest.
        for (int port = 0; port < 20; ++port)
            SavePortRate(port, nullptr, port == 1 || port == 4 ? 9600 : 19200);
        host = std::make_unique<HelpTopicHost>();
        host->setGeometry(0, 0, 900, 600);
        host->show();
        site = new CSiteSerial;
        ASSERT_EQ(site->Create(host.get(), kSiteId), 1);
        site->setGeometry(0, 0, 900, 600);
        // Delivers the pending show and resize events, so the item and pane rectangles the tests
        // use come from a finished layout.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The site goes before the host it was created in, and the global profile pointer is
        // cleared while the member it points to is still alive.
        site->DestroySite();
        delete site;
        host.reset();
        SetUiProfile(nullptr);
    }

    CMultiTree& Tree() { return site->SerialPane().Tree(); }
    CDockSerialProp& Page() { return site->SerialPage(); }
    CPaneWorker& Worker() { return site->ListPane().Worker(); }
    // Takes the COM number as the operator sees it: Port(1) is child 0 of the root, and its row in
    // the table has PortID 0.
    QTreeWidgetItem* Port(int n) { return Tree().topLevelItem(0)->child(n - 1); }

    // The first port replaces the current selection and the others are added to it. Replacing can
    // be refused while the page holds an unsaved change, so callers need an unmodified page. A
    // failed assertion leaves this helper but not the test that called it.
    void Select(std::initializer_list<int> ports)
    {
        bool first = true;
        for (int n : ports) {
            if (first)
                ASSERT_TRUE(Tree().SelectOneItem(Port(n)));
            else
                Tree().SetItemState(Port(n), TVIS_SELECTED, TVIS_SELECTED);
            first = false;
        }
    }
    // Enters the rate as the row's text, such as "9600bps", and reads it back, so a text the row
    // did not accept fails here and not later as a wrong saved rate.
    void PickRate(int rate)
    {
        commtest::TypeInRow(Page().PropList(), Page().RateRow(), QStringLiteral("%1bps").arg(rate));
        ASSERT_EQ(Page().RateRow()->GetValue().ToString(), QStringLiteral("%1bps").arg(rate));
    }
    bool WorkerGone() { return commtest::WaitUntil([this] { return !Worker().Exists(); }); }
    // Compares the ends of the lines, so whatever a line has in front of the message does not
    // matter, and trims the line break the caller passes. The whole log is searched: a line from
    // an earlier save in the same test also counts.
    bool ReportHas(const QString& text)
    {
        const CReportLog& log = site->Report().Log();
        for (int i = 0; i < log.LineCount(); ++i)
            if (log.Line(i).endsWith(text.trimmed()))
                return true;
        return false;
    }
    // Reads the table through its own connection, so it shows what was really written and not the
    // rates held in memory. Indexing the result with a port that has no row gives 0, which matches
    // neither rate used here.
    std::map<int, int> Stored()
    {
        std::map<int, int> rates;
        CDataBase db;
        EXPECT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        db.Query(QStringLiteral("SELECT PortID, Rate FROM SerialPort"));
        for (; db.HasData(1); db.MoveNext())
            rates[db.GetField(0).toInt()] = db.GetField(1).toInt();
        return rates;
    }
};

TEST_F(SerialSiteTest, ListsTwentyPortsAndShowsTheSelectionsRate)
{
    QTreeWidgetItem* root = Tree().topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), LangText(1, 6, 1));
    ASSERT_EQ(root->childCount(), 20);
    EXPECT_EQ(Port(1)->text(0), QStringLiteral("COM 1"));
    EXPECT_EQ(Port(20)->text(0), QStringLiteral("COM 20"));
    EXPECT_EQ(CDockSerialPane::PortOfText(Port(20)->text(0)), 20);
    EXPECT_EQ(Port(2)->data(0, Qt::UserRole).toInt(), 9600);
    EXPECT_EQ(Port(3)->data(0, Qt::UserRole).toInt(), 19200);

    struct Case {
        std::initializer_list<int> ports;
        bool shown, mixed;
        QString value;
    };
    // With the rates from SetUp, COM 3 and 4 agree on 19200 and COM 2 and 5 on 9600, so one value
    // is shown; COM 2 and 3 differ, so the row turns to its multi-value state. The pair 2 and 5
    // shows that the ports need not be neighbours.
    const Case cases[] = {
        {{2}, true, false, QStringLiteral("9600bps")},
        {{3, 4}, true, false, QStringLiteral("19200bps")},
        {{2, 3}, true, true, QString()},
        {{2, 5}, true, false, QStringLiteral("9600bps")},
    };
    for (const Case& c : cases) {
        Select(c.ports);
        CProperty* row = Page().RateRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->IsVisible(), c.shown);
        EXPECT_EQ(row->IsMultiValue(), c.mixed);
        if (!c.mixed) {
            EXPECT_EQ(row->GetValue().ToString(), c.value);
        }
        EXPECT_EQ(Page().SelectedCount(), int(c.ports.size()));
        // Merely showing a selection must not count as an edit, or the next pass of the loop would
        // run into the save-or-discard question.
        EXPECT_EQ(Page().IsModified(), 0);
    }
    Tree().SelectOneItem(Tree().topLevelItem(0));
    EXPECT_FALSE(Page().RateRow()->IsVisible()) << "the root alone shows no rows";
    EXPECT_EQ(Page().SelectedCount(), 0);
}

TEST_F(SerialSiteTest, SavesChangedPortsOnTheWorkerAndCommits)
{
    // One port of each kind: COM 2 already has 9600 and must be reported as unchanged, while COM 3
    // goes from 19200 to 9600 and must be reported as saved.
    Select({2, 3});
    PickRate(9600);
    EXPECT_EQ(Page().IsModified(), 1);
    // Returns while the worker is still there, which is why the disabled tree can be seen before
    // the wait and the results are checked after it.
    Page()._OnSave();
    EXPECT_FALSE(Tree().isEnabled()) << "the site is disabled while the worker runs";
    ASSERT_TRUE(WorkerGone());
    EXPECT_TRUE(Tree().isEnabled());

    EXPECT_EQ(Stored()[1], 9600);
    EXPECT_EQ(Stored()[2], 9600);
    EXPECT_EQ(Port(3)->data(0, Qt::UserRole).toInt(), 9600) << "the item takes the saved rate";
    // Index 2 is COM 3: the save has to reach the rate in memory as well as the table.
    int rate = 0;
    GetPortRate(&rate, 2);
    EXPECT_EQ(rate, 9600);
    EXPECT_TRUE(ReportHas(QStringLiteral("COM 2: baud rate unchanged.\n")));
    EXPECT_TRUE(ReportHas(QStringLiteral("COM 3: baud rate saved.\n")));
    EXPECT_TRUE(ReportHas(LangText(1, 6, 11) + QLatin1Char('\n')));
    EXPECT_EQ(Page().IsModified(), 0);
    EXPECT_FALSE(Page().RateRow()->IsModified());
}

TEST_F(SerialSiteTest, StopAndSwitchingGuardDuringASave)
{
    Select({6, 7, 8});
    PickRate(9600);
    Page()._OnSave();
    // The worker waits for the user-interface thread with its first report line; holding it
    // keeps it before its first port.
    Worker().Hold();
    {
        // The first attempt to leave comes with no stop requested, so the site refuses with 0 and
        // shows the busy text. The block ends this scripted answer before the next box is
        // expected.
        commtest::BoxAnswer busy(kOk);
        EXPECT_EQ(site->OnSwitching(), 0);
        EXPECT_EQ(busy.Text(), LangText(1, 2, 52));
    }
    {
        commtest::BoxAnswer stop(kOk, [this] { return ReportHas(LangText(1, 6, 10) + QLatin1Char('\n')); });
        site->ListPane().OnStop();
        EXPECT_EQ(stop.Text(), LangText(1, 2, 51));
    }
    EXPECT_EQ(Worker().StopValue(), 1);
    // Stopped by the operator: the switch waits for the worker, then asks about the changes.
    commtest::BoxAnswer discard(kDiscard);
    EXPECT_EQ(site->OnSwitching(), 1);
    EXPECT_EQ(discard.Text(), LangText(1, 2, 20));
    EXPECT_FALSE(Worker().Exists());
    EXPECT_TRUE(ReportHas(LangText(1, 2, 50) + QLatin1Char('\n')));
    // Index 5 is COM 6, the first of the selected ports, still at its rate from SetUp.
    EXPECT_EQ(Stored()[5], 19200) << "stopped before the first port";
    EXPECT_EQ(Page().IsModified(), 0) << "discarded";
}

// The operator's Save of COM 2 to COM 20 (a click, a shift-click, the rate typed, the page's Save)
// and Stop on the list's bar once a few ports are saved: while the question is up no further port
// is saved; Cancel saves the rest, OK stops the save before its next port.
TEST_F(SerialSiteTest, TheStopQuestionHoldsASaveBeforeItsNextPort)
{
    struct Case {
        const char* name;
        int button;
        int rate;
        int before;   // ports of that rate before the save
        int whole;    // ports of that rate once every selected one has it (COM 1 is not selected)
    };
    // 9600 on COM 2 and COM 5 first; then every selected port goes back to 19200, as COM 1 has.
    const Case cases[] = {{"Cancel", kCancelOfThree, 9600, 2, 19}, {"OK", kOk, 19200, 1, 20}};
    // The cases build on each other and must run in this order. Cancel lets the save finish with
    // COM 2 to COM 20 at 9600, leaving COM 1 as the one port at 19200; that is the count of 1 from
    // which the second case starts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int button = c.button;
        // Stop is pressed once three more ports have the new rate: at 2 + 3 = 5 in the first case
        // and 1 + 3 = 4 in the second, both well short of the whole.
        const int pressAt = c.before + 3;
        // Scrolls first because the item's rectangle depends on the scroll position; the point is
        // therefore worked out anew right before each click.
        const auto at = [this](int n) {
            Tree().scrollToItem(Port(n));
            const QRect rect = Tree().visualItemRect(Port(n));
            return QPoint(rect.left() + 3, rect.center().y());
        };
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, at(2));
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ShiftModifier, at(20));
        ASSERT_EQ(Page().SelectedCount(), 19);
        PickRate(c.rate);
        // Counts rows in the table, so a port counts once its rate is stored, whatever the page or
        // the tree shows.
        const auto saved = [&] {
            int n = 0;
            for (const auto& [port, rate] : Stored())
                n += rate == c.rate;
            return n;
        };
        // Declared before the stop handler, which fills it through a reference while the save is
        // running.
        commtest::HeldStop<int> seen;
        commtest::StopWhen stop([&] { return saved() >= pressAt; }, [&] {
            seen = commtest::AnswerStopWhenHeld<int>(Worker(), button, saved, [&] {
                EXPECT_TRUE(commtest::ClickButton(site->ListPane().Bar(), site->ListPane().StopCommand()));
            });
        });
        // Each change of the report text is the occasion to check the count, so the watch has to
        // be in place before Save is clicked.
        stop.Watch(site->Report().TextControl()->document(), &QTextDocument::contentsChanged);
        ASSERT_TRUE(commtest::ClickButton(Page().ToolBar(), CDockPropPane::kCmdSave));
        ASSERT_TRUE(WorkerGone());
        ASSERT_TRUE(stop.Pressed()) << "the save ended before Stop";
        commtest::ExpectHeldUnderTheQuestion(seen, "the ports saved");
        // If every port had been saved by the time the question came up, holding the worker would
        // prove nothing.
        EXPECT_LT(seen.atGate, c.whole);
        if (button == kOk) {
            EXPECT_EQ(saved(), seen.atGate) << "ports saved after OK";
            EXPECT_TRUE(ReportHas(LangText(1, 2, 50) + QLatin1Char('\n')));
            // The stopped save leaves the page with its change pending; drop it.
            Page().ClearModify();
        } else {
            EXPECT_EQ(saved(), c.whole) << "Cancel saves every selected port";
            EXPECT_TRUE(ReportHas(LangText(1, 6, 11) + QLatin1Char('\n')));
        }
    }
}

TEST_F(SerialSiteTest, SelectionChangeAsksToSaveOrDiscard)
{
    const struct {
        int button;
        bool moved, saved;
    } cases[] = {{kCancelOfThree, false, false}, {kDiscard, true, false}, {kSave, true, true}};
    // Save comes last because it really changes COM 9: the two cases before it rely on index 8
    // still being at 19200, so that picking 9600 is a change.
    for (const auto& c : cases) {
        ASSERT_TRUE(Tree().SelectOneItem(Tree().topLevelItem(0)));
        Select({9});
        PickRate(9600);
        commtest::BoxAnswer answer(c.button);
        // The question comes up inside this call, and its result tells whether the selection was
        // allowed to move.
        const bool moved = Tree().SelectOneItem(Port(10));
        EXPECT_EQ(answer.Text(), LangText(1, 2, 20));
        EXPECT_EQ(moved, c.moved) << c.button;
        EXPECT_EQ(Tree().IsSelected(Port(10)), c.moved);
        EXPECT_EQ(Stored()[8], c.saved ? 9600 : 19200) << c.button;
        EXPECT_EQ(Page().IsModified(), c.moved ? 0 : 1);
        // After Cancel the edit is still there, and selecting the root in the next pass would
        // raise the question again.
        if (!c.moved)
            Page().ClearModify();
    }
}

TEST_F(SerialSiteTest, ClicksAskTheMainWindowForTheirHelpTopic)
{
    Select({2});
    CPropList& grid = Page().PropList();
    // Scroll bars are forced on so that there is something to click even where the contents fit;
    // the events are then processed before any rectangle is taken, since the bars narrow the
    // viewports.
    Tree().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    QWidget* pane = &site->SerialPane();
    const QPoint port4 = Tree().visualItemRect(Port(4)).center();
    const QPoint rateRow = Page().RateRow()->GetRect().center();
    const QPoint caption(40, 8);
    // The list pane asks for topic 11, the page for 12 and its rate row for 13, with scroll bars
    // and tool bars counting as part of their pane. A middle click asks for nothing.
    ExpectHelpTopics(host->topics, {
        {"left on a port", Tree().viewport(), port4, Qt::LeftButton, {11}},
        {"middle on a port", Tree().viewport(), port4, Qt::MiddleButton, {}},
        {"right on the list's scroll bar", Tree().verticalScrollBar(), QPoint(5, 40), Qt::RightButton, {11}},
        {"left on the tool bar's Stop", site->SerialPane().Bar().Controls().value(0), QPoint(5, 5), Qt::LeftButton, {11}},
        {"right on the list's caption", pane, caption, Qt::RightButton, {11}},
        {"left on the list's caption, asking when released", pane, caption, Qt::LeftButton, {11}},
        // The middle press first: the left one opens the row's editor over it.
        {"middle on the rate row", grid.viewport(), rateRow, Qt::MiddleButton, {}},
        {"left on the rate row", grid.viewport(), rateRow, Qt::LeftButton, {13}},
        {"right on the grid's scroll bar", grid.verticalScrollBar(), QPoint(5, 40), Qt::RightButton, {12}},
        {"right on the page's tool bar", &Page().ToolBar(), QPoint(200, 5), Qt::RightButton, {12}},
    });
}

TEST(DeviceHelpTopics, RowsMapToTheirTopics)
{
    CDockBF430Prop converter;
    CDockCtrlIPProp controller;
    const struct {
        uint32_t propId;
        unsigned converterTopic, controllerTopic;
    } cases[] = {{0, 22, 42}, {3, 23, 43}, {7, 27, 47}, {8, 22, 48}, {9, 22, 42}, {kContextHelpNoRow, 22, 42}};
    // A row with a topic of its own gets 20 plus its id on the converter and 40 plus its id on the
    // controller, so id 3 gives 23 and 43. The others fall back to 22 and 42; id 8 has its own
    // topic on the controller alone.
    for (const auto& c : cases) {
        EXPECT_EQ(converter.RowHelpTopic(c.propId), c.converterTopic) << c.propId;
        EXPECT_EQ(controller.RowHelpTopic(c.propId), c.controllerTopic) << c.propId;
    }
}

TEST_F(SerialSiteTest, RendersTheSite)
{
    Select({2, 3});
    site->ListPane().MakeActive();
    const QString dir = TestOutputDir();
    // QImage::save does not create missing directories.
    QDir().mkpath(dir);
    const QImage image = host->grab().toImage();
    ASSERT_TRUE(image.save(dir + QStringLiteral("/serial-site.png")));
    // List on the left, page beside it, help on the right, report along the bottom.
    const QRect list = site->ListPane().geometry();
    const QRect page = site->Page().geometry();
    const QRect help = site->Help().geometry();
    const QRect report = site->Report().geometry();
    // QRect::right() is the last column inside the rectangle, so panes that touch without
    // overlapping still pass the strict comparison.
    EXPECT_LT(list.right(), page.left());
    EXPECT_LT(page.right(), help.left());
    EXPECT_GT(report.top(), page.bottom());
    EXPECT_EQ(help.height(), site->height());
    // The site lies at (0, 0) of the grabbed host, so the pane's rectangle is used on the image
    // without an offset. One sample is the middle of the pane, the other lies five pixels below
    // its top edge, in the caption.
    EXPECT_NE(image.pixelColor(list.center()), image.pixelColor(list.left() + 1, list.top() + 5))
        << "the list pane's caption differs from its tree";
}

}  // namespace
