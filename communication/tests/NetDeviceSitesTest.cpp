// The converter and network controller sites, offscreen, against the simulator's LAN discovery
// on loopback.
#include "tests/support/MouseSequence.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TreeClickPlaces.h"
#include "CommTestSupport.h"
#include "communication/NetDeviceSites.h"
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "core/ErrorMessage.h"
#include "ui/bars/ExButton.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/propgrid/PropKinds.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "ui/UiServices.h"

#include <Pellogen.h>
#include <arpa/inet.h>

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <QTest>
#include <QTextEdit>
#include <QTextDocument>

namespace {

// Runs the converter and network controller sites in an offscreen window, with their discovery
// directed to a simulator on loopback. A test adds devices to the simulated LAN, opens a site,
// which starts its first discovery, and waits until the pane's worker is gone. It then selects,
// edits, saves or stops as an operator would. Results are read from three places that have to
// agree: the simulated devices, the records in the tree and the report lines. The worker hands its
// results to the user interface thread, so the waits must keep events flowing.
constexpr int kConverterSiteId = 0xD0000002;
constexpr int kControllerSiteId = 0xD0000003;
constexpr uint16_t kPassword = 0x1234;
constexpr uint32_t kMask = 0xFFFFFF00;
// Addresses are numbers with the first octet in the highest byte: 0xC0A801FE is 192.168.1.254.
constexpr uint32_t kGateway = 0xC0A801FE;
// The simulator takes these bytes, while the tree lists the same addresses as the texts below, so
// each pair has to stay in step.
const ctrlsim::Mac kMacA{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01};
const ctrlsim::Mac kMacB{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x02};
const ctrlsim::Mac kMacC{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x03};
const QString kTextA = QStringLiteral("00 1A 2B 3C 4D 01");
const QString kTextB = QStringLiteral("00 1A 2B 3C 4D 02");
const QString kTextC = QStringLiteral("00 1A 2B 3C 4D 03");

// Records the addresses handed to the desktop's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the slot by this name, so the string must match it. While the handler is set, http
    // addresses end up here and no browser starts.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// Holds one site at a time in a host window, together with its settings and its simulated LAN.
// Devices are added before Open, because the first discovery starts as soon as the site is
// created.
class LanSiteTest : public ::testing::Test {
protected:
    commtest::ProgramEnvironment env;
    CMemoryProfile profile;
    ctrlsim::DiscoverySim lan;
    std::unique_ptr<QWidget> host;
    CNetDeviceSite* site = nullptr;

    void SetUp() override
    {
        SetUiProfile(&profile);
        ASSERT_NE(lan.Port(), 0);
        // The target is a setting of the library, not of a site, so it must be in place before a
        // site opens and its worker sends the first search.
        ASSERT_EQ(Pellogen_SetDiscoveryTarget(INADDR_LOOPBACK, lan.Port()), 0);
    }
    void TearDown() override
    {
        // Null when no site was opened or when the test has already deleted it.
        if (site) {
            site->DestroySite();
            delete site;
        }
        // The site lives inside host and a QWidget deletes its children, so the site has to go
        // first. The discovery target and the profile are cleared last, when no site is left to
        // use them.
        host.reset();
        Pellogen_SetDiscoveryTarget(0, 0);
        SetUiProfile(nullptr);
    }

