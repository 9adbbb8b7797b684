/*
 * Fills a grid with one row per controller and keeps an index of the same map elements by key.
 * AddController reads doors and alarm points from the database, builds the cells, then inserts the
 * row and registers the elements. The grid's cells own the elements while m_elements holds plain
 * pointers to them, so both must be emptied together. A right click goes through ShowDoorMenu to
 * PrepareDoorMenu, which records the door in m_target, and RunDoorCommand then hands that target
 * to the command runner.
 */
#include "access/monitor/map/DockCtrlIcon.h"

#include "access/monitor/map/MapPointRows.h"

#include "access/service/DataService.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/db/DataBase.h"
#include "ui/bars/MenuModel.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/panes/ReportLog.h"

#include <QMenu>
#include <QResizeEvent>
#include <algorithm>

namespace {

// Element places in the cells: first x, y and the gap between neighbours.
struct CellLayout {
    int firstX, y, gap;
};
constexpr CellLayout kDoorCell{3, 3, 7};
constexpr CellLayout kInputCell{3, 28, 4};
constexpr CellLayout kRelayCell{3, 33, 4};
constexpr int kRowMargin = 8;
constexpr int kStartState = 0;

struct ColumnTitle {
    unsigned mainId;
    unsigned id;
    int width;
};
// The order must follow the Column enum, since cells are placed by those numbers: entry 1 is
// kColDoors.
constexpr ColumnTitle kColumns[] = {
    {0xD0000018u, 5, 140}, {0xD0000018u, 6, 280}, {0xD000001Bu, 32, 116},
    {0xD000001Bu, 35, 116}, {0xD000001Bu, 55, 116}, {0xD000001Bu, 56, 116},
};

// One kind of alarm point: its column, element type, Alarm name columns and how many there are.
struct PointColumn {
    int column;
    int type;
    const char* nameColumn;
    int tableCount;
    // Points to the CMonitorDevice field with this kind's count, so one loop can serve all four
    // kinds.
    int CMonitorDevice::*count;
    CellLayout layout;
};

} // namespace

// The failure callback looks up HomeSite() when a line arrives, not here, and copes with a pane
// that has no site. Qt deletes the grid as this widget's child.
CAcDockCtrlIcon::CAcDockCtrlIcon(std::unique_ptr<IMapBlinkTimer> blinkTimer)
    : m_grid(new CGridCtrl(this)), m_blinkTimer(MapBlinkTimerOr(std::move(blinkTimer))),
      m_doorCommands([this](const QString& line) {
          ReportText(HomeSite() ? HomeSite()->ReportPane() : nullptr, line, kReportFailure);
      })
{
    std::vector<CGridCtrl::Column> columns;
    for (const ColumnTitle& c : kColumns)
        columns.push_back({LangText(1, c.mainId, c.id), c.width});
    m_grid->SetColumns(columns);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &CAcDockCtrlIcon::ShowDoorMenu);
    m_blinkTimer->Start(kMapBlinkMs, [this] { OnBlinkTimer(); });
}

CAcDockCtrlIcon::~CAcDockCtrlIcon()
{
    // The timer's callback captures this, so no tick may come once the members start to go.
    m_blinkTimer->Stop();
}

void CAcDockCtrlIcon::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    m_grid->setGeometry(ClientRect());
}

void CAcDockCtrlIcon::Register(CMapElement2& element)
{
    // A key registered twice keeps the later element. Adding the same controller again would leave
    // its first row on the grid but out of FindElement's reach.
    m_elements[element.Key()] = &element;
    if (auto* group = dynamic_cast<CElemGroup*>(&element))
        for (int i = 0; i < group->ChildCount(); ++i)
            Register(*group->Child(i));
}

