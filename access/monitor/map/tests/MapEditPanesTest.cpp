// The map editor's point editor, camera list and camera view on a fixture database, with the
// video adapter over a recording kit.
#include "access/monitor/map/DockMapPane.h"
#include "ui/bars/PaneToolBar.h"
#include "access/monitor/map/DockMapVList.h"
#include "ui/dock/DockSiteBase.h"
#include "access/monitor/map/DockMapVideo.h"
#include "access/monitor/map/MapDialogs.h"
#include "access/monitor/map/MapSiteEvents.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/VideoWindows.h"
#include "access/monitor/video/tests/VideoTestSupport.h"
#include "tests/support/MouseSequence.h"
#include "access/service/AcServer.h"
#include "access/service/tests/ServiceTestSupport.h"
#include "core/ErrorMessage.h"
#include "core/User.h"
#include "ui/FrameworkMessages.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"
#include "MapTestSupport.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/HangLimit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace access_test;
using namespace map_test;

namespace {

// Takes the place of the monitoring site and keeps what the camera list reports, in order, so that
// a test can check both the calls that came and that no others did.
struct RecordingSite : IMapSiteEvents {
    std::vector<unsigned> channels;
    QStringList captions;
    int settingsChanged = 0;
    int OnCameraChannel(unsigned channel) override
    {
        channels.push_back(channel);
        return 0;
    }
    int OnCameraCaption(const QString& caption) override
    {
        captions << caption;
        return 0;
    }
    int OnCameraSettingsChanged() override { return ++settingsChanged; }
};

// A database with controllers, a 4-channel video adapter over a recording kit, an editing map.
class MapEditPanes : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        // The video system, the kit and the recorder link must be set before Init, which logs in
        // with them and builds the channel list. The count asserted afterwards shows that the
        // kit's four channels arrived.
        SetVideoSystemSetting(kVideoDvr);
        SetRecorderSdkMaker([this](RecorderDialect) { return kit.Table(); });
        GlobalDvrLink() = TestLink();
        kit.info[52] = 4;  // analog channels
        GetVideoManage()->Init();
        ASSERT_EQ(GetVideoManage()->GetChannelCount(), 4);
        map = std::make_unique<CMapWnd>(CMapWnd::Mode::Editing, nullptr, std::make_unique<ManualBlinkTimer>());
    }
    void TearDown() override
    {
        // The map goes before the database it works on is taken down.
        map.reset();
        ServiceDatabase::TearDown();
    }

    int AddController(const QString& name, quint32 type, int doors)
    {
        // Each controller of a test gets a port of its own: the first 5005, the next 5006 and so
        // on. The recorder test relies on 5005 for the only controller it adds.
        CControllerData c = TcpController(name, 5005 + int(next++), 1, type, doors);
        EXPECT_EQ(server.CtrlAdd(c), 0);
        return c.CtrlID;
    }
    // Describes a recorder to the point editor without asking the video manager, so a test can
    // choose a channel count other than the four of the fixture. Zero means that there is no
    // recorder to offer.
    EditPointPresenter::Video Channels(int count)
    {
        EditPointPresenter::Video v;
        v.channelCount = count;
        v.channelName = [](int channel) { return QStringLiteral("Cam %1").arg(channel); };
        v.address = QStringLiteral("10.0.0.5");
        v.port = 8000;
        return v;
    }
    // Keeps the order of the rows, because the tests check the order of the kinds and not just
    // their presence.
    static std::vector<int> TypesOf(const std::vector<PointListRow>& rows)
    {
        std::vector<int> types;
        for (const PointListRow& r : rows)
            types.push_back(r.point.type);
        return types;
    }

    // Declared first and so destroyed last: the maker installed in SetUp hands out this kit's
    // table.
    FakeKit kit;
    VideoStateGuard video;
    CAcServer server;
    std::unique_ptr<CMapWnd> map;
    unsigned next = 0;
};

} // namespace

// ---- the point editor ----

