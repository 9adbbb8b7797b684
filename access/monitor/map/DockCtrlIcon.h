#pragma once

// The door icon pane of the list monitor: one grid row per monitored controller with its doors
// (readers, exit button, door alarm and lock around each), alarm inputs, extended inputs, relays
// and extended relays as map elements. The live monitor finds the elements by their key and sets
// their states; the pane blinks them. A right click on a door offers the door commands.

#include "access/monitor/map/DoorCommandRunner.h"
#include "access/monitor/map/GridCtrl.h"
#include "access/monitor/map/MapBlinkTimer.h"
#include "access/service/AccessRecords.h"
#include "ui/dock/DockPane.h"

#include <memory>
#include <unordered_map>

class CMenuModel;

class CAcDockCtrlIcon : public CDockPane {
    Q_OBJECT
public:
    // Grid columns: the controller names, doors, alarm inputs, extended inputs, relays and
    // extended relays.
    enum Column { kColName = 0, kColDoors = 1, kColInputs = 2, kColExtInputs = 3, kColRelays = 4, kColExtRelays = 5 };

    explicit CAcDockCtrlIcon(std::unique_ptr<IMapBlinkTimer> blinkTimer = nullptr);
    ~CAcDockCtrlIcon() override;

    // Builds the controller's row from its doors, readers and alarm point names (on the user
    // interface thread). False when the database could not be read; rows built before stay.
    bool AddController(CMonitorDevice device);
    // Monitoring has stopped: back to the header row and no elements.
    void RemoveAllControllers();
    // A door, one of its points, or an input or relay, by its key.
    CMapElement2* FindElement(int ctrlId, int ordinal, int type) const;
    CGridCtrl& Grid() { return *m_grid; }

    // The door menu for a screen point: the door commands the operator may run when the point
    // lies on a door of the doors column, else nothing (and no door to command).
    bool PrepareDoorMenu(QPoint screen, CMenuModel& menu);
    const DoorTarget& CommandTarget() const { return m_target; }
    // Queues a door command on the target (0), or refuses it (DoorCommands::kRefused); what fails
    // is said in the site's report pane.
    int RunDoorCommand(unsigned command);
    const DoorCommandRunner& DoorCommandsRunning() const { return m_doorCommands; }

    void OnBlinkTimer();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ShowDoorMenu(QPoint viewportPoint);
    void Register(CMapElement2& element);

    CGridCtrl* m_grid;
    std::unique_ptr<IMapBlinkTimer> m_blinkTimer;
    std::unordered_map<uint64_t, CMapElement2*> m_elements;
    DoorTarget m_target;
    DoorCommandRunner m_doorCommands;
};
