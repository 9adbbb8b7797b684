/*
 * Checks the model registry against a table of expected values: lookup, enumeration, name-only
 * filling, family bits and copying. Records start out filled with a poison byte, so a field that a
 * fill function skips is seen as skipped rather than holding a chance value. The tests only read
 * the factory that GetControllerFactory returns and register new types on a copy, which keeps them
 * independent of each other. The table must stay sorted by type code, because the enumeration is
 * compared with it in order.
 */
#include "controller/ControllerFactory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// No row of the table expects this byte, so an untouched field cannot pass for a written one. Four
// of them make the 0xAAAAAAAA checked for 32-bit fields.
constexpr quint8 kPoison = 0xAA;
// Negative, so it cannot collide with a relay number; this is why lockRelay holds int in the table
// and not quint8.
constexpr int D = -1; // a byte the fill function must leave as it was

_tagCtrlTypeInfo Poisoned()
{
    _tagCtrlTypeInfo info;
    // Works only while the record is plain data: a member such as a QString would have its insides
    // overwritten here.
    std::memset(&info, kPoison, sizeof info);
    return info;
}

// The expected record for one model, plus the family bit that SetDevPresent adds for it. The link
// columns go together: kinds 3 is serial and TCP, with count 2 and highest bus address 127, while
// kinds 2 is TCP only, with count 1 and address 0. A new model needs a row here, at its place in
// type order.
struct TypeRow
{
    quint32 type;
    const char* name;
    quint32 family;
    quint32 linkKinds, linkKindCount, maxBus, doors, twoReaders, oneReaderDoors;
    quint32 alarmInputs, relays, extOutputs, extInputs;
    std::array<int, 4> lockRelay;
    std::array<quint8, 8> outInFull, outInOther;
    quint32 authMode;
};

// The supported models as the product defines them.
const TypeRow kTypeTable[] = {
    {0x10022, "QB-610", 16, 3, 2, 127, 2, 1, 2, 4, 6, 4, 0, {0, 2, 4, 6}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00}, {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, 66},
    {0x10044, "QB-630", 16, 3, 2, 127, 4, 1, 4, 4, 8, 4, 0, {0, 2, 4, 6}, {0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x04, 0x08}, 66},
    {0x10122, "QN-610", 16, 2, 1, 0, 2, 1, 2, 4, 6, 4, 0, {0, 2, 4, 6}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00}, {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, 66},
    {0x10144, "QN-630", 16, 2, 1, 0, 4, 1, 4, 4, 8, 4, 0, {0, 2, 4, 6}, {0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x04, 0x08}, 66},
    {0x10212, "VS-610", 32, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, 2, D, D}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00}, {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, 66},
    {0x10213, "VS-610K", 32, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, 2, D, D}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00}, {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, 66},
    {0x10216, "VX-630", 4, 2, 1, 0, 4, 0, 4, 4, 5, 4, 0, {0, 1, 2, 3}, {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}, 66},
    {0x10220, "VB-610", 8, 3, 2, 127, 2, 1, 2, 2, 3, 4, 4, {0, 1, D, D}, {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}, 66},
    {0x10222, "VN-610", 1, 2, 1, 0, 2, 1, 2, 2, 3, 4, 4, {0, 1, D, D}, {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}, 66},
    {0x10244, "VN-630", 1, 2, 1, 0, 4, 1, 4, 4, 5, 4, 4, {0, 1, 2, 3}, {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}, 66},
    {0x10245, "VN-620", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 66},
    {0x10246, "VN-620K", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 66},
    {0x10247, "VN-620P", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 66},
    {0x10249, "VN-640P", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 66},
    {0x10260, "VR-620", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 70},
    {0x10262, "VR-640", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 70},
    {0x10264, "VR-650", 2, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, D, D, D}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 70},
    {0x10312, "VT-610", 64, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, 2, D, D}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00}, {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, 66},
    {0x10313, "VT-610K", 64, 2, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, 2, D, D}, {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00}, {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}, 66},
};

// Turns a raw array into a vector, so that EXPECT_EQ compares contents instead of pointers and
// prints the bytes when they differ.
std::vector<quint8> Bytes(const quint8* data, size_t size)
{
    return std::vector<quint8>(data, data + size);
}

} // namespace