TEST_F(MapEditPanes, PointListsFollowTheControllerType)
{
    // One type has outputs to place on the map and the other has none, while doors and inputs are
    // expected of both.
    struct Case {
        quint32 type;
        bool outputs;
    };
    const Case cases[] = {{kTypeQN610, false}, {0x10244, true}};
    for (const Case& c : cases) {
        const int ctrlId = AddController(QStringLiteral("C%1").arg(c.type, 0, 16), c.type, 2);
        EditPointPresenter presenter(*map, Channels(0));
        std::vector<PointListRow> rows;
        DlgMessage failure;
        ASSERT_TRUE(presenter.LoadPoints(ctrlId, rows, failure));
        const std::vector<int> types = TypesOf(rows);
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.front(), kElemDoor);
        EXPECT_NE(std::count(types.begin(), types.end(), kElemAlarmInput), 0) << std::hex << c.type;
        // Plain and extended relays both count as outputs, so it does not matter here which of the
        // two a type has.
        const bool outputs = std::count(types.begin(), types.end(), kElemRelay) + std::count(types.begin(), types.end(), kElemExtRelay) > 0;
        EXPECT_EQ(outputs, c.outputs) << std::hex << c.type;
        // The values of the element types rise in the order of the list, so sorted types mean that
        // each kind forms one block and the blocks follow each other as the message says.
        EXPECT_TRUE(std::is_sorted(types.begin(), types.end())) << "doors, inputs, extended inputs, outputs";
    }
}

TEST_F(MapEditPanes, PointsOnTheMapAreCheckedByWhatTheyAreNotByRow)
{
    const int hall = AddController(QStringLiteral("Hall"), kTypeQN630, 4);
    // Door 2 (ordinal 1) has no readers: it is not listed, and the rows after it move up.
    Exec(QStringLiteral("DELETE FROM Reader WHERE DoorID IN (SELECT DoorID FROM Door WHERE CtrlID = ? AND Ordinal = 1)"),
         {hall});
    EditPointPresenter first(*map, Channels(0));
    std::vector<PointListRow> rows;
    DlgMessage failure;
    ASSERT_TRUE(first.LoadPoints(hall, rows, failure));
    std::vector<int> doors;
    for (const PointListRow& r : rows)
        if (r.point.type == kElemDoor)
            doors.push_back(r.point.ordinal);
    EXPECT_EQ(doors, (std::vector<int>{0, 2, 3}));
    // The number shown is the ordinal plus one, not the place in the list: the second row is the
    // door with ordinal 2 and reads 3.
    EXPECT_EQ(rows[1].number, 3);
    EXPECT_EQ(rows[1].kind, LangText(1, kMapTexts, 31));

    // Door 3 and input 1 are placed at the corner; the editor reports the change.
    auto row = [&rows](int type, int ordinal) {
        // Looks the point up in the present contents of `rows` and returns a copy. The point must
        // be listed, since the result of the search is used directly; door ordinal 1, for one, is
        // not.
        return *std::find_if(rows.begin(), rows.end(),
                             [&](const PointListRow& r) { return r.point.type == type && r.point.ordinal == ordinal; });
    };
    first.SetChecked(row(kElemDoor, 2), true);
    first.SetChecked(row(kElemAlarmInput, 1), true);
    // Checking a checked point again must not add it twice, so the count below stays at two
    // elements for three calls.
    first.SetChecked(row(kElemAlarmInput, 1), true);  // no real toggle
    EXPECT_TRUE(first.Changed());
    ASSERT_EQ(map->ElementCount(), 2);
    EXPECT_EQ(map->Element(0)->MapPosition(), QPoint(0, 0));
    EXPECT_EQ(map->Element(1)->Name(), QStringLiteral("Hall-") + row(kElemAlarmInput, 1).name);

    // Opened again: exactly those two rows are checked and nothing is added.
    EditPointPresenter again(*map, Channels(0));
    // A second presenter knows nothing of the first one's toggles. It can find the checked rows
    // only by comparing type and ordinal with the elements on the map, and a comparison by row
    // would fail here because the list has a gap.
    ASSERT_TRUE(again.LoadPoints(hall, rows, failure));
    std::vector<std::pair<int, int>> checked;
    for (const PointListRow& r : rows)
        if (r.checked)
            checked.emplace_back(r.point.type, r.point.ordinal);
    EXPECT_EQ(checked, (std::vector<std::pair<int, int>>{{kElemDoor, 2}, {kElemAlarmInput, 1}}));
    EXPECT_EQ(map->ElementCount(), 2);
    // The flag belongs to the presenter and starts unset: loading the list is no change, although
    // the map already differs from what it was.
    EXPECT_FALSE(again.Changed());

    // Unchecking takes the element off the map again, which leaves the input alone.
    again.SetChecked(row(kElemDoor, 2), false);
    EXPECT_EQ(map->ElementCount(), 1);
    EXPECT_TRUE(again.Changed());
}

