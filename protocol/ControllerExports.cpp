// The flat C functions that open, detect and command controllers: argument checks, then one call
// of the model object behind the handle.
#include "protocol/include/Pellogen.h"
#include "protocol/include/PellogenReads.h"

#include "protocol/Controller.h"
#include "protocol/CtrlTypeRegistry.h"
#include "protocol/Detection.h"
#include "protocol/ErrorCodes.h"
#include "protocol/ExportChecks.h"
#include "protocol/HandleTable.h"

#include <memory>
#include <new>

using namespace pellogen;

namespace {

// Attempts of the detection behind an open with type -1.
constexpr int kOpenDetectAttempts = 2;
// Passed by QV_CT_OpenControllerEvt; like the count above, it matters only when the type is -1,
// since a given type is looked up without detection.
constexpr int kOpenEvtDetectAttempts = 3;
// Used by both single-address detect functions, whichever way the caller signals a cancel.
constexpr int kDetectAttempts = 2;
// The extended outputs follow the eight plain ones.
constexpr int kExtendedOutputBase = 8;

// Runs `operation` on the handle's object (HandleTable: -2 for a handle that is not open, one
// call at a time), and no exception leaves the library.
template <class Operation>
int Call(CtrlHandle handle, Operation operation, bool stopsMonitor = false)
{
    // The handlers are tried in order, so bad_alloc has to come before the catch-all, or running
    // out of memory would be reported as kErrInvalidData. Because the whole Run call sits inside
    // the try, exceptions from the handle lookup are turned into codes as well as those from the
    // operation.
    try {
        // The result of Run goes back unchanged, so a negative code from the model object reaches
        // the C caller as it is. stopsMonitor is true only for QV_CT_StopMonitorEx; the other
        // exports leave the default.
        return HandleTable::Instance().Run(handle, operation, stopsMonitor);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    } catch (...) {
        return kErrInvalidData;
    }
}

// Shared body of the two single-address detect functions, which differ only in the AbortContext
// they build. The caller supplies both the record and the name buffer it points to; nothing is
// allocated here.
int Detect(const CommParams* params, uint32_t busAddress, tagCtrlTypeInfo* info, const AbortContext& ctx)
{
    // info is tested before info->name is read, and params is dereferenced only after
    // CheckLinkAndAddress has accepted it. A negative result of that check is reported as
    // kErrInvalidArgument, not passed through.
    if (!info || !info->name || CheckLinkAndAddress(params, busAddress) < 0)
        return kErrInvalidArgument;
    return DetectOne(*params, static_cast<int>(busAddress), info, ctx, kDetectAttempts);
}

// Shared body of the two range scans. The callback and its user pointer go straight to
// DetectRange, and the return value is whatever DetectRange gives.
int DetectRangeOf(const CommParams* params, uint32_t first, uint32_t last, PellogenDetectCallback callback, void* user,
                  const AbortContext& ctx)
{
    // The callback is cast to a plain address just for the check, which therefore doesn't depend
    // on the callback's signature. The typed pointer is what gets passed to DetectRange.
    if (CheckRangeScan(params, first, last, reinterpret_cast<const void*>(callback)) < 0)
        return kErrInvalidArgument;
    return DetectRange(*params, static_cast<int>(first), static_cast<int>(last), callback, user, ctx);
}

// Settles the model type, creates its object, opens the link and registers the object, in that
// order, returning at the first failure. *out is written only after the handle exists, so a failed
// open leaves the caller's variable as it was.
int Open(int32_t type, const CommParams* params, uint32_t busAddress, uint32_t password, const AbortContext& ctx,
         int detectAttempts, CtrlHandle* out)
{
    if (!out || CheckLinkAndAddress(params, busAddress) < 0)
        return kErrInvalidArgument;
    // The type record holds only a pointer to its name, and FillTypeInfo writes the name even when
    // nothing else is wanted. Without this local buffer the lookup below would write through a
    // null pointer.
    char16_t name[PELLOGEN_TYPE_NAME_SIZE] = {};
    tagCtrlTypeInfo info{};
    info.name = name;
    const CtrlTypeRegistry& registry = CtrlTypeRegistry::Instance();
    // With type -1 the device at the address is asked what it is; otherwise the registry lookup
    // merely confirms that the type is known. nameOnly is 1 because just info.type is used
    // afterwards. An unknown type stops here with kErrUnknownType, where Create would report
    // kErrOutOfMemory for it.
    int r = type == -1 ? DetectOne(*params, static_cast<int>(busAddress), &info, ctx, detectAttempts)
                       : registry.TypeInfo(type, &info, 1);
    if (r < 0)
        return r;
    CController* created = nullptr;
    r = registry.Create(info.type, &created);
    if (r < 0)
        return r;
    // Create hands over a raw pointer that the caller owns. Wrapping it at once means a failed
    // Open below deletes the object on return.
    std::unique_ptr<CController> object(created);
    // Address, password and abort context must be set before Open, so that the object already has
    // them when it opens the link. Both numbers keep their low 16 bits: a password of 0x12345 is
    // stored as 0x2345.
    object->busAddress = static_cast<uint16_t>(busAddress);
    object->password = static_cast<uint16_t>(password);
    object->Abort() = ctx;
    r = object->Open(*params);
    if (r < 0)
        return r;
    // Ownership moves to the table here, so object must not be used after this line. A zero handle
    // means the table did not register it.
    CtrlHandle handle = HandleTable::Instance().Add(std::move(object));
    if (!handle)
        return kErrOutOfMemory;
    *out = handle;
    // This is the non-negative result of the object's Open, not a fixed kOk, so callers should
    // test for a negative value and not for inequality with zero.
    return r;
}

// A week schedule in the controller's words, or -2.
struct ConvertedWeek {
    // Must stay declared before result. Members are initialised in declaration order, so the array
    // is zeroed first and then filled by the conversion that produces result; swapped, the zeroing
    // would wipe the converted schedule.
    uint32_t words[kWeekWords];
    // Test this before using words: when it is negative, words does not hold a usable schedule.
    int result;
    // A null week never reaches ConvertWeekSchedule; it gives kErrInvalidArgument and leaves words
    // all zero.
    explicit ConvertedWeek(const uint8_t* week)
        : words{}, result(week ? ConvertWeekSchedule(week, words) : kErrInvalidArgument)
    {
    }
};

// Puts the null test in front of CheckHolidays for the four holiday exports. The check works on
// the caller's own table, not on a copy, and the same pointer is then given to the model object.
int CheckedHolidays(uint8_t* holidays) { return holidays ? CheckHolidays(holidays) : kErrInvalidArgument; }

// The replacement literal has static storage, so the returned pointer stays valid after the call.
// A text that is present is not copied and remains the caller's.
const char16_t* OrEmpty(const char16_t* text) { return text ? text : u""; }

// The card record as the controller gets it: absent texts become empty ones.
CardParam WithTexts(const CardParam& card)
{
    // The copy is shallow: texts that are present still point into the caller's strings, which
    // must stay alive until the export returns. Working on a copy leaves the caller's const record
    // untouched.
    CardParam copy = card;
    copy.Password = OrEmpty(copy.Password);
    copy.EmployeeName = OrEmpty(copy.EmployeeName);
    return copy;
}

}  // namespace