TEST(CtrlTypeRegistry, FillsEveryTypeAsTabled)
{
    for (const TypeRow& row : kTypeTable) {
        SCOPED_TRACE(row.name);
        _tagCtrlTypeInfo info = Poisoned();
        // The last argument 0 asks for the full record; 1 asks for little more than type and name.
        ASSERT_EQ(GetControllerTypeInfo(row.type, info, 0), 1);
        EXPECT_EQ(info.type, row.type);
        EXPECT_EQ(info.Name(), QString::fromLatin1(row.name));
        EXPECT_EQ(GetCtrlTypeName(row.type), QString::fromLatin1(row.name));
        // The poison must survive here, as the bytes a fill function leaves belong to the caller.
        for (quint32 word : info.reserved)
            EXPECT_EQ(word, 0xAAAAAAAAu);
        EXPECT_EQ(info.linkKinds, row.linkKinds);
        EXPECT_EQ(info.linkKindCount, row.linkKindCount);
        EXPECT_EQ(info.maxBusAddress, row.maxBus);
        EXPECT_EQ(info.doorCount, row.doors);
        EXPECT_EQ(info.twoReadersPerDoor, row.twoReaders);
        EXPECT_EQ(info.oneReaderDoorCount, row.oneReaderDoors);
        EXPECT_EQ(info.alarmInputs, row.alarmInputs);
        EXPECT_EQ(info.relays, row.relays);
        EXPECT_EQ(info.extOutputs, row.extOutputs);
        EXPECT_EQ(info.extInputs, row.extInputs);
        // A D entry is turned into the poison byte: for VS-610, doors 0 and 1 must read 0 and 2,
        // and the other two still 0xAA.
        for (int door = 0; door < 4; ++door)
            EXPECT_EQ(info.lockRelay[door], row.lockRelay[door] == D ? kPoison : row.lockRelay[door]) << "door " << door;
        EXPECT_EQ(Bytes(info.outInFull, 8), Bytes(row.outInFull.data(), 8));
        EXPECT_EQ(Bytes(info.outInOther, 8), Bytes(row.outInOther.data(), 8));
        EXPECT_EQ(info.authMode, row.authMode);

        // A bit outside every family in the table shows that SetDevPresent adds to the mask
        // instead of replacing it: QB-610 turns 0x100 into 0x110.
        quint32 mask = 0x100;
        SetDevPresent(mask, row.type);
        EXPECT_EQ(mask, 0x100 | row.family);
    }
}

TEST(CtrlTypeRegistry, EnumeratesTheTypesInAscendingOrderThenStops)
{
    const CControllerFactory* factory = GetControllerFactory();
    std::vector<quint32> types;
    // Null starts the walk. Each call takes the cursor the previous one returned, and a null
    // result means that no type was delivered.
    void* cursor = nullptr;
    // The size limit stops a walk that would not end: it leaves after one type more than the table
    // holds, and the comparison below then fails.
    do {
        quint32 type = 0;
        cursor = factory->EnumSupportType(type, cursor);
        if (cursor)
            types.push_back(type);
    } while (cursor && types.size() <= std::size(kTypeTable));

    // Compared as a sequence, so a missing, repeated, additional or misplaced type fails the test.
    std::vector<quint32> expected;
    for (const TypeRow& row : kTypeTable)
        expected.push_back(row.type);
    EXPECT_EQ(types, expected);

    // The device walk yields the same types, and past the end leaves the record alone.
    cursor = nullptr;
    for (quint32 type : expected) {
        _tagCtrlTypeInfo info = Poisoned();
        cursor = factory->EnumSupportDevice(&info, cursor, 1);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(info.type, type);
        EXPECT_EQ(info.Name(), GetCtrlTypeName(type));
    }
    // The cursor now stands behind the last type, so the next call must return null and write
    // nothing.
    _tagCtrlTypeInfo info = Poisoned();
    EXPECT_EQ(factory->EnumSupportDevice(&info, cursor, 1), nullptr);
    EXPECT_EQ(info.type, 0xAAAAAAAAu);
}