    // Builds the site's window; its first discovery starts with it.
    void Open(CNetDeviceSite* newSite, int siteId)
    {
        host = std::make_unique<QWidget>();
        host->setGeometry(0, 0, 960, 600);
        host->show();
        // Stored before Create, so that TearDown also cleans up a site whose creation failed.
        site = newSite;
        ASSERT_EQ(site->Create(host.get(), siteId), 1);
        site->setGeometry(0, 0, 960, 600);
    }
    bool WaitIdle()
    {
        // The worker exists for the length of a discovery, a refresh or a save, so its absence
        // means that the operation is over. The result is false if the wait runs out.
        return commtest::WaitUntil([this] { return !site->DevicePane().Worker().Exists(); });
    }
    CMultiTree& Tree() { return site->DevicePane().Tree(); }
    CNetDevicePage& Page() { return static_cast<CNetDevicePage&>(site->Page()); }
    QStringList Listed()
    {
        // Gives the texts in tree order, and an empty list when the tree has no root.
        QStringList texts;
        QTreeWidgetItem* root = Tree().topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            texts.append(root->child(i)->text(0));
        return texts;
    }
    QTreeWidgetItem* Item(const QString& mac)
    {
        // Needs a filled tree, since the root is used unchecked; a MAC that is not listed gives
        // null.
        QTreeWidgetItem* root = Tree().topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == mac)
                return root->child(i);
        return nullptr;
    }
    void Select(const QStringList& macs)
    {
        // The first MAC replaces the current selection and the others are added to it, so Select
        // with one MAC also narrows an earlier selection of two.
        for (int i = 0; i < macs.size(); ++i) {
            if (i == 0)
                ASSERT_TRUE(Tree().SelectOneItem(Item(macs[i])));
            else
                Tree().SetItemState(Item(macs[i]), TVIS_SELECTED, TVIS_SELECTED);
        }
    }
    QImage SavePicture(const QString& name)
    {
        // Pending layout and paint events are handled first, so that the picture shows the current
        // state. Its pixels are in host coordinates as long as the device pixel ratio is 1.
        QApplication::processEvents();
        const QString dir = TestOutputDir();
        QDir().mkpath(dir);
        const QImage image = host->grab().toImage();
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
        return image;
    }
    // A click on the item's label with the button, as the operator gives it.
    void ClickItem(QTreeWidgetItem* item, Qt::MouseButton button)
    {
        const QPoint at = PlacesOf(Tree(), item).labelStart;
        ASSERT_FALSE(at.isNull());
        SendMouseSteps(Tree().viewport(), MouseClick(button, at));
    }
    // Right-clicks the item and says whether the tree's menu came up (it is closed again).
    bool MenuComesUpOn(QTreeWidgetItem* item)
    {
        QWidget* viewport = Tree().viewport();
        const QPoint at = PlacesOf(Tree(), item).labelStart;
        bool shown = false;
        // A menu may run its own event loop and hold up the call that opened it. The timer still
        // fires inside that loop, notes the menu and closes it, so the helper gets control back.
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = true;
                menu->close();
            }
        });
        look.start();
        SendMouseSteps(viewport, MouseClick(Qt::RightButton, at));
        // The context-menu event follows the click at the same point, so the page has already
        // accepted or refused the new selection when the menu is asked for.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
        QApplication::processEvents();
        return shown;
    }
    // Converters A and B, and network controllers A and B.
    void AddTwoOfEach()
    {
        // Converters and controllers are separate lists in the simulator, so both kinds can use
        // the same MACs and addresses.
        lan.AddConverter({kMacA, 0xC0A80101, kMask, kGateway});
        lan.AddConverter({kMacB, 0xC0A80102, kMask, kGateway});
        lan.AddController({kMacA, 0xC0A80101, kMask, kGateway, 140, 0x21, kPassword, 0});
        lan.AddController({kMacB, 0xC0A80102, kMask, kGateway, 140, 0x21, kPassword, 0});
    }
    bool ReportHas(const QString& text)
    {
        // Compares only line endings, because each report line starts with a prefix before its
        // text.
        const CReportLog& log = site->Report().Log();
        for (int i = 0; i < log.LineCount(); ++i)
            if (log.Line(i).endsWith(text))
                return true;
        return false;
    }
};