extern "C" {

// Needs no handle and touches no shared state, so it can be called before a controller is opened.
PELLOGEN_API int QV_CT_GetSDKVersion(void) { return kSdkVersion; }

// Describes a model from the registry without contacting a device. info->name must point to a
// buffer of PELLOGEN_TYPE_NAME_SIZE characters. With nameOnly set, only the type and name are
// written and the other fields keep what the caller had in them.
PELLOGEN_API int QV_CT_GetControllerTypeInfo(int32_t type, tagCtrlTypeInfo* info, int32_t nameOnly)
{
    if (!info || !info->name)
        return kErrInvalidArgument;
    return CtrlTypeRegistry::Instance().TypeInfo(type, info, nameOnly);
}

// Takes the cancel request as a pointer to an int; the Evt form below takes an event number.
// Everything after the AbortContext is the same for both.
PELLOGEN_API int QV_CT_DetectController(const CommParams* params, uint32_t busAddress, tagCtrlTypeInfo* info,
                                        const int* cancelFlag)
{
    return Detect(params, busAddress, info, FlagContext(cancelFlag));
}

PELLOGEN_API int QV_CT_DetectControllerEvt(const CommParams* params, uint32_t busAddress, tagCtrlTypeInfo* info,
                                           int cancelEvent)
{
    return Detect(params, busAddress, info, EventContext(cancelEvent));
}

// Results are delivered through the callback, with user handed along, so there is no type record
// among the arguments as there is for a single address.
PELLOGEN_API int QV_CT_DetectRangeController(const CommParams* params, uint32_t firstAddress, uint32_t lastAddress,
                                             PellogenDetectCallback callback, void* user, const int* cancelFlag)
{
    return DetectRangeOf(params, firstAddress, lastAddress, callback, user, FlagContext(cancelFlag));
}

PELLOGEN_API int QV_CT_DetectRangeControllerEvt(const CommParams* params, uint32_t firstAddress, uint32_t lastAddress,
                                                PellogenDetectCallback callback, void* user, int cancelEvent)
{
    return DetectRangeOf(params, firstAddress, lastAddress, callback, user, EventContext(cancelEvent));
}

// On success *handle stands for an object owned by the handle table, which the caller gives back
// with QV_CT_CloseController. A type of -1 asks for detection with kOpenDetectAttempts.
PELLOGEN_API int QV_CT_OpenController(int32_t type, const CommParams* params, uint32_t busAddress, uint32_t password,
                                      const int* cancelFlag, CtrlHandle* handle)
{
    return Open(type, params, busAddress, password, FlagContext(cancelFlag), kOpenDetectAttempts, handle);
}

// Same path as the flag form, apart from the event as cancel source and one more detection
// attempt: three instead of two.
PELLOGEN_API int QV_CT_OpenControllerEvt(int32_t type, const CommParams* params, uint32_t busAddress,
                                         uint32_t password, int cancelEvent, CtrlHandle* handle)
{
    return Open(type, params, busAddress, password, EventContext(cancelEvent), kOpenEvtDetectAttempts, handle);
}

PELLOGEN_API int QV_CT_GetType(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.GetType(); });
}