TEST(CtrlTypeRegistry, NameOnlyWritesTypeAndNameAndTheFingerprintAuthMode)
{
    // Models with authMode 70 write it even when only the name is asked for; for 0x10222 the field
    // must keep the poison.
    const struct {
        quint32 type;
        quint32 authMode;
    } cases[] = {{0x10260, 70}, {0x10264, 70}, {0x10222, 0xAAAAAAAA}};
    for (const auto& c : cases) {
        _tagCtrlTypeInfo info = Poisoned();
        ASSERT_EQ(GetControllerTypeInfo(c.type, info, 1), 1);
        _tagCtrlTypeInfo expected = Poisoned();
        expected.type = c.type;
        // The name is taken from the result because the content behind its terminator is not
        // specified here; the text itself is checked separately below.
        std::memcpy(expected.name, info.name, sizeof info.name);
        expected.authMode = c.authMode;
        // Comparing the whole record catches a write to any other field, including one added
        // later.
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0) << std::hex << c.type;
        EXPECT_EQ(info.Name(), GetCtrlTypeName(c.type));
    }
}

TEST(CtrlTypeRegistry, UnknownTypeIsLeftAlone)
{
    // Besides the two extremes, these are a gap just after the first supported code and the value
    // just past the last one.
    for (quint32 type : {0u, 0x10023u, 0x10314u, 0xFFFFFFFFu}) {
        _tagCtrlTypeInfo info = Poisoned();
        EXPECT_EQ(GetControllerTypeInfo(type, info, 0), 0);
        EXPECT_EQ(info.type, 0xAAAAAAAAu);
        EXPECT_TRUE(GetCtrlTypeName(type).isEmpty());
        // A mask that is not zero shows that an unknown type neither adds bits nor clears them.
        quint32 mask = 5;
        SetDevPresent(mask, type);
        EXPECT_EQ(mask, 5u);
    }
}

TEST(CtrlTypeRegistry, DevicePresenceCollectsFamilies)
{
    quint32 mask = 0;
    // 0x10222 and 0x10244 share family bit 1, 0x10144 brings 16 and 0x99999 is unknown. Combined
    // by OR this gives 17, where adding would give 18.
    for (quint32 type : {0x10222u, 0x10144u, 0x10244u, 0x99999u})
        SetDevPresent(mask, type);
    EXPECT_EQ(mask, 17u);
}

TEST(CtrlTypeRegistry, CopiesAreIndependentAndRegistrationReplaces)
{
    // The registrations below go into this copy, so the factory the other tests read stays as it
    // was.
    CControllerFactory copy(*GetControllerFactory());
    // Registering a known code again replaces its fill function. The odd type values 7 and 8 only
    // show which function ran.
    copy.RegNewType(0x10022, [](_tagCtrlTypeInfo* info, int) { info->type = 7; });
    copy.RegNewType(0x50000, [](_tagCtrlTypeInfo* info, int) { info->type = 8; });

    _tagCtrlTypeInfo info = Poisoned();
    ASSERT_EQ(copy.GetTypeInfo(0x10022, &info, 0), 1);
    EXPECT_EQ(info.type, 7u);
    quint32 last = 0;
    // The cursor is the number of entries already passed, held in a pointer. With 19 built-in
    // types, and 0x10022 replaced rather than added, entry 19 is the new 0x50000. The number must
    // change when a supported model is added or removed.
    EXPECT_NE(copy.EnumSupportType(last, reinterpret_cast<void*>(quintptr(19))), nullptr);
    EXPECT_EQ(last, 0x50000u);

    // The shared factory still runs its own function for 0x10022 and does not know 0x50000.
    EXPECT_EQ(GetControllerTypeInfo(0x10022, info, 0), 1);
    EXPECT_EQ(info.type, 0x10022u);
    EXPECT_EQ(GetControllerTypeInfo(0x50000, info, 0), 0);

    CControllerFactory assigned;
    // Assignment must carry over the added registration as well, not just the built-in ones.
    assigned = copy;
    EXPECT_EQ(assigned.GetTypeInfo(0x50000, &info, 0), 1);
    EXPECT_EQ(info.type, 8u);
}