bool CAcDockCtrlIcon::AddController(CMonitorDevice device)
{
    CDataBase db;
    if (OpenServiceDatabase(db) < 0)
        return false;
    const int ctrlId = device.CtrlID;

    // Build the cells first; the row and the element keys join only when every read went well.
    auto doors = std::make_unique<CGridCellIcon>(kDoorCell.firstX, kDoorCell.y, kDoorCell.gap);
    // Height for a controller with no doors; otherwise the last door's extent replaces it.
    int rowHeight = kDoorStates.entries[0].bottom - kDoorStates.entries[0].top;
    for (int door = 0; door < device.DoorNum; ++door) {
        // A door without a row keeps its number as lock relay; the grid shows its first two readers.
        MapDoorRow row;
        row.lockRelay = door;
        if (ReadMapDoor(db, ctrlId, door, row) < 0)
            return false;
        // Pads with reader -1 and an empty name, so both indexes below exist even for a door with
        // no reader; a third reader is dropped.
        row.readers.resize(2, {-1, QString()});
        auto element = std::make_unique<CElemDoor>(doors.get(), kStartState, ctrlId, door, doors->Count(), row.name,
                                                   row.lockRelay, row.readers[0].first, row.readers[1].first,
                                                   row.readers[0].second, row.readers[1].second);
        rowHeight = element->GetExtent().height();
        doors->AddElement(std::move(element));
    }

    if (db.Query(QStringLiteral("SELECT * FROM Alarm WHERE CtrlID = ?"), {ctrlId}) < 0)
        return false;
    // A controller without an Alarm row still gets its points, named with the controller name and
    // a bare hyphen, such as Hall-.
    const bool hasNames = db.HasData() != 0;
    const PointColumn points[] = {
        {kColInputs, kElemAlarmInput, "NameIn%1", kAlarmInputs, &CMonitorDevice::AlarmInputs, kInputCell},
        {kColExtInputs, kElemExtAlarmInput, "NameInEx%1", kAlarmExtPoints, &CMonitorDevice::ExtInputs, kInputCell},
        {kColRelays, kElemRelay, "NameOut%1", kAlarmOutputs, &CMonitorDevice::RelayOutputs, kRelayCell},
        {kColExtRelays, kElemExtRelay, "NameOutEx%1", kAlarmExtPoints, &CMonitorDevice::ExtOutputs, kRelayCell},
    };
    std::vector<std::unique_ptr<CGridCellIcon>> cells;
    for (const PointColumn& p : points) {
        auto cell = std::make_unique<CGridCellIcon>(p.layout.firstX, p.layout.y, p.layout.gap);
        // When the device reports more points than the table has name columns, the extra ones get
        // no element.
        const int count = std::min(device.*p.count, p.tableCount);
        // Names count from 1 and ordinals from 0: n = 3 reads NameIn3 and makes ordinal 2.
        for (int n = 1; n <= count; ++n) {
            const QString pointName =
                hasNames ? db.GetField(QString::fromLatin1(p.nameColumn).arg(n)).toString() : QString();
            const QString name = device.CtrlName + QStringLiteral("-") + pointName;
            std::unique_ptr<CMapElement2> element;
            if (p.type == kElemRelay || p.type == kElemExtRelay)
                element = std::make_unique<CElemRelay>(cell.get(), kStartState, p.type, ctrlId, n - 1, cell->Count(), name);
            else
                element = std::make_unique<CElemAlarm>(cell.get(), kStartState, p.type, ctrlId, n - 1, cell->Count(), name);
            cell->AddElement(std::move(element));
        }
        cells.push_back(std::move(cell));
    }

    const int row = m_grid->InsertRow(device.CtrlName);
    // Registered before the move below, which leaves doors null. The pointers stay good because
    // moving the unique_ptr does not move the cell.
    for (int slot = 0; slot < doors->Count(); ++slot)
        Register(*doors->Element(slot));
    m_grid->SetCell(row, kColDoors, std::move(doors));
    for (size_t i = 0; i < cells.size(); ++i) {
        for (int slot = 0; slot < cells[i]->Count(); ++slot)
            Register(*cells[i]->Element(slot));
        m_grid->SetCell(row, points[i].column, std::move(cells[i]));
    }
    m_grid->SetRowHeight(row, rowHeight + kRowMargin);
    return true;
}

void CAcDockCtrlIcon::RemoveAllControllers()
{
    m_elements.clear();
    m_target = {};
    m_grid->DeleteAllRows();
}

CMapElement2* CAcDockCtrlIcon::FindElement(int ctrlId, int ordinal, int type) const
{
    const auto it = m_elements.find(MapElementKey(ctrlId, ordinal, type));
    return it == m_elements.end() ? nullptr : it->second;
}

void CAcDockCtrlIcon::OnBlinkTimer()
{
    m_grid->BlinkAll();
}

bool CAcDockCtrlIcon::PrepareDoorMenu(QPoint screen, CMenuModel& menu)
{
    // Cleared first, so a click that misses the doors cannot leave the previous door as the
    // target.
    m_target = {};
    int row = 0;
    int column = 0;
    CGridCellIcon* cell = m_grid->GetCellFromScreenPt(screen, &row, &column);
    if (!cell || column != kColDoors)
        return false;
    CMapElement2* door = cell->GetElementFromPoint(m_grid->viewport()->mapFromGlobal(screen));
    if (!door)
        return false;
    m_target = {door->CtrlId(), door->Ordinal()};
    DoorCommands::AddDoorItems(menu);
    // With nothing added the result is false and ShowDoorMenu opens no menu. Pass in an empty
    // menu, as Count covers whatever it already held.
    return menu.Count() > 0;
}

int CAcDockCtrlIcon::RunDoorCommand(unsigned command)
{
    return m_doorCommands.Run(command, m_target);
}

void CAcDockCtrlIcon::ShowDoorMenu(QPoint viewportPoint)
{
    const QPoint screen = m_grid->viewport()->mapToGlobal(viewportPoint);
    CMenuModel model;
    if (!PrepareDoorMenu(screen, model))
        return;
    std::unique_ptr<QMenu> menu(BuildQMenu(model, QString(), this));
    // exec blocks until the menu closes and returns null when it is dismissed; the action's data
    // carries the command number.
    if (QAction* chosen = menu->exec(screen))
        RunDoorCommand(chosen->data().toUInt());
}

#include "moc_DockCtrlIcon.cpp"