// Goes to the table directly and not through Call, since there is no result to hand back, and
// therefore needs its own catch.
PELLOGEN_API void QV_CT_CloseController(CtrlHandle handle)
{
    try {
        HandleTable::Instance().Close(handle);
    } catch (...) {
        // Nothing to report through a void function; the handle is gone either way.
    }
}

PELLOGEN_API int Pellogen_LinkConnections(CtrlHandle handle)
{
    return Call(handle, [](CController& c) {
        const CCommunicator* channel = c.Communicator();
        // Clearing the top bit keeps the count from looking like a negative error code: 0x80000005
        // would come back as 5. An object without a channel reports 0.
        return channel ? int(channel->Connections() & 0x7FFFFFFF) : 0;
    });
}

PELLOGEN_API int Pellogen_UnreceivedBatches(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.UnreceivedBatches(); });
}

// Drops the current TCP connection and opens no new one itself. A missing channel or another kind
// of link counts as success, because there is nothing to drop.
PELLOGEN_API int Pellogen_NewLinkConnection(CtrlHandle handle)
{
    return Call(handle, [](CController& c) {
        CCommunicator* channel = c.Communicator();
        if (!channel || channel->Params().linkKind != PELLOGEN_LINK_TCP)
            return kOk;
        // The lock is taken before Disconnect so that the connection isn't cut in the middle of an
        // exchange. Taking it can fail through the object's abort context, and in that case the
        // connection is left alone and the caller gets kErrCancelled.
        const ExchangeLock lock(*channel, c.Abort());
        if (lock.Result() < 0)
            return kErrCancelled;
        channel->Disconnect();
        return kOk;
    });
}

