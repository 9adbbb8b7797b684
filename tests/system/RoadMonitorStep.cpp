// Step 5 of the road: live monitoring on the list monitor. Cards let through and refused, an
// unknown card, a PIN, an input alarm, a door left open, a remote opening confirmed and a
// controller that drops off and comes back, each seen on the live lists, the door icon grid and
// the report lines. Then the map monitor on a floor map with a door: a card there and the door
// left open, seen on the map and its event list. How long each took to show is written to
// times.txt.
#include "tests/system/RoadFixture.h"

#include "ui/ExMessageBox.h"
#include "ui/panes/DockReportPane.h"
#include "ui/panes/ReportLog.h"
#include "ui/skin/Picture.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace road {

namespace {

constexpr int kListMonitorSite = 33;
constexpr int kMapMonitorSite = 31;
constexpr unsigned kCmdMonitor = 19;
constexpr unsigned kCmdOpenMap = 17;
// A door point of a floor map (its readers come with it), at a place given in 1/65535 of the map.
constexpr int kMapDoorPoint = 1;
constexpr int kMapDoorX = 20000, kMapDoorY = 30000;
// Codes of the controllers' records: a card let through or refused, a PIN let through; an
// input alarm.
constexpr int kCodeCardGranted = 2, kCodeCardRefused = 1, kCodePinGranted = 3;
constexpr int kCodeInputAlarm = 4;
constexpr uint64_t kUnknownCard = 88888888;
// Columns of the live event and alarm lists.
constexpr int kEventName = 3, kEventController = 6;
constexpr int kAlarmController = 3;
// Report line colours (0xBBGGRR).
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x008000;
// Each controller is polled this often; what happens shows within one poll and 500 ms.
constexpr int kPollMs = 800;
constexpr int kShowWithinMs = kPollMs + 500;
// The holders whose cards and PIN step 5 uses (not those of the month's table).
constexpr int kGrantedHolder = 28, kRefusedHolder = 29, kPinHolder = 27;

// The state pictures of a door in the skin picture: where each lies. The left part only: the
// door's small alarm and lock icons cover the right edge of its body.
enum DoorState { kOffline = 0, kClosed = 1, kOpen = 2 };
QImage DoorPicture(DoorState state)
{
    constexpr int kPicturesY = 564, kWidth = 20, kHeight = 43;
    constexpr int kLeft[] = {0, 33, 66};
    return GetGlobalPicture()->Image().copy(kLeft[state], kPicturesY, kWidth, kHeight).convertToFormat(QImage::Format_ARGB32);
}

// How often a picture shows in a shot, pixel for pixel (its transparent pixels left out).
int Occurrences(const QImage& shot, const QImage& piece)
{
    const QImage image = shot.convertToFormat(QImage::Format_ARGB32);
    int found = 0;
    for (int y = 0; y + piece.height() <= image.height(); ++y)
        for (int x = 0; x + piece.width() <= image.width(); ++x) {
            bool same = true;
            for (int py = 0; same && py < piece.height(); ++py) {
                const auto* want = reinterpret_cast<const QRgb*>(piece.constScanLine(py));
                const auto* have = reinterpret_cast<const QRgb*>(image.constScanLine(y + py)) + x;
                for (int px = 0; same && px < piece.width(); ++px)
                    same = qAlpha(want[px]) < 255 || want[px] == have[px];
            }
            if (same) {
                ++found;
                x += piece.width() - 1;
            }
        }
    return found;
}

QAbstractItemModel* ListOf(const Operator& op, const char* paneClass)
{
    CDockPane* pane = op.PaneNamed(paneClass);
    auto* view = pane ? pane->findChild<QTableView*>() : nullptr;
    return view ? view->model() : nullptr;
}

QString Cell(const QAbstractItemModel& list, int row, int column)
{
    return list.index(row, column).data().toString();
}

QColor Background(const QAbstractItemModel& list, int row)
{
    return list.index(row, 0).data(Qt::BackgroundRole).value<QColor>();
}

// A report line that names the controller, in this colour.
bool Reported(const Operator& op, const QString& controller, uint32_t colour)
{
    const CReportLog& log = op.Site()->ReportPane()->Log();
    for (int i = 0; i < log.LineCount(); ++i)
        if (log.Line(i).contains(controller + QStringLiteral(" - ")) && log.LineColor(i).value == colour)
            return true;
    return false;
}

bool Monitoring(CCommandTarget* pane)
{
    CCmdUI ui(kCmdMonitor);
    pane->OnUpdateCmdMsg(ui);
    return ui.Checked() != 0;
}

// The operator's answer to the next reader's question whether to open its door (the box asks
// without holding the program).
class RemoteOpening {
public:
    explicit RemoteOpening(bool confirm)
        : m_answer("the door opening box", [](QWidget* w) { return w->inherits("CAcDlgRemoteOpen"); },
                   [confirm](QWidget* box) {
                       auto* dialog = qobject_cast<QDialog*>(box);
                       confirm ? dialog->accept() : dialog->reject();
                       return true;
                   },
                   1, testsupport::kModalBoundMs, true)
    {
    }
    bool Answered() const { return m_answer.Seen() == 1; }

private:
    testsupport::ModalAnswer m_answer;
};

// Stops monitoring on a monitor pane; the operator is asked first and says yes.
bool StopMonitoring(ModalAnswers& answers, CCommandTarget* pane)
{
    answers.Expect("CExMessageBox", [](QWidget* modal) {
        static_cast<CExMessageBox*>(modal)->Button(0)->click();
        return true;
    });
    return Operator::Command(pane, kCmdMonitor) && WaitUntil([pane] { return !Monitoring(pane); });
}

// Waits for each scripted happening to show and keeps how long it took.
struct ShownAfter {
    bool operator()(const char* what, const std::function<bool()>& shown)
    {
        QElapsedTimer timer;
        timer.start();
        const bool ok = WaitUntil(shown);
        lines << QStringLiteral("%1 %2 ms").arg(QLatin1String(what)).arg(timer.elapsed());
        return ok;
    }
    QString Joined() const { return lines.join(QStringLiteral(", ")); }
    QStringList lines;
};

// Picks the map in the map chooser with a double click; false while its list is not filled yet.
bool ChooseMap(QWidget* modal, int mapId)
{
    auto* list = modal->findChild<QTreeWidget*>();
    if (!list)
        return false;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == mapId) {
            // Press, release, the second press, release: as the platform delivers them.
            const QPoint at = list->visualItemRect(item).center();
            const std::pair<QEvent::Type, Qt::MouseButtons> steps[] = {
                {QEvent::MouseButtonPress, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::NoButton},
                {QEvent::MouseButtonDblClick, Qt::LeftButton}, {QEvent::MouseButtonRelease, Qt::NoButton}};
            for (const auto& [type, buttons] : steps) {
                QMouseEvent click(type, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::LeftButton,
                                  buttons, Qt::NoModifier);
                QApplication::sendEvent(list->viewport(), &click);
            }
            return true;
        }
    }
    return false;
}

} // namespace

