// The page size read rule, the paging commands' enabling, and the field table of the pages.
#include "access/personnel/frame/FieldTable.h"
#include "access/personnel/frame/PageSizeSetting.h"

#include <gtest/gtest.h>

#include <optional>

namespace record_frame {
namespace {

// The stored text is read as a number and bounded to 0..cap: "-5" gives 0, and "70000" gives 10000
// under one cap and 65535 under the other. Text that is no number, such as "x", gives 0, while a
// value that is absent altogether gives 200, so the two must not be folded into one case.
TEST(PageSizeSetting, StoredTextBoundedByTheCap)
{
    struct Case {
        std::optional<QString> stored;
        int cap;
        int size;
    };
    const Case cases[] = {
        {QStringLiteral("0"), 10000, 0},     {QStringLiteral("-5"), 10000, 0},
        {QStringLiteral("1"), 10000, 1},     {QStringLiteral("9999"), 10000, 9999},
        {QStringLiteral("10000"), 10000, 10000}, {QStringLiteral("70000"), 10000, 10000},
        {std::nullopt, 10000, 200},          {QStringLiteral("x"), 10000, 0},
        {QStringLiteral("0"), 65535, 0},     {QStringLiteral("-5"), 65535, 0},
        {QStringLiteral("1"), 65535, 1},     {QStringLiteral("9999"), 65535, 9999},
        {QStringLiteral("10000"), 65535, 10000}, {QStringLiteral("70000"), 65535, 65535},
        {std::nullopt, 65535, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageSizeSetting::fromStored(c.stored, c.cap), c.size)
            << c.stored.value_or(QStringLiteral("<absent>")).toStdString() << " cap " << c.cap;
}

// The three flags stand for going back, going forward and going to a page. Back needs a page
// before the current one, forward a page after it, and the third needs at least one page, so 0 of
// 0 turns everything off and 1 of 1 leaves just the third.
TEST(PageSizeSetting, PagingCommandsFollowThePageShown)
{
    struct Case {
        int current, total;
        PagingCommands enabled;
    };
    const Case cases[] = {
        {0, 0, {false, false, false}},
        {1, 3, {false, true, true}},
        {2, 3, {true, true, true}},
        {3, 3, {true, false, true}},
        {1, 1, {false, false, true}},   // no paging: one page with all rows
    };
    for (const auto& c : cases)
        EXPECT_EQ(pagingEnabled(c.current, c.total), c.enabled) << c.current << " of " << c.total;
}

struct Door {
    QString name;
    int mode = 0;           // bit 2 a switch, bits 4..7 a reader's setting
};

// Fields 2 and 3 both read and assign the whole of mode; the compare kind and the trailing 2 or 4
// tell the table which bits belong to the field. The ids double as bit numbers in the masks, so
// field 3 is marked by 1u << 3.
FieldTable<Door> DoorFields()
{
    return FieldTable<Door>({
        {1, FieldCompare::NoCase, [](const Door& d) { return QVariant(d.name); },
         [](Door& d, const QVariant& v) { d.name = v.toString(); }},
        {2, FieldCompare::Bit, [](const Door& d) { return QVariant(d.mode); },
         [](Door& d, const QVariant& v) { d.mode = v.toInt(); }, 2},
        {3, FieldCompare::Half4, [](const Door& d) { return QVariant(d.mode); },
         [](Door& d, const QVariant& v) { d.mode = v.toInt(); }, 4},
    });
}

TEST(FieldTable, MixedMarksCompareEachFieldItsOwnWay)
{
    struct Case {
        const char* what;
        Door a, b;
        uint32_t mixed;
    };
    // In the fourth case 0x01 and 0x08 differ in bits 0 and 3, which lie outside bit 2 and bits
    // 4..7, so no field is marked although the two modes are unequal.
    const Case cases[] = {
        {"same", {"Gate", 0x34}, {"Gate", 0x34}, 0},
        {"letter case only", {"Gate", 0}, {"GATE", 0}, 0},
        {"other name", {"Gate", 0}, {"Yard", 0}, 1u << 1},
        {"other bits outside both fields", {"Gate", 0x01}, {"Gate", 0x08}, 0},
        {"the switch bit", {"Gate", 0x04}, {"Gate", 0x00}, 1u << 2},
        {"the high half", {"Gate", 0x10}, {"Gate", 0x20}, 1u << 3},
    };
    const auto fields = DoorFields();
    for (const auto& c : cases)
        EXPECT_EQ(fields.mixedMarks({&c.a, &c.b}), c.mixed) << c.what;
}

TEST(FieldTable, RecordToWriteTakesOnlyModifiedFieldsAndTheirBits)
{
    const auto fields = DoorFields();
    // 0x0B is 0000 1011 and 0x54 is 0101 0100. Taking bit 2 from the page gives 0x0F, taking bits
    // 4..7 gives 0x5B, and both give 0x5F. The low bits 0, 1 and 3 stay as stored in each case.
    const Door stored{"Gate", 0x0B};
    const Door page{"Yard", 0x54};
    struct Case {
        uint32_t modified;
        Door written;
        bool unchanged;
    };
    const Case cases[] = {
        {0, {"Gate", 0x0B}, true},
        {1u << 1, {"Yard", 0x0B}, false},
        {1u << 2, {"Gate", 0x0F}, false},
        {1u << 3, {"Gate", 0x5B}, false},
        {(1u << 1) | (1u << 2) | (1u << 3), {"Yard", 0x5F}, false},
    };
    for (const auto& c : cases) {
        const Door written = fields.recordToWrite(stored, page, c.modified);
        EXPECT_EQ(written.name, c.written.name) << c.modified;
        EXPECT_EQ(written.mode, c.written.mode) << c.modified;
        // With no field modified the result equals the stored record even though the page holds
        // other values, so there is nothing to write.
        EXPECT_EQ(fields.nothingChanged(stored, written), c.unchanged) << c.modified;
    }
    // A rename that differs only in letter case writes nothing.
    EXPECT_TRUE(fields.nothingChanged(stored, fields.recordToWrite(stored, {"GATE", 0x0B}, 1u << 1)));
}

TEST(FieldTable, WideMaskKeepsIdsAboveThirtyOneApart)
{
    struct Wide { int a = 0, b = 0; };
    // Id 33 needs bit 33 of the mask, hence the 64-bit mask type. Shifting a 32-bit value by 33 is
    // undefined in C++ and could land on bit 1, which belongs to the other field.
    FieldTable<Wide, uint64_t> fields({
        {1, FieldCompare::Exact, [](const Wide& w) { return QVariant(w.a); }, [](Wide& w, const QVariant& v) { w.a = v.toInt(); }},
        {33, FieldCompare::Exact, [](const Wide& w) { return QVariant(w.b); }, [](Wide& w, const QVariant& v) { w.b = v.toInt(); }},
    });
    const Wide x{1, 1}, y{1, 2};
    EXPECT_EQ(fields.mixedMarks({&x, &y}), uint64_t(1) << 33);
    EXPECT_EQ(fields.recordToWrite(x, y, uint64_t(1) << 33).b, 2);
    // Marking field 1 must leave b at the stored 1; a result of 2 would mean that ids 1 and 33
    // share a bit.
    EXPECT_EQ(fields.recordToWrite(x, y, uint64_t(1) << 1).b, 1);
}

} // namespace
} // namespace record_frame