// The record is checked inside the lambda, so the handle is looked up first. The lambda may
// capture by reference because Call returns its result before the arguments go out of scope.
PELLOGEN_API int QV_CT_CommuncationTest(CtrlHandle handle, tagCtrlTypeInfo* info, int32_t attempts)
{
    return Call(handle, [&](CController& c) {
        return info && info->name ? c.CommuncationTest(info, attempts) : kErrInvalidArgument;
    });
}

PELLOGEN_API int QV_CT_SetGlobalPreventBack(CtrlHandle handle, uint32_t controllerId, uint32_t serviceIpv4,
                                            uint32_t servicePort)
{
    return Call(handle, [&](CController& c) { return c.SetGlobalPreventBack(controllerId, serviceIpv4, servicePort); });
}

PELLOGEN_API int QV_CT_SetGlobalPreventBackGroup(CtrlHandle handle, int32_t reader, uint32_t group)
{
    return Call(handle, [&](CController& c) {
        // The comparison is made while the number is still unsigned. 0xFFFFFFFF is thus refused as
        // too large; cast to int first, it would become -1 and pass the test. kMaxGroupNumber
        // itself is accepted.
        return group > kMaxGroupNumber ? kErrInvalidArgument : c.SetGlobalPreventBackGroup(reader, int(group));
    });
}

// A null platformId is an error here, unlike the text of QV_CT_SetLED, where null is taken as an
// empty string.
PELLOGEN_API int QV_CT_SetSupervisePlatform(CtrlHandle handle, uint32_t platformIpv4, uint32_t port,
                                            const char16_t* platformId)
{
    return Call(handle, [&](CController& c) {
        return platformId ? c.SetSupervisePlatform(platformIpv4, port, platformId) : kErrInvalidArgument;
    });
}

PELLOGEN_API int QV_CT_SetControlDirection(CtrlHandle handle, int32_t direction)
{
    return Call(handle, [&](CController& c) { return c.SetControlDirection(direction); });
}

// The new password is cut to 16 bits in the same way as the password given at open, so one value
// passed to both calls ends up as the same number: 0x10001 becomes 1 in each.
PELLOGEN_API int QV_CT_ChangeCommPass(CtrlHandle handle, uint32_t newPassword)
{
    return Call(handle, [&](CController& c) { return c.ChangeCommPass(static_cast<uint16_t>(newPassword)); });
}

PELLOGEN_API int QV_CT_InitController(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.InitController(); });
}

PELLOGEN_API int QV_CT_GetTime(CtrlHandle handle, SystemTime* time)
{
    return Call(handle, [&](CController& c) { return time ? c.GetTime(time) : kErrInvalidArgument; });
}

// CheckSetTime judges the pointer and its contents before the model object sees them, and each of
// its failures is reported as kErrInvalidArgument.
PELLOGEN_API int QV_CT_SetTime(CtrlHandle handle, const SystemTime* time)
{
    return Call(handle, [&](CController& c) { return CheckSetTime(time) < 0 ? kErrInvalidArgument : c.SetTime(time); });
}

// The two values are bit masks that must not overlap: 3 and 4 are passed on, while 3 and 6 share
// bit 1 and give kErrInvalidArgument. The casts make the test work on the bit patterns whatever
// the sign.
PELLOGEN_API int QV_CT_SetPreventBack(CtrlHandle handle, int32_t first, int32_t second)
{
    return Call(handle, [&](CController& c) {
        return ShareABit(uint32_t(first), uint32_t(second)) ? kErrInvalidArgument : c.SetPreventBack(first, second);
    });
}