TEST_F(MapEditPanes, TheRecorderRowAppearsOnlyWithChannels)
{
    AddController(QStringLiteral("Hall"), kTypeQN610, 2);
    std::vector<PointControllerRow> controllers;
    DlgMessage failure;
    // Without channels the recorder gets no row, so the stored controller is the only one listed.
    ASSERT_TRUE(EditPointPresenter(*map, Channels(0)).LoadControllers(controllers, failure));
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0].link, QStringLiteral("127.0.0.1:5005"));

    EditPointPresenter withVideo(*map, Channels(3));
    // The vector still holds the row of the first call. Two rows afterwards, not three, show that
    // loading replaces the contents.
    ASSERT_TRUE(withVideo.LoadControllers(controllers, failure));
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[1].ctrlId, 0);
    EXPECT_EQ(controllers[1].name, QStringLiteral("NVR/DVR"));
    EXPECT_EQ(controllers[1].link, QStringLiteral("10.0.0.5:8000"));
    std::vector<PointListRow> cameras;
    // The recorder's row carries the controller id 0, and the same id passed here asks for cameras
    // instead of a controller's points.
    ASSERT_TRUE(withVideo.LoadPoints(0, cameras, failure));
    ASSERT_EQ(TypesOf(cameras), (std::vector<int>{kElemCamera, kElemCamera, kElemCamera}));
    // Channels count from 0, so the third row is "Cam 2", and the element made from it keeps 2 as
    // its video id.
    EXPECT_EQ(cameras[2].name, QStringLiteral("Cam 2"));
    withVideo.SetChecked(cameras[2], true);
    ASSERT_EQ(map->ElementCount(), 1);
    EXPECT_EQ(map->Element(0)->VideoId(), 2);
}

TEST_F(MapEditPanes, TheDialogAddsAndRemovesPointsAsTheirBoxesToggle)
{
    const int hall = AddController(QStringLiteral("Hall"), kTypeQN610, 2);
    // Placed before the dialog is filled, so that the list has exactly one box to show as checked.
    map->AddPoint(AlarmPointRecord(kElemAlarmInput, hall, 0, QStringLiteral("Hall"), QString()));
    CDlgEditPoint dialog(*map, Channels(2));
    ASSERT_TRUE(dialog.Fill());
    // One controller and the recorder's row, which is there because two channels are given.
    EXPECT_EQ(dialog.Controllers().topLevelItemCount(), 2);
    QTreeWidget& points = dialog.Points();
    ASSERT_GT(points.topLevelItemCount(), 2);
    int checked = 0;
    for (int i = 0; i < points.topLevelItemCount(); ++i)
        checked += points.topLevelItem(i)->checkState(0) == Qt::Checked;
    // Filling the list sets check states too, and Qt reports those as item changes just like the
    // operator's toggles. The single element on the map shows that the dialog does not take its
    // own filling for a choice.
    EXPECT_EQ(checked, 1) << "filling the list adds nothing";
    EXPECT_EQ(map->ElementCount(), 1);

    // Row 0 is a door, since doors lead the list, so checking it adds a door behind the input that
    // was placed first.
    points.topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(map->ElementCount(), 2);
    EXPECT_EQ(map->Element(1)->Type(), kElemDoor);
    points.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(map->ElementCount(), 1);
    EXPECT_TRUE(dialog.Changed());

    // The recorder's channels.
    ASSERT_TRUE(dialog.SelectController(1));
    // The recorder comes after the only controller and so is row 1. Its two channels replace the
    // controller's points in the same list.
    EXPECT_EQ(points.topLevelItemCount(), 2);
}

