/*
 * Builds the door menu items the operator has rights for, runs a chosen command through CAcServer
 * and turns failures into report lines. Two tables, one for single doors and one for all doors,
 * decide both the menu order and which ids count as commands. RunAndSayFailures sends the command
 * by RunOnService, where a negative result means failure, and FailureLine picks the text by
 * command and error. Rights are tested in Allowed and not again when a command runs.
 */
#include "access/monitor/map/DoorCommands.h"

#include "access/service/AcServer.h"
#include "protocol/include/Pellogen.h"
#include "controller/ControllerData.h"
#include "core/Language.h"
#include "core/TextFormat.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "ui/bars/MenuModel.h"
#include "ui/panes/ListPaneShell.h"

#include <algorithm>
#include <array>

namespace DoorCommands {

namespace {

// The order is the menu order, and AddItems sets the last entry off with a separator, so the
// opening command has to stay last.
constexpr std::array kDoorItems{kKeepOpen, kKeepClosed, kEndKeep, kOpen};
constexpr std::array kAllDoorItems{kKeepAllOpen, kKeepAllClosed, kEndAllKeep, kOpenAll};

template <size_t N>
void AddItems(CMenuModel& menu, const std::array<unsigned, N>& items)
{
    for (unsigned command : items) {
        if (!Allowed(command))
            continue;
        // An operator with only right 22 gets the opening item alone in an empty menu, without a
        // separator; a menu that already holds items gets one.
        if (command == items.back() && menu.Count() > 0)
            menu.AddSeparator();
        menu.AddCommand(command, LangText(2, kMenuTexts, command));
    }
}

unsigned FailureText(unsigned command)
{
    switch (command) {
    case kOpen: return kDoorNotOpened;
    case kKeepOpen: return kDoorNotKeptOpen;
    case kKeepClosed: return kDoorNotKeptClosed;
    case kEndKeep: return kDoorNotEnded;
    case kOpenAll: return kDoorsNotOpened;
    case kKeepAllOpen: return kDoorsNotKeptOpen;
    case kKeepAllClosed: return kDoorsNotKeptClosed;
    // kEndAllKeep lands here, as would an id that is no door command.
    default: return kDoorsNotEnded;
    }
}

// The "not known" text of a failure text: the same order from its own first id.
unsigned UnknownText(unsigned failureText)
{
    if (failureText == kDoorNotOpened)
        return kDoorOpenedUnknown;
    // The ids 40 to 42 become 49 to 51: kDoorNotKeptClosed, 41, gives 48 + 1 + (41 - 40) = 50.
    if (failureText >= kDoorNotKeptOpen && failureText <= kDoorNotEnded)
        return kDoorOpenedUnknown + 1 + (failureText - kDoorNotKeptOpen);
    // The ids 43 to 46 become 52 to 55, so 45 gives 52 + 2 = 54. Reordering either group of
    // constants breaks the pairing.
    return kDoorsOpenedUnknown + (failureText - kDoorsNotOpened);
}

// "controller-door" as the monitors name a door; its number when the names cannot be read.
QString DoorName(DoorTarget target)
{
    CDataBase db;
    if (OpenServiceDatabase(db) >= 0
        && db.Query(QStringLiteral("SELECT c.CtrlName, d.DoorName FROM Door d JOIN Controller c ON c.CtrlID = d.CtrlID "
                                   "WHERE d.CtrlID = ? AND d.Ordinal = ?"),
                    {target.ctrlId, target.ordinal})
               >= 0
        && db.HasData())
        return db.GetField(0).toString() + QStringLiteral("-") + db.GetField(1).toString();
    // Ordinals count from 0, so ordinal 0 is shown as 1.
    return QString::number(target.ordinal + 1);
}

// The service's call of a command; passedOver hears each controller an all-doors command passed
// over.
int RunOnService(unsigned command, DoorTarget target, std::atomic<int>* stop, const CAcServer::PassedOver& passedOver)
{
    // Checked before the server object is made, so that an unset -1 is not sent as a controller or
    // door.
    if (IsDoorCommand(command) && !target.IsSet())
        return kRefused;
    CAcServer server(stop);
    switch (command) {
    case kOpen:
        return server.OpenGate(target.ctrlId, target.ordinal);
    case kKeepOpen:
        return server.ToggleGateState(target.ctrlId, target.ordinal, 1);
    case kKeepClosed:
        return server.ToggleGateState(target.ctrlId, target.ordinal, 0);
    case kEndKeep:
        return server.CancelGateToggle(target.ctrlId, target.ordinal);
    case kOpenAll:
        return server.OpenAllGate(passedOver);
    case kKeepAllOpen:
        return server.ToggleAllGateState(1, passedOver);
    case kKeepAllClosed:
        return server.ToggleAllGateState(0, passedOver);
    case kEndAllKeep:
        return server.CancelAllGateToggle(passedOver);
    default:
        return kRefused;
    }
}

} // namespace

bool IsDoorCommand(unsigned command)
{
    return std::find(kDoorItems.begin(), kDoorItems.end(), command) != kDoorItems.end();
}

bool IsAllDoorsCommand(unsigned command)
{
    return std::find(kAllDoorItems.begin(), kAllDoorItems.end(), command) != kAllDoorItems.end();
}

bool Allowed(unsigned command)
{
    if (command == kOpen || command == kOpenAll)
        return g_user.HasRight(kRightOpen) != 0;
    if (IsDoorCommand(command) || IsAllDoorsCommand(command))
        return g_user.HasRight(kRightKeep) != 0;
    return false;
}

void AddDoorItems(CMenuModel& menu)
{
    AddItems(menu, kDoorItems);
}

void AddAllDoorItems(CMenuModel& menu)
{
    AddItems(menu, kAllDoorItems);
}

QStringList RunAndSayFailures(unsigned command, DoorTarget target, std::atomic<int>* stop)
{
    QStringList lines;
    if (IsAllDoorsCommand(command)) {
        // Each controller passed over adds its own line, and a negative result adds one more that
        // names every controller, so one command can give several lines.
        const int result = RunOnService(command, target, stop, [&](const CControllerData& controller, int error) {
            lines << FailureLine(command, controller.CtrlName, error);
        });
        if (result < 0)
            lines << FailureLine(command, LangText(1, kReportTexts, kEveryController), result);
        return lines;
    }
    // The callback can stay empty, as the one-door calls do not use it. The door's name is looked
    // up only after a failure.
    const int result = RunOnService(command, target, stop, {});
    if (result < 0)
        lines << FailureLine(command, DoorName(target), result);
    return lines;
}

QString FailureLine(unsigned command, const QString& what, int error)
{
    const unsigned failure = FailureText(command);
    // Without an answer the command may still have taken effect, so this text must not say that it
    // failed, and the error is left out.
    if (error == PELLOGEN_ERR_OUTCOME_UNKNOWN)
        return Fmt(LangText(1, kReportTexts, UnknownText(failure)), what);
    return ::FailureLine(Fmt(LangText(1, kReportTexts, failure), what), error);
}

} // namespace DoorCommands