// Follows the same no-shared-bit rule as QV_CT_SetPreventBack, so a change to how the masks are
// tested should be made in both.
PELLOGEN_API int QV_CT_SetInterlock(CtrlHandle handle, int32_t first, int32_t second)
{
    return Call(handle, [&](CController& c) {
        return ShareABit(uint32_t(first), uint32_t(second)) ? kErrInvalidArgument : c.SetInterlock(first, second);
    });
}

PELLOGEN_API int QV_CT_SetReaderProtocol(CtrlHandle handle, int32_t protocol)
{
    return Call(handle, [&](CController& c) { return c.SetReaderProtocol(protocol); });
}

PELLOGEN_API int QV_CT_CustomWiegandFormat(CtrlHandle handle, int32_t a, int32_t b, int32_t c5, int32_t d, int32_t e)
{
    // The sixth argument marks the format as the caller's own.
    return Call(handle, [&](CController& c) { return c.CustomWiegandFormat(a, b, c5, d, e, 1); });
}

PELLOGEN_API int QV_CT_SetProgramCardMode(CtrlHandle handle, int32_t mode)
{
    return Call(handle, [&](CController& c) { return c.SetProgramCardMode(mode); });
}

// A null text is accepted and sent on as an empty string.
PELLOGEN_API int QV_CT_SetLED(CtrlHandle handle, const char16_t* text)
{
    return Call(handle, [&](CController& c) { return c.SetLED(OrEmpty(text)); });
}

PELLOGEN_API int QV_CT_SetGuard(CtrlHandle handle, int32_t arm)
{
    return Call(handle, [&](CController& c) { return c.SetGuard(arm); });
}

PELLOGEN_API int QV_CT_DismissAlarm(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.DismissAlarm(); });
}

PELLOGEN_API int QV_CT_SetAlarmInput(CtrlHandle handle, int32_t input, int32_t flag)
{
    return Call(handle, [&](CController& c) { return c.SetAlarmInput(input, flag); });
}

// Both records are required; the output number is passed on as given, which makes it one of the
// plain outputs.
PELLOGEN_API int QV_CT_AssociateInOut(CtrlHandle handle, int32_t output, const InOutLinkMode* mode,
                                      const InOutLinkInputs* inputs)
{
    return Call(handle, [&](CController& c) {
        return mode && inputs ? c.AssociateInOut(output, mode, inputs) : kErrInvalidArgument;
    });
}

PELLOGEN_API int QV_CT_AssociateInOutEx(CtrlHandle handle, int32_t output, const InOutLinkMode* mode,
                                        const InOutLinkInputs* inputs)
{
    return Call(handle, [&](CController& c) {
        // The extended outputs have their own numbering from 0 for the caller, but share one
        // number range in the model object: extended output 0 becomes 8 and extended output 3
        // becomes 11.
        return mode && inputs ? c.AssociateInOut(output + kExtendedOutputBase, mode, inputs) : kErrInvalidArgument;
    });
}

PELLOGEN_API int QV_CT_ToggleRelayOpen(CtrlHandle handle, uint32_t relayMask)
{
    return Call(handle, [&](CController& c) { return c.ToggleRelayOpen(relayMask); });
}

PELLOGEN_API int QV_CT_CancelToggleRelay(CtrlHandle handle, uint32_t relayMask)
{
    return Call(handle, [&](CController& c) { return c.CancelToggleRelay(relayMask); });
}

PELLOGEN_API int QV_CT_ToggleRelayOpenEx(CtrlHandle handle, uint32_t relayMask)
{
    return Call(handle, [&](CController& c) { return c.ToggleRelayOpenEx(relayMask); });
}

PELLOGEN_API int QV_CT_CancelToggleRelayEx(CtrlHandle handle, uint32_t relayMask)
{
    return Call(handle, [&](CController& c) { return c.CancelToggleRelayEx(relayMask); });
}