// 5: the list monitor shows what happens at the doors as it happens.
void Road::LiveMonitoring()
{
    StepClock clock("5 live monitoring");
    ASSERT_NE(op->Open(kListMonitorSite), nullptr);
    CListPaneShell* pane = op->List();
    ASSERT_NE(pane, nullptr);
    CDockPane* grid = op->PaneNamed("CAcDockCtrlIcon");
    QAbstractItemModel* events = ListOf(*op, "CAcDockEventList");
    QAbstractItemModel* alarms = ListOf(*op, "CAcDockAlarmList");
    ASSERT_TRUE(grid && events && alarms);
    const QString bus = controllerNames.value(2);
    const int busEndpoint = building.bus;
    const int doorEndpoint = building.network.front(), dropEndpoint = building.network.back();
    const QString doorController = controllerNames.value(0), dropController = controllerNames.value(1);

    // Every controller is checked in the tree: they are all monitored.
    ASSERT_TRUE(Operator::Command(pane, kCmdMonitor)) << op->ReportLines().join(u'\n').toStdString();
    ASSERT_TRUE(WaitUntil([pane] { return Monitoring(pane); }));
    const QImage offline = DoorPicture(kOffline), closed = DoorPicture(kClosed), open = DoorPicture(kOpen);
    const auto doors = [grid](const QImage& picture) { return Occurrences(grid->grab().toImage(), picture); };
    const int allDoors = Count(QStringLiteral("SELECT COUNT(*) FROM Door"));
    const int dropDoors = Rows(QStringLiteral("SELECT COUNT(*) FROM Door d JOIN Controller c ON c.CtrlID = d.CtrlID "
                                              "WHERE c.CtrlName = ?"),
                               {dropController}, 1)
                              .value(0)
                              .value(0)
                              .toInt();
    ASSERT_GT(dropDoors, 0);
    // Once their states are in, every door shows closed.
    ASSERT_TRUE(WaitUntil([&] { return doors(closed) == allDoors; })) << doors(closed) << " of " << allDoors << " doors closed";
    EXPECT_EQ(doors(offline), 0);

    // How long each scripted happening took to show.
    ShownAfter timed;

    // Cards and a PIN at the first reader of the bus's first controller. Its reader asks the
    // operator to open the door for each; he declines.
    const struct {
        const char* what;
        int holder;  // 0: a card nobody holds
        int code;
        bool pin;
        bool refused;
    } kPresentations[] = {
        {"card let through", kGrantedHolder, kCodeCardGranted, false, false},
        {"card refused", kRefusedHolder, kCodeCardRefused, false, true},
        {"unknown card", 0, kCodeCardRefused, false, true},
        {"PIN", kPinHolder, kCodePinGranted, true, false},
    };
    QColor grantedColour, refusedColour;
    for (const auto& p : kPresentations) {
        SCOPED_TRACE(p.what);
        const int before = events->rowCount();
        // A PIN is reported in the card's place, its six digits packed two to a byte.
        const uint64_t value = p.pin ? HolderPin(p.holder).toULongLong(nullptr, 16)
                               : p.holder ? uint64_t(HolderCard(p.holder))
                                          : kUnknownCard;
        const RemoteOpening declined(false);
        building.sim.PresentCardAt(busEndpoint, Building::kBusAddresses[0], 1, value, p.code);
        ASSERT_TRUE(timed(p.what, [&] { return events->rowCount() == before + 1; }));
        ASSERT_TRUE(WaitUntil([&] { return declined.Answered(); })) << answers.unexpected.join(u'\n').toStdString();
        // The newest row is on top.
        EXPECT_EQ(Cell(*events, 0, kEventName), p.holder ? HolderName(p.holder) : QString());
        EXPECT_EQ(Cell(*events, 0, kEventController), bus);
        (p.refused ? refusedColour : grantedColour) = Background(*events, 0);
        ++monitoredEvents;
    }
    EXPECT_NE(grantedColour, refusedColour) << "a refused row stands out";
    EXPECT_EQ(building.sim.Controller(busEndpoint, Building::kBusAddresses[0]).doors[0].openCount, 0) << "declined";

    // An alarm of the bus controller's first input.
    building.sim.AlarmAt(busEndpoint, Building::kBusAddresses[0], 1, kCodeInputAlarm);
    ++monitoredAlarms;
    ASSERT_TRUE(timed("alarm", [&] { return alarms->rowCount() == 1; }));
    EXPECT_EQ(Cell(*alarms, 0, kAlarmController), bus);

    // A door of the first network controller is left open, then closed.
    building.sim.ChangeState(doorEndpoint, 0, {0x02});
    EXPECT_TRUE(timed("door left open", [&] { return doors(open) == 1; })) << doors(open);
    building.sim.ChangeState(doorEndpoint, 0, {0x00});
    EXPECT_TRUE(timed("door closed", [&] { return doors(open) == 0 && doors(closed) == allDoors; }));

    // A card there asks the operator to open the door; he confirms, and the door opens once.
    const RemoteOpening confirmed(true);
    const int eventsBefore = events->rowCount();
    building.sim.PresentCardAt(doorEndpoint, 0, 1, uint64_t(HolderCard(kGrantedHolder)), kCodeCardGranted);
    ++monitoredEvents;
    EXPECT_TRUE(timed("remote open asked", [&] { return events->rowCount() == eventsBefore + 1 && confirmed.Answered(); }));
    EXPECT_EQ(Cell(*events, 0, kEventController), doorController);
    EXPECT_TRUE(WaitUntil([&] { return building.sim.Controller(doorEndpoint, 0).doors[0].openCount == 1; }))
        << op->ReportLines().join(u'\n').toStdString();

    // The second network controller drops off: one red line, its doors offline; it comes back.
    building.sim.SetAcceptMode(dropEndpoint, ctrlsim::AcceptMode::Refuse);
    building.sim.DropConnections(dropEndpoint);
    EXPECT_TRUE(timed("controller dropped off", [&] { return Reported(*op, dropController, kRed) && doors(offline) == dropDoors; }))
        << doors(offline) << '\n' << op->ReportLines().join(u'\n').toStdString();
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("5-controller-off.png"))), 8);
    building.sim.SetAcceptMode(dropEndpoint, ctrlsim::AcceptMode::Accept);
    building.sim.ChangeState(dropEndpoint, 0, {0x00});
    EXPECT_TRUE(timed("controller back", [&] { return Reported(*op, dropController, kGreen) && doors(offline) == 0; }))
        << doors(offline) << '\n' << op->ReportLines().join(u'\n').toStdString();
    EXPECT_EQ(doors(closed), allDoors);

    // The rows the monitor stored for the records it showed.
    EXPECT_TRUE(WaitUntil([this] { return Count(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT")) == monitoredEvents; }))
        << Count(QStringLiteral("SELECT COUNT(*) FROM EventRecordRT"));
    EXPECT_TRUE(WaitUntil([this] { return Count(QStringLiteral("SELECT COUNT(*) FROM AlarmRecordRT")) == monitoredAlarms; }));
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("5-list-monitor.png"))), 8);
    KeepLayout(kListMonitorSite);
    AppendTime(QStringLiteral("5 shown after (goal %1 ms each): %2").arg(kShowWithinMs).arg(timed.Joined()));

    // The operator stops monitoring (he is asked first).
    ASSERT_TRUE(StopMonitoring(answers, pane));

    MapMonitoring();
}