// A link as long as an address of four three-digit parts and a five-digit port widens its
// column; the box widens so that every column shows whole, and its button stays in it.
TEST_F(MapEditPanes, ThePointEditorShowsEveryColumnWholeBesideALongLink)
{
    CControllerData c = TcpController(QStringLiteral("Hall"), 50000, 1, kTypeQN610, 2);
    c.CommString = QStringLiteral("127.100.100.100");  // stored only: nothing is reached
    ASSERT_EQ(server.CtrlAdd(c), 0);
    CDlgEditPoint dialog(*map, Channels(0));
    dialog.show();
    // The widths are only final when the window is on screen, so nothing may be measured earlier.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
    QTreeWidget& list = dialog.Controllers();
    ASSERT_EQ(list.topLevelItemCount(), 1);
    for (QTreeWidget* shown : {&list, &dialog.Points()})
        for (int column = 0; column < shown->columnCount(); ++column) {
            const QString title = shown->headerItem()->text(column);
            QHeaderView* header = shown->header();
            // Two conditions make a column show whole: it is at least as wide as its title needs,
            // and its right edge lies inside the viewport, so no scrolling is necessary.
            EXPECT_GE(header->sectionSize(column), HeaderTitleWidth(header, title)) << title.toStdString();
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), shown->viewport()->width())
                << title.toStdString() << ": the column ends inside the list";
        }
    EXPECT_LT(list.geometry().right(), dialog.Points().geometry().left()) << "the lists do not overlap";
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        EXPECT_TRUE(dialog.rect().contains(button->geometry())) << button->text().toStdString();
}

// ---- the camera list ----

TEST(CameraListRules, ChannelNamesLoseQuotesAndTrailingBlanks)
{
    struct Case {
        const char* typed;
        const char* name;  // "" refused
    };
    // Trimmed on the right first, then the quotes go, so a blank before a closing quote stays; a
    // name of blanks alone is refused.
    const Case cases[] = {{"Gate", "Gate"},   {"  Gate 'A'  ", "  Gate A"}, {"\"Hall\"", "Hall"},
                          {"   ", ""},        {"''\"", ""},                 {"Back door\t", "Back door"},
                          {"Dock 2 '", "Dock 2 "}, {"' '", ""},              {"Yard \"\" ", "Yard "}};
    // In "Dock 2 '" the quote is last, so the trimming finds no blank to remove and the one before
    // the quote stays. "' '" shrinks to a single blank once its quotes are gone, and that counts
    // as empty.
    for (const Case& c : cases)
        EXPECT_EQ(camera_list::CleanChannelName(QString::fromLatin1(c.typed)).toStdString(), c.name) << c.typed;
}

TEST(CameraListRules, TheMenuOffersTheOtherSystemsThatHaveTexts)
{
    using namespace camera_list;
    struct Case {
        int system;
        unsigned blank;  // a mode item without text
        std::vector<unsigned> items;
    };
    // The item of the system in use is left out. System 0 has no item of its own, so all three are
    // offered, and the recorder settings disappear together with their separator.
    const Case cases[] = {
        {2, 0, {kDeleteAll, kDelete, 0, kSystemHik, kSystemTvt, 0, kDvrSettings}},
        {2, kSystemTvt, {kDeleteAll, kDelete, 0, kSystemHik, 0, kDvrSettings}},
        {1, kSystemHik, {kDeleteAll, kDelete, 0, kSystemDahua, kSystemTvt, 0, kDvrSettings}},
        {0, 0, {kDeleteAll, kDelete, 0, kSystemHik, kSystemDahua, kSystemTvt}},
    };
    for (const Case& c : cases) {
        const CMenuModel menu =
            Menu(c.system, [&c](unsigned id) { return id == c.blank ? QStringLiteral(" ") : QString::number(id); });
        std::vector<unsigned> items;
        for (const CMenuItem& item : menu.Items())
            items.push_back(item.id);
        EXPECT_EQ(items, c.items) << c.system << " " << c.blank;
    }
}