PELLOGEN_API int QV_CT_SetLockRelay(CtrlHandle handle, int32_t door, int32_t relay)
{
    return Call(handle, [&](CController& c) { return c.SetLockRelay(door, relay); });
}

PELLOGEN_API int QV_CT_SetLockDelay(CtrlHandle handle, int32_t door, int32_t delay)
{
    return Call(handle, [&](CController& c) { return c.SetLockDelay(door, delay); });
}

PELLOGEN_API int QV_CT_SetDoorStateInput(CtrlHandle handle, int32_t door, int32_t first, int32_t second)
{
    return Call(handle, [&](CController& c) { return c.SetDoorStateInput(door, first, second); });
}

PELLOGEN_API int QV_CT_SetDoorSwitch(CtrlHandle handle, int32_t door, int32_t first, int32_t second)
{
    return Call(handle, [&](CController& c) { return c.SetDoorSwitch(door, first, second); });
}

PELLOGEN_API int QV_CT_SetSwitchSchedule(CtrlHandle handle, int32_t door, const uint8_t* week)
{
    return Call(handle, [&](CController& c) {
        // The converted words live on this lambda's stack, so the pointer given to the model
        // object is good only during the call. The conversion's own error code is returned without
        // contacting the controller.
        ConvertedWeek w(week);
        return w.result < 0 ? w.result : c.SetSwitchSchedule(door, w.words);
    });
}

PELLOGEN_API int QV_CT_SetDoorOpenMode(CtrlHandle handle, int32_t door, int32_t mode)
{
    return Call(handle, [&](CController& c) { return c.SetDoorOpenMode(door, mode); });
}

PELLOGEN_API int QV_CT_SetOpenSchedule(CtrlHandle handle, int32_t door, const uint8_t* week)
{
    return Call(handle, [&](CController& c) {
        ConvertedWeek w(week);
        return w.result < 0 ? w.result : c.SetOpenSchedule(door, w.words);
    });
}

PELLOGEN_API int QV_CT_OpenDoor(CtrlHandle handle, uint32_t doorMask)
{
    return Call(handle, [&](CController& c) { return c.OpenDoor(doorMask); });
}

PELLOGEN_API int QV_CT_ToggleDoorState(CtrlHandle handle, int32_t keepOpen, uint32_t doorMask)
{
    return Call(handle, [&](CController& c) { return c.ToggleDoorState(keepOpen, doorMask); });
}

PELLOGEN_API int QV_CT_CancelToggleState(CtrlHandle handle, uint32_t doorMask)
{
    return Call(handle, [&](CController& c) { return c.CancelToggleState(doorMask); });
}

// Works on a local copy so that a null UrgencyCode can be replaced by an empty string without
// changing the caller's const record. The copy ends with the call.
PELLOGEN_API int QV_CT_SetReader(CtrlHandle handle, int32_t reader, const ReaderParam* param)
{
    return Call(handle, [&](CController& c) {
        if (!param)
            return kErrInvalidArgument;
        ReaderParam copy = *param;
        copy.UrgencyCode = OrEmpty(copy.UrgencyCode);
        return c.SetReader(reader, &copy);
    });
}

PELLOGEN_API int QV_CT_Clear_Memory(CtrlHandle handle, int32_t kind)
{
    return Call(handle, [&](CController& c) { return c.Clear_Memory(kind); });
}

PELLOGEN_API int QV_CT_SetWeekSchedule(CtrlHandle handle, uint32_t table, const uint8_t* week)
{
    return Call(handle, [&](CController& c) {
        // The limit is inclusive: kMaxWeekTable is itself a valid table number. The holiday tables
        // below use a count instead, so their last valid number is kHolidayTables - 1.
        if (table > kMaxWeekTable)
            return kErrInvalidArgument;
        ConvertedWeek w(week);
        return w.result < 0 ? w.result : c.SetWeekSchedule(table, w.words);
    });
}