TEST_F(LanSiteTest, ConverterDiscoveryFillsTheTreeOnTheUserInterfaceThread)
{
    // Added in the order C, A, B, so that a sorted list cannot come from the order of adding.
    lan.AddConverter({kMacC, 0xC0A80103, kMask, kGateway});
    lan.AddConverter({kMacA, 0xC0A80101, kMask, kGateway});
    lan.AddConverter({kMacB, 0xC0A80102, kMask, kGateway});
    auto* converters = new CSiteBF430;
    QList<QThread*> insertThreads;
    Open(converters, kConverterSiteId);
    // A direct connection runs the lambda on the thread that inserts the row. A queued one would
    // run it on the receiver's thread and hide an insert made by the worker.
    QObject::connect(Tree().model(), &QAbstractItemModel::rowsInserted, Tree().model(),
                     [&insertThreads] { insertThreads.append(QThread::currentThread()); }, Qt::DirectConnection);

    EXPECT_FALSE(Tree().isEnabled()) << "the site waits for the first discovery";
    EXPECT_EQ(site->DevicePane().IsFirstDiscovery(), 1);
    // Button states are brought up to date by the idle update, so one is run here before looking
    // at them.
    site->ListPane().ToolBar().RunIdleUpdate();
    EXPECT_FALSE(site->ListPane().ToolBar().GetButton(1)->isEnabled()) << "no Stop during the first discovery";
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Listed(), (QStringList{kTextA, kTextB, kTextC})) << "sorted by MAC text";
    ASSERT_EQ(insertThreads.size(), 3);
    for (QThread* thread : insertThreads)
        EXPECT_EQ(thread, QApplication::instance()->thread());
    NetDeviceRecord record;
    ASSERT_TRUE(CNetDevicePane::RecordOf(Item(kTextB), record));
    EXPECT_EQ(record.ip, 0xC0A80102u);
    EXPECT_EQ(record.mask, kMask);
    EXPECT_EQ(record.gateway, kGateway);
    EXPECT_TRUE(Tree().isEnabled());
    EXPECT_EQ(site->DevicePane().IsFirstDiscovery(), 0);
    EXPECT_TRUE(ReportHas(LangText(1, 8, 3)));
}

TEST_F(LanSiteTest, NewMaskGoesToEveryConverterWithItsOwnAddress)
{
    lan.AddConverter({kMacA, 0xC0A80101, kMask, kGateway});
    lan.AddConverter({kMacB, 0xC0A80102, kMask, kGateway});
    Open(new CSiteBF430, kConverterSiteId);
    ASSERT_TRUE(WaitIdle());
    Select({kTextA, kTextB});
    // Rows are found by id, and the ids differ between the pages: here 4 is the MAC, 5 the IP and
    // 6 the mask. On the controller page 3 is the model, 5 the firmware, 6 the IP, 7 the mask and
    // 8 the gateway.
    CProperty* ip = Page().Row(5);
    CProperty* mask = Page().Row(6);
    ASSERT_NE(ip, nullptr);
    EXPECT_TRUE(ip->IsMultiValue());
    EXPECT_FALSE(ip->IsEnabled()) << "one address cannot go to two converters";
    EXPECT_FALSE(mask->IsMultiValue());
    EXPECT_TRUE(mask->IsEnabled());
    EXPECT_FALSE(Page().Row(4)->IsEnabled()) << "the MAC is read-only";

    commtest::TypeInRow(Page().PropList(), mask, QStringLiteral("255.255.0  .0  "));
    EXPECT_EQ(Page().IsModified(), 1);
    // This starts a worker and returns, so the devices may be checked only after WaitIdle.
    Page()._OnSave();
    ASSERT_TRUE(WaitIdle());

    const auto converters = lan.Converters();
    ASSERT_EQ(converters.size(), 2u);
    // Only the changed row is sent: the mask goes from 0xFFFFFF00 to 0xFFFF0000, while the
    // differing addresses stay with their own devices.
    EXPECT_EQ(converters[0].ip, 0xC0A80101u);
    EXPECT_EQ(converters[1].ip, 0xC0A80102u);
    for (const auto& c : converters) {
        EXPECT_EQ(c.mask, 0xFFFF0000u);
        EXPECT_EQ(c.gateway, kGateway);
    }
    NetDeviceRecord record;
    ASSERT_TRUE(CNetDevicePane::RecordOf(Item(kTextB), record));
    EXPECT_EQ(record.mask, 0xFFFF0000u) << "the record follows the device";
    EXPECT_EQ(Page().IsModified(), 0) << "committed";
    EXPECT_TRUE(ReportHas(kTextA + QStringLiteral(": network settings saved.")));
    EXPECT_TRUE(ReportHas(LangText(1, 8, 15)));

    // Nothing changed now: each converter is reported unchanged and the save commits.
    Page()._OnSave();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(ReportHas(kTextB + QStringLiteral(": network settings unchanged.")));
}

