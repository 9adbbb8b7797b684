/*
 * Turns a controller row into link parameters and owns the handle opened with them. Each open
 * passes through the overload that takes a password, which builds the link with LinkOf.
 */
#include "access/service/ControllerLink.h"

#include "access/service/HostAddress.h"
#include "access/service/ServiceStop.h"
#include "controller/CommSettings.h"
#include "controller/ControllerData.h"

CommParams LinkOf(const CControllerData& controller)
{
    CommParams params{};
    params.linkKind = uint32_t(controller.CommMode + 1);
    // The host name is resolved for TCP/IP only, so a COM link never waits for a lookup.
    params.portOrAddress = params.linkKind == PELLOGEN_LINK_TCP ? ResolveHostIP(controller.CommString)
                                                                : uint32_t(controller.CommData1);
    params.tcpPort = uint32_t(controller.CommData2);
    return params;
}

std::vector<quint16> CommPasswordCandidates()
{
    std::vector<quint16> candidates{GetCommPassword()};
    if (GetDefaultCommPassword() != candidates.front())
        candidates.push_back(GetDefaultCommPassword());
    return candidates;
}

int OpenedController::Open(const CControllerData& controller, const std::atomic<int>* stop)
{
    return Open(controller, stop, GetCommPassword());
}

int OpenedController::Open(const CControllerData& controller, const std::atomic<int>* stop, quint16 password)
{
    // An object can be opened again: the former handle is closed first, and a failed open then
    // leaves it null.
    Close();
    const CommParams params = LinkOf(controller);
    CtrlHandle handle = nullptr;
    const int result = QV_CT_OpenController(int32_t(controller.CtrlType), &params, uint16_t(controller.CommAddress),
                                            password, CancelFlagOf(stop), &handle);
    if (result >= 0)
        m_handle = handle;
    return result;
}

void OpenedController::Close()
{
    if (m_handle)
        QV_CT_CloseController(m_handle);
    // Cleared so that the destructor does not close the handle a second time after an explicit
    // Close.
    m_handle = nullptr;
}