PELLOGEN_API int QV_CT_SetHolidaySchedule(CtrlHandle handle, uint32_t table, uint8_t* holidays)
{
    return Call(handle, [&](CController& c) {
        if (table >= kHolidayTables)
            return kErrInvalidArgument;
        const int r = CheckedHolidays(holidays);
        return r < 0 ? r : c.SetHolidaySchedule(table, holidays);
    });
}

PELLOGEN_API int QV_CT_SetGroup(CtrlHandle handle, int32_t group, const GroupParam* param)
{
    return Call(handle, [&](CController& c) {
        if (!param || group >= kGroups)
            return kErrInvalidArgument;
        // The record is taken apart here: the model object receives the three values and never
        // holds a pointer to the caller's GroupParam.
        return c.SetGroup(group, param->ReaderMask, param->WeekTable, param->HolidayTable);
    });
}

// Fills in absent texts, settles the card number and checks the result, all before the model
// object is called, so a refused card causes no write to the controller.
PELLOGEN_API int QV_CT_SetCard(CtrlHandle handle, uint32_t record, int32_t pinOnly, uint32_t cardLow, uint32_t cardHigh,
                               int32_t replace, const CardParam* card)
{
    return Call(handle, [&](CController& c) {
        if (!card)
            return kErrInvalidArgument;
        const CardParam copy = WithTexts(*card);
        // From here on n is the number that counts, both for the check and for the write. Going
        // back to cardLow and cardHigh would bypass what CardOfRecord makes of the record number
        // and pinOnly.
        const CardNumber n = CardOfRecord(record, pinOnly, cardLow, cardHigh);
        if (CheckCardValidity(copy, n.low, n.high) < 0)
            return kErrInvalidArgument;
        return c.SetCard(record, n.low, n.high, pinOnly, replace, &copy);
    });
}

PELLOGEN_API int QV_CT_SetCardM(CtrlHandle handle, uint32_t record, int32_t pinOnly, uint32_t cardLow,
                                uint32_t cardHigh, uint32_t secondCardLow, uint32_t secondCardHigh, int32_t replace,
                                const CardParam* card)
{
    return Call(handle, [&](CController& c) {
        if (!card)
            return kErrInvalidArgument;
        const CardParam copy = WithTexts(*card);
        const CardNumber n = CardOfRecord(record, pinOnly, cardLow, cardHigh);
        if (CheckCardValidity(copy, n.low, n.high) < 0)
            return kErrInvalidArgument;
        // The second card number is passed exactly as given; only the first goes through
        // CardOfRecord and CheckCardValidity. Argument order differs from SetCard: the second
        // number comes before pinOnly.
        return c.SetCardM(record, n.low, n.high, secondCardLow, secondCardHigh, pinOnly, replace, &copy);
    });
}

PELLOGEN_API int QV_CT_GetEventRecord(CtrlHandle handle, MonitorRecord* batch)
{
    return Call(handle, [&](CController& c) { return batch ? c.GetEventRecord(batch) : kErrInvalidArgument; });
}

PELLOGEN_API int QV_CT_ClearAllEventRecord(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.ClearAllEventRecord(); });
}

PELLOGEN_API int QV_CT_GetAlarmRecord(CtrlHandle handle, MonitorRecord* batch)
{
    return Call(handle, [&](CController& c) { return batch ? c.GetAlarmRecord(batch) : kErrInvalidArgument; });
}

PELLOGEN_API int QV_CT_ClearAllAlarmRecord(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.ClearAllAlarmRecord(); });
}

// Starting, reading and stopping are three separate trips through Call. The handle is held for
// each one only, so other calls on the same handle can run in between.
PELLOGEN_API int QV_CT_StartReadCard(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.StartReadCard(); });
}

PELLOGEN_API int QV_CT_ReadCard(CtrlHandle handle, uint64_t* card)
{
    return Call(handle, [&](CController& c) { return card ? c.ReadCard(card) : kErrInvalidArgument; });
}

