#pragma once

// The report lines of the controller pane's device commands, as values: what a search or a detect
// found at an address, a controller's clock, the link a command went over. Free of widgets, so
// the workers build them and the tests read them.

#include "access/personnel/frame/StatusLine.h"
#include "protocol/include/Pellogen.h"

#include <QStringList>

#include <utility>

class CControllerData;

namespace ctrl_lines {

constexpr unsigned kSection = 0xD0000002;
constexpr uint32_t kLiftType = 0x10216;
constexpr int kNoAnswer = -301;
constexpr int kUnknownModel = -2503;

// Texts of the user-interface thread that the workers' lines use.
struct LineTexts {
    QString com;                 // the word before a serial port number
    QString liftVariant[2];      // the lift controller's variants 1 and 2
    QString extraCapacity;       // appended to a detect line, formatted with the extra capacity
    QStringList weekdays;        // Sunday first
};
LineTexts CurrentLineTexts(bool fixedLiftNames);

// "host:port" for a network link, else the serial port as the operator counts it ("COM 1").
QString LinkText(const CControllerData& c, const LineTexts& texts);
// The two nibbles of a version word: "major.minor".
QString VersionText(int32_t word);
// The lift controller's flags 1 to 4 that are set: "1,3"; flags 2 to 4 each bring their comma,
// so "2" alone reads ",2".
QString LiftFlagList(const tagCtrlTypeInfo& info);
// The search range in probing order.
std::pair<int, int> OrderedRange(int first, int last);

// A searched address: nothing answered, a failure, or the model found.
record_frame::StatusLine SearchLine(int address, int result, const tagCtrlTypeInfo* info);
// A detected controller: result kNoAnswer, another failure, or the model found (which may be
// unknown). The line's colour tells whether it counts as a failure (red).
record_frame::StatusLine DetectLine(const QString& link, int address, const QString& name, int result,
                                    const tagCtrlTypeInfo* info, const LineTexts& texts);
// "2026-12-13 10:20:30 Sunday".
QString ClockText(const SystemTime& time, const LineTexts& texts);
// The workstation's local time.
SystemTime LocalTime();

} // namespace ctrl_lines
