#pragma once

// Result codes of the communication library; their texts come from HarbixGetErrorMessage.
namespace CommError {
constexpr int OutOfMemory = -51;      // a channel or a name buffer cannot be allocated
constexpr int Stopped = -53;          // stopped through the caller's stop flag
constexpr int NoFactory = -2001;      // no factory is registered for the channel type
constexpr int PortOpen = -2003;       // the COM port cannot be opened
constexpr int PortSettings = -2004;   // the port settings cannot be set when opening
constexpr int PortTimeouts = -2005;   // the port time-outs cannot be set
constexpr int RateChange = -2006;     // a changed baud rate cannot be applied
constexpr int WriteStart = -2010;     // a write cannot be started
constexpr int WriteTimeout = -2011;   // a write did not complete within its time-out
constexpr int ReadStart = -2020;      // a read cannot be started
constexpr int ReadTimeout = -2021;    // a read did not complete within its time-out
constexpr int HostName = -2030;       // the host name cannot be resolved
constexpr int EventCreate = -2031;    // an event object cannot be created
}  // namespace CommError