PELLOGEN_API int QV_CT_StopReadCard(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.StopReadCard(); });
}

PELLOGEN_API int QV_CT_StopMonitorEx(CtrlHandle handle)
{
    // The final true tells HandleTable::Run that this operation stops the monitor. Leaving it out
    // would make the table treat this as an ordinary call.
    return Call(handle, [](CController& c) { return c.StopMonitorEx(); }, true);
}

// The callback is mandatory, but user is handed on without a test and may be null.
PELLOGEN_API int QV_CT_StartMonitorEx(CtrlHandle handle, PellogenMonitorCallback callback, void* user)
{
    return Call(handle, [&](CController& c) { return callback ? c.StartMonitorEx(callback, user) : kErrInvalidArgument; });
}

PELLOGEN_API int QV_CT_SetOpenHSchdulde(CtrlHandle handle, int32_t door, uint8_t* holidays)
{
    return Call(handle, [&](CController& c) {
        const int r = CheckedHolidays(holidays);
        return r < 0 ? r : c.SetOpenHSchdulde(door, holidays);
    });
}

PELLOGEN_API int QV_CT_SetAlarmInputEx(CtrlHandle handle, int32_t input, int32_t flag)
{
    return Call(handle, [&](CController& c) { return c.SetAlarmInputEx(input, flag); });
}

PELLOGEN_API int QV_CT_SetDismissArmSchedule(CtrlHandle handle, const uint8_t* week)
{
    // One schedule serves the whole controller, so no door number is passed, unlike the switch and
    // open schedules; the same holds for the holiday table set below.
    return Call(handle, [&](CController& c) {
        ConvertedWeek w(week);
        return w.result < 0 ? w.result : c.SetDismissArmSchedule(w.words);
    });
}

PELLOGEN_API int QV_CT_SetArmHSchedule(CtrlHandle handle, uint8_t* holidays)
{
    return Call(handle, [&](CController& c) {
        const int r = CheckedHolidays(holidays);
        return r < 0 ? r : c.SetArmHSchedule(holidays);
    });
}

PELLOGEN_API int QV_CT_GetState(CtrlHandle handle, CtrlStateRecord* state)
{
    return Call(handle, [&](CController& c) { return state ? c.GetState(state) : kErrInvalidArgument; });
}

PELLOGEN_API int QV_CT_SetSwitchHSchedule(CtrlHandle handle, int32_t door, uint8_t* holidays)
{
    return Call(handle, [&](CController& c) {
        const int r = CheckedHolidays(holidays);
        return r < 0 ? r : c.SetSwitchHSchedule(door, holidays);
    });
}

PELLOGEN_API int QV_CT_ProduceStateRecord(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.ProduceStateRecord(); });
}

PELLOGEN_API int QV_CT_ClearAllFingerprint(CtrlHandle handle)
{
    return Call(handle, [](CController& c) { return c.ClearAllFingerprint(); });
}

PELLOGEN_API int QV_CT_SetFingerprint(CtrlHandle handle, int32_t modify, uint32_t employee, int32_t finger,
                                      const uint8_t* fingerprint)
{
    return Call(handle, [&](CController& c) {
        // A null template is not refused here, because the decision belongs to CheckFingerprint,
        // which sees it together with modify and finger. Its error code is returned as it is. Mind
        // the order: modify comes first in the check but third in SetFingerprint.
        const int r = CheckFingerprint(modify, finger, fingerprint);
        return r < 0 ? r : c.SetFingerprint(employee, finger, modify, fingerprint);
    });
}

PELLOGEN_API int QV_CT_ReadFingerprint(CtrlHandle handle, uint8_t* fingerprint)
{
    return Call(handle, [&](CController& c) { return fingerprint ? c.ReadFingerprint(fingerprint) : kErrInvalidArgument; });
}

}