// The map monitor on a floor map with the first network controller's front door (and its
// readers): a card at its reader and the door left open show on the map and its event list.
void Road::MapMonitoring()
{
    const QString doorController = controllerNames.value(0);
    const int doorEndpoint = building.network.front();
    const int ctrlId = Rows(QStringLiteral("SELECT CtrlID FROM Controller WHERE CtrlName = ?"), {doorController}, 1)
                           .value(0)
                           .value(0, -1)
                           .toInt();
    ASSERT_GT(ctrlId, 0);
    // A shortcut: the map is written as the map editor stores it (the map editor's point dialog
    // is not driven here; the monitor reads it from the database the same way).
    const int mapId = Count(QStringLiteral("SELECT COALESCE(MAX(MapID), 0) + 1 FROM Map"));
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO Map (MapID, MapName) VALUES (?, ?)"), {mapId, QStringLiteral("Ground floor")}), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO MapElement (MapID, CtrlID, ReaderID, AlarmSource, Type, RelPos, VideoID) "
                                           "VALUES (?, ?, NULL, 0, ?, ?, -1)"),
                            {mapId, ctrlId, kMapDoorPoint, int32_t(uint32_t(kMapDoorX) << 16 | uint32_t(kMapDoorY))}),
                  0);
        db.Close();
    }

    ASSERT_NE(op->Open(kMapMonitorSite), nullptr);
    CDockPane* mapPane = op->PaneNamed("CAcDockMonitorPane");
    auto* map = dynamic_cast<CCommandTarget*>(mapPane);
    QAbstractItemModel* events = ListOf(*op, "CAcDockEventList");
    ASSERT_TRUE(map && events);
    answers.Expect("CDlgMapSelect", [mapId](QWidget* modal) { return ChooseMap(modal, mapId); });
    ASSERT_TRUE(Operator::Command(map, kCmdOpenMap));
    ASSERT_TRUE(WaitUntil([this] { return answers.Pending().isEmpty(); })) << answers.unexpected.join(u'\n').toStdString();
    ASSERT_TRUE(Operator::Command(map, kCmdMonitor)) << op->ReportLines().join(u'\n').toStdString();
    ASSERT_TRUE(WaitUntil([map] { return Monitoring(map); }));
    const QImage closed = DoorPicture(kClosed), open = DoorPicture(kOpen);
    const auto doors = [mapPane](const QImage& picture) { return Occurrences(mapPane->grab().toImage(), picture); };
    ASSERT_TRUE(WaitUntil([&] { return doors(closed) == 1; })) << "the map's door shows its state";

    ShownAfter timed;
    // A card at the door's reader: the reader asks for a remote opening, the operator declines.
    const RemoteOpening declined(false);
    const int before = events->rowCount();
    building.sim.PresentCardAt(doorEndpoint, 0, 1, uint64_t(HolderCard(kGrantedHolder)), kCodeCardGranted);
    ++monitoredEvents;
    EXPECT_TRUE(timed("map: card", [&] { return events->rowCount() == before + 1 && declined.Answered(); }));
    EXPECT_EQ(Cell(*events, 0, kEventName), HolderName(kGrantedHolder));
    EXPECT_EQ(Cell(*events, 0, kEventController), doorController);

    building.sim.ChangeState(doorEndpoint, 0, {0x02});
    EXPECT_TRUE(timed("map: door left open", [&] { return doors(open) == 1; })) << doors(open);
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("5-map-monitor.png"))), 8);
    building.sim.ChangeState(doorEndpoint, 0, {0x00});
    EXPECT_TRUE(timed("map: door closed", [&] { return doors(open) == 0 && doors(closed) == 1; }));
    AppendTime(QStringLiteral("5 map shown after (goal %1 ms each): %2").arg(kShowWithinMs).arg(timed.Joined()));

    ASSERT_TRUE(StopMonitoring(answers, map));
}

} // namespace road
