#include "access/monitor/map/DoorCommands.h"

#include "access/service/AcServer.h"
#include "core/Language.h"
#include "core/User.h"
#include "ui/bars/MenuModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <array>

namespace DoorCommands {

namespace {

constexpr std::array kDoorItems{kKeepOpen, kKeepClosed, kEndKeep, kOpen};
constexpr std::array kAllDoorItems{kKeepAllOpen, kKeepAllClosed, kEndAllKeep, kOpenAll};

class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = false;
};

template <size_t N>
void AddItems(CMenuModel& menu, const std::array<unsigned, N>& items)
{
    for (unsigned command : items) {
        if (!Allowed(command))
            continue;
        if (command == items.back() && menu.Count() > 0)
            menu.AddSeparator();
        menu.AddCommand(command, LangText(2, kMenuTexts, command));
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

int Run(unsigned command, DoorTarget target)
{
    if (!Allowed(command) || (IsDoorCommand(command) && !target.IsSet()))
        return kRefused;
    WaitCursor wait;
    CAcServer server;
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
        return server.OpenAllGate();
    case kKeepAllOpen:
        return server.ToggleAllGateState(1);
    case kKeepAllClosed:
        return server.ToggleAllGateState(0);
    case kEndAllKeep:
        return server.CancelAllGateToggle();
    default:
        return kRefused;
    }
}

} // namespace DoorCommands