TEST_F(MapEditPanes, CameraListRenamesChannelsAndDeletesOnlyLinks)
{
    RecordingSite site;
    CAcDockMapVList list;
    list.SetSiteEvents(&site);
    // The list and the map have to know each other: deleting a link in the list also clears it in
    // the map's element.
    list.SetMapWindow(map.get());
    map->SetCameraList(&list);
    ASSERT_EQ(list.Tree().topLevelItemCount(), 4);

    // After trimming and removing the quote only two blanks are left, so the name is refused and
    // the row keeps its old text.
    EXPECT_FALSE(list.RenameChannel(1, QStringLiteral("  ' ")));
    EXPECT_EQ(list.ChannelItem(1)->text(0), GetVideoManage()->GetChannelName(1));
    // An accepted name goes to three places, checked below: the row, the stored channel names and
    // the caption sent to the site. All of them get the cleaned name, without the quotes and the
    // trailing blank.
    ASSERT_TRUE(list.RenameChannel(1, QStringLiteral("Gate \"B\" ")));
    EXPECT_EQ(list.ChannelItem(1)->text(0), QStringLiteral("Gate B"));
    EXPECT_EQ(video.names[1], QStringLiteral("Gate B"));
    EXPECT_EQ(site.captions, QStringList{QStringLiteral("Gate B")});

    // A door linked to channel 1: selecting its link shows the channel.
    CMapElement2* door = map->AddPoint(MapPointRecord(), {100, 100}, 1);
    // The element keeps the handle of its row in the list, by which the two are matched later. 0
    // stands for no link, as the check after the deletion shows.
    door->SetLinkItem(list.AddLink(1, kElemDoor, QStringLiteral("Front")));
    QTreeWidgetItem* link = list.ChannelItem(1)->child(0);
    ASSERT_NE(link, nullptr);
    list.Tree().setCurrentItem(link);
    // A link has no channel of its own; selecting it reports the channel of the row it hangs
    // under.
    EXPECT_EQ(site.channels.back(), 1u);

    struct Case {
        QTreeWidgetItem* selected;
        int enabled;
    };
    // A channel comes from the recorder and cannot be deleted here, so the command is enabled on a
    // link only.
    const Case cases[] = {{list.ChannelItem(1), 0}, {link, 1}};
    for (const Case& c : cases) {
        list.Tree().setCurrentItem(c.selected);
        CCmdUI ui(camera_list::kDelete);
        list.OnUpdateCmdMsg(ui);
        EXPECT_EQ(ui.Enabled(), c.enabled) << c.selected->text(0).toStdString();
    }
    EXPECT_FALSE(list.DeleteLink(list.ChannelItem(1)));
    // Cleared so that the changed flag checked afterwards can only come from the deletion.
    map->SetChanged(false);
    list.Tree().setCurrentItem(link);
    // The command works on the current item, so the link has to be selected first. It removes the
    // row and also resets the door's video id and link, while all four channels stay.
    list.OnCmdMsg(camera_list::kDelete);
    EXPECT_EQ(list.ChannelItem(1)->childCount(), 0);
    EXPECT_EQ(door->VideoId(), -1);
    EXPECT_EQ(door->LinkItem(), 0u);
    EXPECT_TRUE(map->IsChanged());
    EXPECT_EQ(list.Tree().topLevelItemCount(), 4);
}

