#pragma once

// Reaching a controller from its Controller row.

#include "protocol/include/Pellogen.h"

#include <atomic>

class CControllerData;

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

    // 0, or the library's open error.
    int Open(const CControllerData& controller, const std::atomic<int>* stop);
    void Close();
    CtrlHandle Handle() const { return m_handle; }

private:
    CtrlHandle m_handle = nullptr;
};
