#pragma once

// The result codes of the controller protocol library: 0 or more is success.
namespace pellogen {

constexpr int kOk = 0;
constexpr int kErrCancelled = -1;          // cancel flag or cancel event, or the monitor's stop event
constexpr int kErrInvalidArgument = -2;    // null pointer, value out of range
constexpr int kErrOutOfMemory = -3;        // allocation failed, or no model object for the type
constexpr int kErrNotSupported = -4;       // the model has no such operation
constexpr int kErrSocketCreate = -101;     // a socket could not be created
constexpr int kErrSocketOption = -102;     // a socket option (broadcast) could not be set
constexpr int kErrSend = -103;             // sending failed, or a wait during a send failed
constexpr int kErrSendTimeout = -104;      // sending did not complete within its budget
constexpr int kErrReceive = -105;          // receiving failed, the peer closed, or a wait failed
constexpr int kErrNoAnswer = -106;         // nothing was received within the read budget
constexpr int kErrConnect = -107;          // the TCP connection could not be made (refused)
constexpr int kErrConnectTimeout = -108;   // the TCP connection did not complete in time
constexpr int kErrPortOpen = -110;         // the serial port could not be opened
constexpr int kErrNoFactory = -111;        // no channel factory serves the link kind
constexpr int kErrEventCreate = -112;      // an event object could not be created
constexpr int kErrPortState = -113;        // the serial port's line settings could not be set
constexpr int kErrPortTimeouts = -114;     // the serial port's time-outs could not be set
constexpr int kErrRateChange = -115;       // a changed baud rate could not be applied
// The controller is already being monitored; a stop: it is not monitored.
constexpr int kErrAlreadyMonitored = -116;
// A monitor stop asked in a callback of the monitor thread it would wait for: refused, and the
// monitor goes on.
constexpr int kErrInMonitorCallback = -117;
// A command that changes the controller went out and no answer came (or a stop ended the wait):
// whether the controller carried it out is not known.
constexpr int kErrOutcomeUnknown = -118;
constexpr int kErrNoController = -301;     // no controller answered at the address
constexpr int kErrUnknownType = -302;      // unknown controller type or model
constexpr int kErrInvalidData = -303;      // the controller returned invalid data
constexpr int kErrRefusedBase = -600;      // -600 - N: the controller refused with status N (1..255)
constexpr int kErrNoRecord = -625;         // no record to read (event or alarm memory empty)

// The result of an acknowledgement with the given status byte.
constexpr int StatusResult(int status) { return status == 0 ? kOk : kErrRefusedBase - status; }

}  // namespace pellogen