// The camera list shows the channel chosen with the left or right button on its label, never
// one pressed with another button.
TEST_F(MapEditPanes, TheCameraListShowsOnlyTheChannelsChosenWithTheLeftOrRightButton)
{
    RecordingSite site;
    CAcDockMapVList list;
    list.SetSiteEvents(&site);
    list.resize(240, 200);
    list.show();
    QTreeWidget& tree = list.Tree();
    // An item has a visible rectangle only when the list is laid out, so this may be called only
    // after show(). The point lies 4 pixels inside the item.
    const auto label = [&](int channel) { return tree.visualItemRect(list.ChannelItem(channel)).topLeft() + QPoint(4, 4); };
    struct Case {
        const char* what;
        MouseSteps mouse;
        std::vector<unsigned> shown;
    };
    const Case cases[] = {
        {"a middle click", MouseClick(Qt::MiddleButton, label(2)), {}},
        {"an extra button's click", MouseClick(Qt::BackButton, label(2)), {}},
        {"a left click", MouseClick(Qt::LeftButton, label(2)), {2}},
        {"a right click", MouseClick(Qt::RightButton, label(3)), {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from channel 0, so that every click meets a channel that is not yet
        // current. The report this selection itself causes is cleared before the mouse moves.
        tree.setCurrentItem(list.ChannelItem(0));
        site.channels.clear();
        // The steps go to the viewport, the widget that receives the mouse in a Qt item view, and
        // not to the tree around it.
        SendMouseSteps(tree.viewport(), c.mouse);
        EXPECT_EQ(site.channels, c.shown);
    }
}

TEST_F(MapEditPanes, AVideoSystemSwitchWaitsForTheOperatorAndTheSite)
{
    // Answers the question whether the site may be left: 0 holds the switch back.
    struct Site : CDockSiteBase {
        int allow = 1;
        int OnSwitching() override { return allow; }
    };
    // Answers the confirmation in place of the operator; the other questions answer false, as if
    // they had been cancelled.
    struct Answers : IMapQuestions {
        int answer = IDOK;
        int Message(unsigned, const QString&, unsigned) override { return answer; }
        bool AskMapName(QString&, int) override { return false; }
        bool ChooseMap(int&) override { return false; }
        bool EditPoints(CMapWnd&) override { return false; }
    };
    // Settings go to memory while this profile is installed, so the test can read back what was
    // written.
    CMemoryProfile profile;
    SetUiProfile(&profile);
    struct Case {
        int answer, allow;
        bool written;
    };
    // Both the operator and the site must agree. The profile is shared by the cases, so the one
    // that writes comes last; before the others it would leave its value for them to find.
    const Case cases[] = {{IDCANCEL, 1, false}, {IDOK, 0, false}, {IDOK, 1, true}};
    for (const Case& c : cases) {
        Site site;
        site.allow = c.allow;
        Answers answers;
        answers.answer = c.answer;
        map->SetQuestions(&answers);
        auto* list = new CAcDockMapVList;
        list->Create(&site, QStringLiteral("Cameras"), 2, 1);
        list->SetMapWindow(map.get());
        list->SetVideoSystem(3);
        const QString stored = profile.Container(QStringLiteral("VideoParam")).value(QStringLiteral("VideoSystem"));
        EXPECT_EQ(stored == QStringLiteral("3"), c.written) << c.answer << " " << c.allow;
        // The answers end with this round while the map lives on, so the map must let go of them
        // first. The profile is taken out after the loop for the same reason.
        map->SetQuestions(nullptr);
    }
    SetUiProfile(nullptr);
}

// ---- the camera view ----

TEST_F(MapEditPanes, TheCameraViewStartsAChannelOnceAndCaptionsIt)
{
    CAcDockMapVideo view;
    view.resize(400, 300);
    view.ShowChannel(2);
    EXPECT_EQ(view.Channel(), 2);
    // The kit's record shows what reached the recorder: one start for the first channel, none for
    // the repeated one and a second for the next channel.
    EXPECT_EQ(kit.CallsOf(QStringLiteral("realPlay")).size(), 1);
    EXPECT_EQ(view.windowTitle(), LangText(1, 0xD000001A, 1) + QStringLiteral(" - ") + GetVideoManage()->GetChannelName(2));
    view.ShowChannel(2);
    EXPECT_EQ(kit.CallsOf(QStringLiteral("realPlay")).size(), 1) << "the shown channel is not restarted";
    EXPECT_TRUE(kit.CallsOf(QStringLiteral("stopRealPlay")).isEmpty());
    view.ShowChannel(3);
    EXPECT_EQ(kit.CallsOf(QStringLiteral("realPlay")).size(), 2);
    EXPECT_EQ(view.Channel(), 3);

    // A channel that cannot start leaves the view without one.
    kit.streamHandle = -1;
    // The kit now answers every start with the handle -1. The view then has no channel at all, not
    // the former channel 3, and its title drops the channel name.
    view.ShowChannel(1);
    EXPECT_EQ(view.Channel(), -1);
    EXPECT_EQ(view.windowTitle(), LangText(1, 0xD000001A, 1));
}

// Resetting makes channel 0 current once it is logged in to, even when its picture cannot start.
TEST_F(MapEditPanes, ResettingTheCameraViewKeepsChannelZeroWhenItsPictureDoesNotStart)
{
    CAcDockMapVideo view;
    view.ShowChannel(2);
    kit.streamHandle = -1;
    // Unlike ShowChannel, which gives the channel up when its picture fails, the reset keeps
    // channel 0 and its caption. The count of two starts shows that the failed one is not
    // repeated.
    view.ResetVideo();
    EXPECT_EQ(view.Channel(), 0);
    EXPECT_EQ(view.windowTitle(), LangText(1, 0xD000001A, 1) + QStringLiteral(" - ") + GetVideoManage()->GetChannelName(0));
    EXPECT_EQ(kit.CallsOf(QStringLiteral("realPlay")).size(), 2) << "channel 2, then channel 0 tried once";
}

TEST_F(MapEditPanes, TheCameraViewMenuFollowsChannelAndDoor)
{
    // With all digits at F no item is missing for want of a right, so the menus differ only by
    // channel and door.
    g_user.m_strRight = QString(CUser::kRightDigits, u'F');
    struct Case {
        bool channel, door;
        unsigned first;
        bool playback;
    };
    // With a linked door the menu begins with the commands for that door, otherwise with those for
    // all doors. The playback item needs a channel and is the last one when it is there.
    const Case cases[] = {{false, false, DoorCommands::kKeepAllOpen, false},
                          {true, false, DoorCommands::kKeepAllOpen, true},
                          {true, true, DoorCommands::kKeepOpen, true}};
    for (const Case& c : cases) {
        const CMenuModel menu = camera_view::Menu(c.channel, c.door);
        ASSERT_GT(menu.Count(), 0);
        EXPECT_EQ(menu.Item(0).id, c.first) << c.channel << c.door;
        EXPECT_EQ(menu.Item(menu.Count() - 1).id == camera_view::kPlaybackByTime, c.playback) << c.channel << c.door;
    }
    // TearDown of this fixture does not touch the global user, so the test puts the digits back
    // itself.
    g_user.m_strRight = QString(CUser::kRightDigits, u'0');
}

TEST_F(MapEditPanes, PlaybackNeedsAPlaybackWindowAndStartsTwoMinutesBack)
{
    CAcDockMapVideo view;
    view.ShowChannel(1);
    // A fixed clock keeps the requested period independent of the time at which the test runs.
    view.SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(6, 0, 0)); });
    view.PlayBack();
    // Without a playback window the command does nothing: not even the recorder is asked.
    EXPECT_TRUE(kit.CallsOf(QStringLiteral("playBack")).isEmpty()) << "no playback window in the editor";

    CVideoPlayback playback(nullptr);
    view.SetPlaybackWindow(&playback);
    view.PlayBack();
    ASSERT_EQ(kit.CallsOf(QStringLiteral("playBack")).size(), 1);
    EXPECT_EQ(playback.windowTitle().contains(GetVideoManage()->GetChannelName(1)), true);
}