// The operator's save of a new mask into every converter (a click, a shift-click, the mask typed,
// the page's Save) and Stop on the list's bar once a few have it: while the question is up no
// further converter hears a change; Cancel saves the rest, OK stops the save before its next one.
TEST_F(LanSiteTest, TheStopQuestionHoldsAnAddressSaveBeforeItsNextDevice)
{
    constexpr int kConverters = 12;
    // Pressing at 3 of 12 leaves several converters to do, so the hold falls in the middle of the
    // save.
    constexpr int kPressAt = 3;
    for (int i = 0; i < kConverters; ++i)
        lan.AddConverter({ctrlsim::Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4E, uint8_t(i)}, 0xC0A80110u + uint32_t(i), kMask, kGateway});
    Open(new CSiteBF430, kConverterSiteId);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Listed().size(), kConverters);
    struct Case {
        const char* name;
        int button;   // 0 OK, 2 Cancel
        const char* typed;
        uint32_t mask;
    };
    const Case cases[] = {{"Cancel", 2, "255.255.0  .0  ", 0xFFFF0000u}, {"OK", 0, "255.0  .0  .0  ", 0xFF000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* root = Tree().topLevelItem(0);
        // The click on the first item sets the anchor, and the shift-click on the last one extends
        // the selection over all the converters.
        ClickItem(root->child(0), Qt::LeftButton);
        const QPoint last = PlacesOf(Tree(), root->child(kConverters - 1)).labelStart;
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::ShiftModifier, last);
        CProperty* mask = Page().Row(6);
        ASSERT_NE(mask, nullptr);
        commtest::TypeInRow(Page().PropList(), mask, QString::fromLatin1(c.typed));
        ASSERT_EQ(Page().IsModified(), 1);
        const auto changed = [&] {
            // Counts the simulated devices that hold the new mask, not the tree's records, so it
            // shows what was really sent.
            const auto converters = lan.Converters();
            return int(std::count_if(converters.begin(), converters.end(), [&](const auto& d) { return d.mask == c.mask; }));
        };
        commtest::HeldStop<int> seen;
        // The press runs inside the event loop of the WaitIdle below. It clicks Stop and returns
        // only once the question is answered, so seen is complete before the checks read it.
        commtest::StopWhen stop([&] { return changed() >= kPressAt; }, [&] {
            seen = commtest::AnswerStopWhenHeld<int>(site->DevicePane().Worker(), c.button, changed, [&] {
                EXPECT_TRUE(commtest::ClickButton(site->ListPane().Bar(), site->ListPane().StopCommand()));
            });
        });
        // The save writes report lines as it goes on, so each change of the report's text is a
        // moment to look at the count.
        stop.Watch(site->Report().TextControl()->document(), &QTextDocument::contentsChanged);
        ASSERT_TRUE(commtest::ClickButton(Page().ToolBar(), CDockPropPane::kCmdSave));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(stop.Pressed()) << "the save ended before Stop";
        commtest::ExpectHeldUnderTheQuestion(seen, "the converters changed");
        // If all 12 were done at the gate, the hold would prove nothing, as there would be no next
        // converter to hold back.
        EXPECT_LT(seen.atGate, kConverters);
        if (c.button == 2) {
            EXPECT_EQ(changed(), kConverters) << "Cancel saves every converter";
        } else {
            // OK has to take effect at the gate itself: not even the next converter may change
            // after the answer.
            EXPECT_EQ(changed(), seen.atGate) << "converters changed after OK";
            EXPECT_TRUE(ReportHas(LangText(1, 2, 50)));
            // Drops the edit that was not saved, so that teardown does not begin with a modified
            // page.
            Page().ClearModify();
        }
    }
}

TEST_F(LanSiteTest, DetailSetupOpensOneConvertersPageInTheBrowser)
{
    lan.AddConverter({kMacA, 0xC0A80165, kMask, kGateway});
    lan.AddConverter({kMacB, 0xC0A80102, kMask, kGateway});
    Open(new CSiteBF430, kConverterSiteId);
    ASSERT_TRUE(WaitIdle());
    UrlCatcher browser;
    CCommListPane& pane = site->ListPane();

    Select({kTextA, kTextB});
    // The test owns the menu and does not show it.
    std::unique_ptr<QMenu> menu(pane.CreatePopupMenu());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.append(a->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Select All"), QStringLiteral("Invert Select"),
                                  QStringLiteral("Detail Setup")}));
    // The enabled states are worked out when the menu is about to show, so the signal is emitted
    // by hand after each change of selection.
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions().at(2)->isEnabled()) << "two converters selected";

    Select({kTextA});
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->actions().at(2)->isEnabled());
    menu->actions().at(2)->trigger();
    // The address comes from the record of the selected converter: 0xC0A80165 ends in 0x65, which
    // is 101.
    EXPECT_EQ(browser.opened, (QList<QUrl>{QUrl(QStringLiteral("http://192.168.1.101"))}));
}

