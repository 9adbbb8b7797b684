/*
 * Supplies the special members of the database records and fills in the defaults of a new
 * controller. The defaults combine fixed values with what the controller registry reports for the
 * type, so a type has to be registered before a record can be prepared for it.
 */
#include "controller/ControllerData.h"

#include "controller/ControllerFactory.h"
#include "core/Language.h"

namespace {
constexpr int kNewControllerId = -1;
constexpr int kDefaultTcpPort = 50000;
constexpr int kDefaultSerialPort = 0;
// Address text of a new network controller when the language has none.
constexpr char kBuiltInIpAddress[] = "192.168.1.100";

// Models without a reader protocol to set.
bool HasNoReaderProtocol(quint32 type)
{
    return type == 0x10213 || type == 0x10246 || type == 0x10313;
}
} // namespace

// Copies here and in the records below are memberwise, arrays included, so a new value member is
// copied without a change in this place.
CControllerData::CControllerData() = default;
CControllerData::CControllerData(const CControllerData& other) = default;
CControllerData& CControllerData::operator=(const CControllerData& other) = default;
CControllerData::~CControllerData() = default;

CGateData::CGateData() = default;
CGateData::CGateData(const CGateData& other) = default;
CGateData& CGateData::operator=(const CGateData& other) = default;
CGateData::~CGateData() = default;

CAlarmData::CAlarmData() = default;
CAlarmData::CAlarmData(const CAlarmData& other) = default;
CAlarmData& CAlarmData::operator=(const CAlarmData& other) = default;
CAlarmData::~CAlarmData() = default;

CWeekData::CWeekData() = default;
CWeekData::CWeekData(const CWeekData& other) = default;
CWeekData& CWeekData::operator=(const CWeekData& other) = default;
CWeekData::~CWeekData() = default;

CHolidayData::CHolidayData() = default;
CHolidayData::CHolidayData(const CHolidayData& other) = default;
CHolidayData& CHolidayData::operator=(const CHolidayData& other) = default;
CHolidayData::~CHolidayData() = default;

int GetControllerDefault(quint32 type, CControllerData* record)
{
    _tagCtrlTypeInfo info{};
    // Both checks come before the first assignment, which keeps the record untouched on failure.
    if (!record || !GetControllerTypeInfo(type, info, 0))
        return 0;
    record->CtrlID = kNewControllerId;
    record->CtrlName = QStringLiteral("New Controller");
    record->CtrlType = type;
    // FillLayout puts the model's reader count into doorCount, so it is halved where two readers
    // share a door: 4 readers give 2 doors.
    record->DoorNum = int(info.twoReadersPerDoor == 1 ? info.doorCount / 2 : info.doorCount);
    // Bus models also offer TCP/IP but start on the serial bus. The settings for both links are
    // filled either way.
    record->CommMode = (info.linkKinds & kLinkSerialBus) ? 0 : 1;
    record->CommData1 = kDefaultSerialPort;
    record->CommString = LangText(0, 0, 3, QString::fromLatin1(kBuiltInIpAddress));
    record->CommData2 = kDefaultTcpPort;
    record->Interlock = 0;
    record->Passback = 0;
    record->ReaderProtocol = HasNoReaderProtocol(type) ? 0 : kDefaultReaderProtocol;
    record->AtReader = kDefaultAtReader;
    return 1;
}