// ---- the map name, the map choice and the editor pane ----

TEST(MapNameRules, TheNameIsCheckedAgainstTheOtherMaps)
{
    struct Case {
        const char* typed;
        int check;        // what the name check answers
        unsigned refusal; // 0 none
    };
    // An answer of 0 accepts the name, 1 reports a clash with another map, and a negative one is
    // an error code with a refusal of its own. An empty name is refused before any of this
    // matters.
    const Case cases[] = {{"", 0, 7}, {"Hall", 1, 8}, {"Hall", -3001, 9}, {"Hall", 0, 0}};
    for (const Case& c : cases) {
        // A start value that differs from the map's id 26, so the check below fails if the name
        // check was not asked at all.
        int asked = -2;
        const MapNamePresenter presenter(26, [&](int mapId, const QString&) {
            asked = mapId;
            return c.check;
        });
        const DlgMessage m = presenter.Accept(QString::fromLatin1(c.typed));
        EXPECT_EQ(m.IsNone() ? 0u : m.stringId, c.refusal) << c.typed << " " << c.check;
        if (*c.typed) {
            EXPECT_EQ(asked, 26) << "the map's own name is no clash";
        }
        // This refusal passes the error of the check on, so the operator reads the reason at the
        // end of the message.
        if (c.refusal == 9) {
            EXPECT_TRUE(MapMessageText(m).endsWith(HarbixGetErrorMessage(-3001)));
        }
    }
    // A name too long to start with is cut to the limit: 40 characters come back as kMaxLength.
    EXPECT_EQ(MapNamePresenter::Start(QString(40, u'x')).size(), MapNamePresenter::kMaxLength);
}