TEST_F(LanSiteTest, TheMenuComesUpAlsoOnARightClickWhoseSelectionThePageKept)
{
    AddTwoOfEach();
    const struct {
        const char* site;
        std::function<CNetDeviceSite*()> make;
        int siteId;
        // The mask has a different row id on each of the two pages.
        uint32_t maskRow;
    } cases[] = {
        {"converters", [] { return new CSiteBF430; }, kConverterSiteId, 6},
        {"controllers", [] { return new CSiteCtrlIP(kPassword); }, kControllerSiteId, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        Open(c.make(), c.siteId);
        ASSERT_TRUE(WaitIdle());
        ClickItem(Item(kTextA), Qt::LeftButton);
        ClickRowName(Page().PropList(), Page().Row(c.maskRow));
        // Typed as bare digits, three to an octet, so that 255 255 000 000 becomes 255.255.0.0.
        TypeAndEnter(QStringLiteral("255255000000"));
        ASSERT_EQ(Page().IsModified(), 1) << "a new mask typed";

        // The page keeps its selection (Cancel); the menu comes up over it all the same.
        {
            // The right click on B would change the selection while an edit is open, so the page
            // asks first. Button 2 is Cancel, which keeps A selected and the edit in place.
            commtest::BoxAnswer cancel(2);
            EXPECT_TRUE(MenuComesUpOn(Item(kTextB)));
            EXPECT_EQ(cancel.Text(), LangText(1, 2, 20));
        }
        EXPECT_TRUE(Tree().IsSelected(Item(kTextA)));
        EXPECT_FALSE(Tree().IsSelected(Item(kTextB)));
        EXPECT_EQ(Page().IsModified(), 1);

        // A disabled tree has no menu.
        site->DisableForOp(1);
        EXPECT_FALSE(MenuComesUpOn(Item(kTextA)));
        site->DisableForOp(0);

        Page().ClearModify();
        // The next Open replaces host, so the site inside the old one must be gone before that.
        // The null pointer keeps TearDown from deleting it again.
        site->DestroySite();
        delete site;
        site = nullptr;
    }
}

TEST_F(LanSiteTest, LeavingDuringTheFirstDiscoveryStopsItWithoutAQuestion)
{
    lan.AddConverter({kMacA, 0xC0A80101, kMask, kGateway});
    Open(new CSiteBF430, kConverterSiteId);
    // Expects no box. Should one appear all the same, it is answered with OK, so the test fails on
    // the count instead of hanging.
    commtest::BoxAnswer none(0);
    EXPECT_EQ(site->OnSwitching(), 1);
    EXPECT_EQ(none.Seen(), 0);
    // Checked without waiting: OnSwitching must not return before the worker has ended.
    EXPECT_FALSE(site->DevicePane().Worker().Exists());
}

TEST_F(LanSiteTest, DeletingTheSiteDuringADiscoveryEndsItsWorker)
{
    lan.AddController({kMacA, 0xC0A80101, kMask, kGateway, 140, 0x21, kPassword, 0});
    Open(new CSiteCtrlIP(kPassword), kControllerSiteId);
    // Waits until the simulator has received something, so the site is deleted while its worker is
    // busy and not before it has started.
    ASSERT_TRUE(commtest::WaitUntil([this] { return !lan.Received().empty(); })) << "the discovery is under way";
    site->DestroySite();
    delete site;  // waits for the worker, which may be inside a call to this thread
    site = nullptr;
}

TEST_F(LanSiteTest, ARefreshMustBeStoppedBeforeLeaving)
{
    lan.AddConverter({kMacA, 0xC0A80101, kMask, kGateway});
    Open(new CSiteBF430, kConverterSiteId);
    ASSERT_TRUE(WaitIdle());
    site->DevicePane().OnRefresh();
    ASSERT_TRUE(site->DevicePane().Worker().Exists());
    {
        // During a refresh the site refuses to switch and only tells the operator so; the worker
        // goes on until Stop is confirmed.
        commtest::BoxAnswer busy(0);
        EXPECT_EQ(site->OnSwitching(), 0);
        EXPECT_EQ(busy.Text(), LangText(1, 2, 52));
    }
    {
        commtest::BoxAnswer stop(0);
        site->ListPane().OnStop();
        EXPECT_EQ(stop.Text(), LangText(1, 2, 51));
    }
    // No wait in between: once the Stop question is answered with OK, the site can be left at
    // once.
    EXPECT_EQ(site->OnSwitching(), 1);
    EXPECT_TRUE(ReportHas(LangText(1, 2, 50)));
}

// A Refresh search of either site lists the devices that answer, one by one. While its Stop
// question is up it lists none and writes no end line; Cancel lets it list them all, OK stops it.
TEST_F(LanSiteTest, ARefreshSearchIsHeldWhileItsStopQuestionIsUp)
{
    AddTwoOfEach();
    struct Case {
        const char* name;
        std::function<CNetDeviceSite*()> make;
        int siteId;
        unsigned section;   // the texts (1, section, n) of its search
        int button;         // 0 OK, 2 Cancel
    };
    const Case cases[] = {
        {"converters, Cancel", [] { return new CSiteBF430; }, kConverterSiteId, 8, 2},
        {"converters, OK", [] { return new CSiteBF430; }, kConverterSiteId, 8, 0},
        {"network controllers, Cancel", [] { return new CSiteCtrlIP(kPassword); }, kControllerSiteId, 11, 2},
        {"network controllers, OK", [] { return new CSiteCtrlIP(kPassword); }, kControllerSiteId, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.make(), c.siteId);
        ASSERT_TRUE(WaitIdle());
        CNetDevicePane& pane = site->DevicePane();
        const auto lines = [&] {
            QStringList texts;
            const CReportLog& log = site->Report().Log();
            for (int i = log.LineCount() - 1; i >= 0; --i)
                if (!log.Line(i).isEmpty())
                    texts << log.Line(i).section(QStringLiteral("] : "), 1);
            return texts;
        };
        // Joins both counts in one text, so that a device listed or a line written under the
        // question changes the comparison.
        const auto state = [&] { return QStringLiteral("%1 listed, %2 lines").arg(Listed().size()).arg(lines().size()); };
        ASSERT_TRUE(commtest::ClickButton(pane.Bar(), CListPaneShell::kCmdRefresh));
        ASSERT_TRUE(pane.Worker().Exists());
        // Stop is clicked straight after Refresh without events in between, so the search is held
        // before it has listed a device.
        const commtest::HeldStop<QString> seen = commtest::AnswerStopWhenHeld<QString>(
            pane.Worker(), c.button, state, [&] { EXPECT_TRUE(commtest::ClickButton(pane.Bar(), CListPaneShell::kCmdStop)); });
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(seen.text, LangText(1, 2, 51));
        EXPECT_TRUE(seen.held) << "the search ran on under the question";
        EXPECT_FALSE(seen.ended) << "the search ended under the question";
        EXPECT_EQ(seen.beforeAnswer, seen.atGate) << "listed or wrote while the question was up";
        const QStringList after = lines();
        if (c.button == 2) {
            EXPECT_EQ(Listed(), (QStringList{kTextA, kTextB}));
            EXPECT_EQ(after.last(), LangText(1, c.section, 3));
        } else {
            // Refresh emptied the tree and the search was stopped before its first device, so the
            // earlier list does not come back.
            EXPECT_TRUE(Listed().isEmpty());
            EXPECT_EQ(after.last(), LangText(1, 2, 50));
        }
        site->DestroySite();
        delete site;
        site = nullptr;
        host.reset();
    }
}

TEST_F(LanSiteTest, ControllerChangeIsCommittedOnlyWhenEveryControllerTookIt)
{
    lan.AddController({kMacA, 0xC0A80101, kMask, kGateway, 140, 0x21, kPassword, 0});
    // B differs from A in its firmware byte, 0x23 shown as 2.3, and in its last value, 7 instead
    // of 0. Its save is refused, and the report gives the text of error -607.
    lan.AddController({kMacB, 0xC0A80102, kMask, kGateway, 140, 0x23, kPassword, 7});
    lan.AddController({kMacC, 0xC0A80103, kMask, kGateway, 200, 0x21, kPassword, 0});
    Open(new CSiteCtrlIP(kPassword), kControllerSiteId);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Listed(), (QStringList{kTextA, kTextB})) << "a model the registry does not know is left out";

    Select({kTextA, kTextB});
    EXPECT_EQ(Page().Row(3)->GetValue().ToString(), QStringLiteral("VN-610"));
    EXPECT_FALSE(Page().Row(3)->IsMultiValue());
    EXPECT_TRUE(Page().Row(5)->IsMultiValue()) << "firmware 2.1 and 2.3";
    Select({kTextA});
    EXPECT_EQ(Page().Row(5)->GetValue().ToString(), QStringLiteral("2.1"));
    EXPECT_TRUE(Page().Row(6)->IsEnabled()) << "one controller: its address can change";

    Select({kTextA, kTextB});
    commtest::TypeInRow(Page().PropList(), Page().Row(8), QStringLiteral("192.168.1  .1  "));
    Page()._OnSave();
    ASSERT_TRUE(WaitIdle());

    // The simulator keeps the order of adding, so index 0 is A and 1 is B.
    const auto controllers = lan.Controllers();
    EXPECT_EQ(controllers[0].gateway, 0xC0A80101u) << "the first took the new gateway";
    EXPECT_EQ(controllers[0].ip, 0xC0A80101u) << "and kept its own address";
    EXPECT_EQ(controllers[1].gateway, kGateway) << "the second refused";
    // One refusal keeps the whole edit open on the page, although A already has the new gateway.
    // The records are kept per device, so A's shows the new value and B's the old one.
    EXPECT_EQ(Page().IsModified(), 1) << "not committed: the operator can try again";
    EXPECT_TRUE(Page().Row(8)->IsModified());
    NetDeviceRecord a, b;
    ASSERT_TRUE(CNetDevicePane::RecordOf(Item(kTextA), a));
    ASSERT_TRUE(CNetDevicePane::RecordOf(Item(kTextB), b));
    EXPECT_EQ(a.gateway, 0xC0A80101u);
    EXPECT_EQ(b.gateway, kGateway);
    EXPECT_TRUE(ReportHas(LangText(1, 11, 13)));
    EXPECT_TRUE(ReportHas(kTextB + QStringLiteral(": network settings not saved----") + HarbixGetErrorMessage(-607)));

    const QImage image = SavePicture(QStringLiteral("controller-site.png"));
    bool redText = false;
    // The report's rectangle can be used on the picture directly, because the site starts at 0,0
    // in host.
    const QRect report = site->Report().geometry();
    for (int y = report.top(); y <= report.bottom() && !redText; ++y)
        for (int x = report.left(); x <= report.right() && !redText; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for the blended edges of letters, so one clearly red pixel is
            // enough and ends the search.
            redText = c.red() > 160 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_TRUE(redText) << "the failures show in red in the report";
}

TEST_F(LanSiteTest, RendersTheConverterSite)
{
    lan.AddConverter({kMacA, 0xC0A80101, kMask, kGateway});
    lan.AddConverter({kMacB, 0xC0A80102, kMask, kGateway});
    Open(new CSiteBF430, kConverterSiteId);
    ASSERT_TRUE(WaitIdle());
    Select({kTextB});
    // The help pane follows the active pane, so the list is made active before its help page is
    // checked.
    site->ListPane().MakeActive();
    const QImage image = SavePicture(QStringLiteral("converter-site.png"));
    EXPECT_TRUE(site->Help().Browser()->CurrentAddress().endsWith(QStringLiteral("converters.htm")));
    EXPECT_TRUE(site->Help().Browser()->toPlainText().contains(LangText(1, 8, 1))) << "the help page is shown";
    // The page shows the selected converter's address in its grid.
    CPropList& grid = Page().PropList();
    ASSERT_EQ(Page().Row(5)->GetValue().ToUInt64(), 0xC0A80102u);
    EXPECT_TRUE(Page().Row(5)->IsVisible());
    // The row's rectangle is relative to the grid's viewport. Adding the viewport's position in
    // host turns it into picture coordinates.
    const QRect ipRow = Page().Row(5)->GetRect().translated(grid.viewport()->mapTo(host.get(), QPoint(0, 0)));
    EXPECT_TRUE(image.rect().contains(ipRow.center())) << "the address row is on screen";
}

}  // namespace

#include "NetDeviceSitesTest.moc"
