#pragma once

// Reaching a controller from its Controller row.

#include "protocol/include/Pellogen.h"

#include <QtGlobal>

#include <atomic>
#include <vector>

class CControllerData;

// The controller refused a command's password (acknowledgement status 1).
constexpr int kCommPasswordRefused = -601;

// The passwords a controller may hold while its password is uncertain: the one in force, then
// the default (once when they are equal).
std::vector<quint16> CommPasswordCandidates();

// The link of a controller: kind CommMode + 1; the COM index CommData1 or, for TCP/IP, the
// resolved address of CommString; port CommData2.
CommParams LinkOf(const CControllerData& controller);

// A controller handle opened from a row with the current communication password and the
// caller's stop flag, closed when the object goes. A failed open leaves no handle.
class OpenedController {
public:
    OpenedController() = default;
    ~OpenedController() { Close(); }
    OpenedController(const OpenedController&) = delete;
    OpenedController& operator=(const OpenedController&) = delete;

    // 0, or the library's open error. Write commands carry the password in force, or `password`.
    int Open(const CControllerData& controller, const std::atomic<int>* stop);
    int Open(const CControllerData& controller, const std::atomic<int>* stop, quint16 password);
    void Close();
    CtrlHandle Handle() const { return m_handle; }

private:
    CtrlHandle m_handle = nullptr;
};
