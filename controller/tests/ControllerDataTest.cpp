/*
 * Pins the defaults, memory layout and copy behaviour of the controller records, and the way
 * GetControllerDefault fills a record for a given model. Each test builds its own records, so the
 * tests do not depend on their order. The expected door counts and link modes follow from the
 * model registry and must change along with it.
 */
#include "controller/ControllerData.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ControllerData, NewRecordsCarryTheirDefaults)
{
    const CControllerData ctrl;
    EXPECT_EQ(ctrl.CtrlID, -1);
    EXPECT_EQ(ctrl.ReaderProtocol, 0x1A600681u);
    EXPECT_EQ(ctrl.CommData1, 100);
    EXPECT_EQ(ctrl.AtReader, 0x99);
    EXPECT_EQ(ctrl.ArmSchedule, 1);
    EXPECT_EQ(ctrl.ArmHSchedule, 0);
    EXPECT_EQ(ctrl.MonPltIP, 0x7F000001u);
    EXPECT_EQ(ctrl.MonPltPort, 5901);
    EXPECT_EQ(ctrl.MonPltID, QStringLiteral("000000000001"));
    EXPECT_TRUE(ctrl.CtrlName.isEmpty() && ctrl.CommString.isEmpty() && ctrl.LED.isEmpty());

    const CWeekData week;
    EXPECT_EQ(week.WeekID, -1);
    EXPECT_TRUE(std::all_of(std::begin(week.Times), std::end(week.Times), [](quint16 t) { return t == 0; }));
    const CHolidayData holiday;
    EXPECT_EQ(holiday.HolidayID, -1);
    EXPECT_TRUE(std::all_of(std::begin(holiday.Dates), std::end(holiday.Dates), [](quint16 d) { return d == 0; }));
}

TEST(ControllerData, WeekSegmentsLieInMemoryAsHourMinuteBytes)
{
    CWeekData week;
    // A day takes six values, a from and a to for each of three segments, so this is index 10. The
    // value is minute * 256 + hour, here 7688, which a little-endian host stores as the bytes 8
    // and 30.
    week.Times[6 * 1 + 2 * 2] = 30 * 256 + 8;      // Monday, third segment, from 08:30
    week.Times[6 * 1 + 2 * 2 + 1] = 45 * 256 + 17; // to 17:45
    const auto* bytes = reinterpret_cast<const quint8*>(week.Times);
    // Counted across the week, this is segment 5 at four bytes each, so its bytes start at 20, the
    // same place as Times[10].
    const int segment = 1 * 3 + 2;
    EXPECT_EQ(bytes[segment * 4 + 0], 8);
    EXPECT_EQ(bytes[segment * 4 + 1], 30);
    EXPECT_EQ(bytes[segment * 4 + 2], 17);
    EXPECT_EQ(bytes[segment * 4 + 3], 45);
}

TEST(ControllerData, DefaultsOfANewControllerFollowItsType)
{
    // A model with two readers per door starts with half its full door count: 0x10144 has four
    // doors and gets 2, while 0x10216 keeps all 4. commMode is 0 for models with a serial link and
    // 1 for TCP only.
    const struct {
        quint32 type;
        int doors, commMode;
        quint32 readerProtocol;
    } cases[] = {
        {0x10022, 1, 0, 0x1A600681}, // QB-610: serial and TCP, two readers per door
        {0x10144, 2, 1, 0x1A600681}, // QN-630: TCP only
        {0x10216, 4, 1, 0x1A600681}, // VX-630: one reader per door
        {0x10220, 1, 0, 0x1A600681},
        {0x10246, 1, 1, 0},          // VN-620K
        {0x10213, 1, 1, 0},
        {0x10313, 1, 1, 0},
        {0x10260, 1, 1, 0x1A600681},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CControllerData record;
        // The fields get values unlike the defaults beforehand, so the checks can tell a reset
        // field from one left alone. LED and MonPltPort must be left alone.
        record.CtrlID = 12;
        record.CommData1 = 7;
        record.Interlock = 3;
        record.Passback = 4;
        record.AtReader = 0;
        record.LED = QStringLiteral("kept");
        record.MonPltPort = 6000;
        ASSERT_EQ(GetControllerDefault(c.type, &record), 1);
        EXPECT_EQ(record.CtrlID, -1);
        EXPECT_EQ(record.CtrlName, QStringLiteral("New Controller"));
        EXPECT_EQ(record.CtrlType, c.type);
        EXPECT_EQ(record.DoorNum, c.doors);
        EXPECT_EQ(record.CommMode, c.commMode);
        // Differs from a freshly constructed record, where CommData1 is 100.
        EXPECT_EQ(record.CommData1, 0);
        EXPECT_FALSE(record.CommString.isEmpty());
        EXPECT_EQ(record.CommData2, 50000);
        EXPECT_EQ(record.Interlock, 0);
        EXPECT_EQ(record.Passback, 0);
        EXPECT_EQ(record.ReaderProtocol, c.readerProtocol);
        EXPECT_EQ(record.AtReader, 0x99);
        EXPECT_EQ(record.LED, QStringLiteral("kept"));
        EXPECT_EQ(record.MonPltPort, 6000);
    }
}

TEST(ControllerData, UnknownTypeLeavesTheRecordUnchanged)
{
    CControllerData record;
    record.CtrlName = QStringLiteral("Lobby");
    record.DoorNum = 3;
    EXPECT_EQ(GetControllerDefault(0x10023, &record), 0);
    EXPECT_EQ(record.CtrlName, QStringLiteral("Lobby"));
    EXPECT_EQ(record.DoorNum, 3);
    // Still zero, so not even the type code is written before the lookup has succeeded.
    EXPECT_EQ(record.CtrlType, 0u);
    // The type is a supported one, so the 0 comes from the null record alone.
    EXPECT_EQ(GetControllerDefault(0x10022, nullptr), 0);
}

TEST(ControllerData, CopiesOwnTheirStrings)
{
    CGateData door;
    door.DoorName = QStringLiteral("Front");
    door.ReaderName[1] = QStringLiteral("Out");
    door.AuthMode[1] = 0x42;
    CGateData copy(door);
    // Changing the copy and then checking the source shows that no text is shared, array elements
    // included.
    copy.DoorName = QStringLiteral("Back");
    copy.ReaderName[1] = QStringLiteral("In");
    EXPECT_EQ(door.DoorName, QStringLiteral("Front"));
    EXPECT_EQ(door.ReaderName[1], QStringLiteral("Out"));
    EXPECT_EQ(copy.AuthMode[1], 0x42);

    CAlarmData alarm;
    alarm.NameOut[7] = QStringLiteral("Siren");
    alarm.OutIn[7] = 0x80;
    CAlarmData assigned;
    // Assignment to an existing record is a separate path from copy construction; index 7 is the
    // last output.
    assigned = alarm;
    assigned.NameOut[7] = QStringLiteral("Lamp");
    EXPECT_EQ(alarm.NameOut[7], QStringLiteral("Siren"));
    EXPECT_EQ(assigned.OutIn[7], 0x80u);
}
