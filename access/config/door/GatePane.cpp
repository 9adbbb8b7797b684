/*
 * Shows the doors as rows of a record tree and turns menu commands into calls on the door service.
 * The constructor binds the command ids to handlers and to the checks that enable them.
 * ListRecords feeds the rows in from the service. A door command goes through StartDoorWalk, which
 * copies the selected doors on the calling side and hands them to a worker. There RunDoorCommands
 * calls the given function for the doors and reports through the sink. The slot's stop flag is
 * shared with that worker and its service objects.
 */
#include "access/config/door/GatePane.h"

#include "access/config/door/GateCommands.h"
#include "access/config/door/GateRules.h"
#include "access/service/AcServer.h"
#include "controller/ControllerFactory.h"
#include "core/User.h"
#include "ui/bars/PaneToolBar.h"

using namespace record_frame;

namespace {

constexpr int kRefreshPicture = 451;
constexpr int kCtrlNamePicture = 520;
constexpr int kStopPicture = 497;

RecordPaneSpec GatePaneSpec()
{
    RecordPaneSpec spec;
    spec.section = gate::kPaneSection;
    spec.menuSection = CAcDockGatePane::kMenuSection;
    spec.toolTipSection = int(gate::kPaneSection);
    spec.helpTopic = CAcDockGatePane::kHelpTopic;
    spec.rootText = {1, gate::kPaneSection, 1};
    spec.recordImage = CAcDockGatePane::kDoorImage;
    spec.newRecordText = {-1, 0, 0};
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {RecordPaneBase::kCmdDownloadSetup, "Download Setup"},
                 {0, ""},
                 {CAcDockGatePane::kCmdKeepOpen, "Toggle Open"},
                 {CAcDockGatePane::kCmdKeepClosed, "Toggle Close"},
                 {CAcDockGatePane::kCmdCancelKeep, "Cancel Toggle"},
                 {0, ""},
                 {CAcDockGatePane::kCmdOpenOnce, "Open"}};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RemoveItem;
    return spec;
}

} // namespace

CAcDockGatePane::CAcDockGatePane() : RecordPane(GatePaneSpec())
{
    AddCommand(kCmdShowCtrlName, [this] { ToggleCtrlName(); });
    AddUpdate(kCmdShowCtrlName, [this](CCmdUI& ui) {
        ui.Enable(Root() && Root()->childCount() > 0 ? 1 : 0);
        ui.SetCheck(m_showCtrlName ? 1 : 0);
    });
    const std::pair<unsigned, void (CAcDockGatePane::*)()> commands[] = {
        {kCmdKeepOpen, &CAcDockGatePane::KeepOpen},
        {kCmdKeepClosed, &CAcDockGatePane::KeepClosed},
        {kCmdCancelKeep, &CAcDockGatePane::CancelKeep},
        {kCmdOpenOnce, &CAcDockGatePane::OpenOnce},
    };
    for (const auto& [id, handler] : commands) {
        // The init capture copies the member pointer out of the structured binding, so the stored
        // lambda does not depend on the local table, which is gone once the constructor returns.
        AddCommand(id, [this, handler = handler] { (this->*handler)(); });
        const int right = id == kCmdOpenOnce ? DoorCommands::kRightOpen : DoorCommands::kRightKeep;
        AddUpdate(id, [this, right](CCmdUI& ui) {
            // The right is looked up at each update, not when the pane is built, so a change of
            // the user's rights shows in the menu without a new pane.
            ui.Enable(SelectedCount() > 0 && g_user.HasRight(right) != 0 ? 1 : 0);
        });
    }
}

QString CAcDockGatePane::ItemText(const CGateData& g) const
{
    return m_showCtrlName ? g.CtrlName + QLatin1Char('-') + g.DoorName : g.DoorName;
}

int CAcDockGatePane::ListRecords(std::atomic<int>* stop, int, int, const RowFn& row)
{
    // Each door learns the relay count of its controller's type.
    const RowFn withRelays = [&row](const CGateData& door) {
        // The row arrives const, so the relay count goes into a copy. A type the factory does not
        // know gets 0 relays, and SelectGates then takes that 0 as the fewest of a selection
        // holding the door.
        CGateData g = door;
        _tagCtrlTypeInfo info{};
        g.RelayNum = GetControllerTypeInfo(g.CtrlType, info, 0) ? int(info.relays) : 0;
        return row(g);
    };
    CAcServer server(stop);
    // The service gets a plain function and a pointer to the local withRelays as its context, so
    // rows can be delivered only until this call returns.
    return server.GateList(&ForwardRow<CGateData>, const_cast<RowFn*>(&withRelays));
}

void CAcDockGatePane::ToggleCtrlName()
{
    // The switch flips before the root is tested, so it also holds for a tree filled later:
    // ItemText reads it for new rows.
    m_showCtrlName = !m_showCtrlName;
    if (!Root())
        return;
    for (int i = 0; i < Root()->childCount(); ++i)
        if (const CGateData* g = RecordOf(Root()->child(i)))
            Root()->child(i)->setText(0, ItemText(*g));
}

void CAcDockGatePane::AddToolButtons(CPaneToolBar& bar)
{
    bar.AddButton(0, kRefreshPicture, 0, RefreshCommand(), 0);
    bar.AddButton(1, kCtrlNamePicture, 0, kCmdShowCtrlName, 1);
    bar.AddSeparator(1);
    bar.AddButton(2, kStopPicture, 0, StopCommand(), 0);
}

void CAcDockGatePane::StartDoorWalk(unsigned firstText, DoorCommand command)
{
    // The doors are copied because the worker outlives this call, and the records behind the tree
    // items may change or go while it runs.
    std::vector<CGateData> doors;
    for (QTreeWidgetItem* item : Selection())
        if (const CGateData* g = RecordOf(item))
            doors.push_back(*g);
    std::atomic<int>* stop = Slot().stopFlag();
    const auto start = gate::DoorCommandText(firstText);
    StartSinkWorker([doors = std::move(doors), command = std::move(command), stop, start](StatusSink& sink) {
        gate::RunDoorCommands(start, *stop, sink, doors, [&](const CGateData& g) { return command(stop, g); });
    });
}

void CAcDockGatePane::KeepOpen()
{
    StartDoorWalk(gate::kKeepOpenTexts, [](std::atomic<int>* stop, const CGateData& g) {
        // The last argument is the state to hold: 1 keeps the door open, and KeepClosed sends 0
        // through the same call.
        return CAcServer(stop).ToggleGateState(g.CtrlID, g.Ordinal, 1);
    });
}

void CAcDockGatePane::KeepClosed()
{
    StartDoorWalk(gate::kKeepClosedTexts, [](std::atomic<int>* stop, const CGateData& g) {
        return CAcServer(stop).ToggleGateState(g.CtrlID, g.Ordinal, 0);
    });
}

void CAcDockGatePane::CancelKeep()
{
    StartDoorWalk(gate::kCancelKeepTexts, [](std::atomic<int>* stop, const CGateData& g) {
        return CAcServer(stop).CancelGateToggle(g.CtrlID, g.Ordinal);
    });
}

void CAcDockGatePane::OpenOnce()
{
    StartDoorWalk(gate::kOpenOnceTexts, [](std::atomic<int>* stop, const CGateData& g) {
        return CAcServer(stop).OpenGate(g.CtrlID, g.Ordinal);
    });
}