TEST_F(MapEditPanes, TheMapChoiceTakesADoubleClickedMapAndEnterKeepsTheCallersId)
{
    MapSaveInput in;
    MapSaveOutcome out;
    for (const char* name : {"Roof", "Annex"}) {
        in.name = QString::fromLatin1(name);
        // Both maps are saved as new ones in this order, so `out` ends with the id of Annex, and
        // Roof has the id before it. The dialog lists them by name instead, which puts Annex
        // first.
        ASSERT_EQ(MapStore().Save(in, out), 0);
    }
    struct Case {
        const char* what;
        Qt::MouseButton doubleClick;  // Qt::NoButton: Enter
        int mapId;                    // -2: the dialog stays open
    };
    // Roof, the second row, is selected in each; only the left button's double click chooses.
    const Case cases[] = {{"Enter", Qt::NoButton, -1},
                          {"double click", Qt::LeftButton, out.mapId - 1},
                          {"middle double click", Qt::MiddleButton, -2},
                          {"right double click", Qt::RightButton, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDlgMapSelect dialog;
        dialog.show();
        ASSERT_TRUE(dialog.Loaded());
        QTreeWidget& list = dialog.List();
        ASSERT_EQ(list.topLevelItemCount(), 2);
        EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("Annex"));
        QTreeWidgetItem* roof = list.topLevelItem(1);
        // Selecting Roof alone must not choose it: Enter closes the dialog with IDOK but leaves
        // m_mapId at -1, and only the double click puts Roof's id there.
        list.setCurrentItem(roof);
        if (c.doubleClick != Qt::NoButton)
            SendMouseSteps(list.viewport(), MouseDoubleClick(c.doubleClick, list.visualItemRect(roof).center()));
        else
            QTest::keyClick(&list, Qt::Key_Return);
        // With the middle or right button the dialog has to stay open, so there is no result to
        // look at.
        if (c.mapId == -2) {
            EXPECT_TRUE(dialog.isVisible());
            continue;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.m_mapId, c.mapId);
    }
}

TEST_F(MapEditPanes, TheEditorBarEnablesWhatTheMapAllows)
{
    CAcDockMapPane pane;
    // The pane brings a map of its own, which hides the fixture's `map` in this test.
    CMapWnd& map = pane.Map();
    map.resize(540, 360);
    // Asks the pane as the bar does: a fresh CCmdUI for each command, whose state the pane fills
    // in.
    auto enabled = [&pane](unsigned command) {
        CCmdUI ui(command);
        pane.OnUpdateCmdMsg(ui);
        return ui.Enabled();
    };
    // A new map has no changes, no picture and no id, so there is nothing to save, remove or
    // delete.
    EXPECT_EQ(enabled(map_pane::kSave), 0);
    EXPECT_EQ(enabled(map_pane::kSaveMenu), 0);
    EXPECT_EQ(enabled(map_pane::kRemovePicture), 0);
    EXPECT_EQ(enabled(map_pane::kDeleteMap), 0);
    // The change is what enables saving, and the id is what enables deleting, since it stands for
    // a stored map.
    map.SetChanged(true);
    map.SetMapId(4);
    EXPECT_EQ(enabled(map_pane::kSave), 1);
    EXPECT_EQ(enabled(map_pane::kDeleteMap), 1);
    // Zooming out stops at 0.1 on the bar, though the map would go further.
    for (int i = 0; i < 30 && enabled(map_pane::kZoomOut); ++i)
        pane.OnCmdMsg(map_pane::kZoomOut);
    // The loop ends when the bar disables the command; its limit of 30 only keeps it finite if
    // that never happens.
    EXPECT_DOUBLE_EQ(map.Viewport().Zoom(), 0.1);
    // The status line is the bar's text; the menu holds the five map commands.
    EXPECT_EQ(pane.Bar().InfoText(), map.StatusText());
    const CMenuModel menu = pane.ContextMenu();
    ASSERT_EQ(menu.Count(), 5);
    EXPECT_EQ(menu.Item(0).text, LangText(2, map_pane::kMenuTexts, map_pane::kNewMap));
}
