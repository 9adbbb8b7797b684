// The alarm page's rules without a window: the capacity the selected types leave, what each cell
// holds, and the merge of a save into stored Alarm rows of a fresh database.
#include "access/config/alarm/AlarmRules.h"
#include "access/config/alarm/tests/StoredController.h"

#include "access/service/AcServer.h"
#include "communication/tests/CommTestSupport.h"
#include "core/db/DataBase.h"

#include <gtest/gtest.h>

using namespace alarm_grid;

namespace {

std::vector<int> DisabledRows(const AlarmCapacity& capacity)
{
    std::vector<int> rows;
    for (int row = 0; row < kRows; ++row)
        if (capacity.RowDisabled(row))
            rows.push_back(row);
    return rows;
}

std::vector<int> DisabledColumns(const AlarmCapacity& capacity)
{
    std::vector<int> columns;
    for (int column = 0; column < kColumns; ++column)
        if (capacity.ColumnDisabled(column))
            columns.push_back(column);
    return columns;
}

TEST(AlarmCapacity, TheSmallestCountOfTheSelectedTypesDisablesRowsAndColumns)
{
    // The counts stand in this order: inputs, one-reader doors, relays, extended outputs, extended
    // inputs. Four, four, eight, four and four fill the grid, so this type disables nothing.
    const TypeCapacity full{4, 4, 8, 4, 4};
    struct Case {
        const char* what;
        std::vector<TypeCapacity> types;
        // Caps the door rows apart from the type's own counts: a limit of 2 disables the last two
        // rows of the groups starting at 7 and 11, while the type's door count governs the groups
        // from 15 on.
        int doorLimit;
        std::vector<int> rows;
        std::vector<int> columns;
    };
    // Each count is the smallest over the types, taken separately. In the relay case, min(8, 4) =
    // 4 leaves columns 3 to 6 and disables 7 to 10, and min(4, 2) = 2 leaves 11 and 12 and
    // disables 13 and 14.
    const Case cases[] = {
        {"one full type", {full}, 4, {}, {}},
        {"4 and 2 inputs", {full, {2, 4, 8, 4, 4}}, 4, {5, 6}, {}},
        {"DoorNum 2 and 4", {full}, 2, {9, 10, 13, 14}, {}},
        {"a door limit above 4 disables nothing", {full}, 8, {}, {}},
        {"two one-reader doors", {{4, 2, 8, 4, 4}}, 4, {17, 18, 21, 22, 25, 26}, {}},
        {"no extended inputs", {{4, 4, 8, 4, 0}}, 4, {27, 28, 29, 30}, {}},
        {"4 relays and 2 extended outputs", {full, {4, 4, 4, 2, 4}}, 4, {}, {7, 8, 9, 10, 13, 14}},
        {"no relay at all", {{4, 4, 0, 0, 4}}, 4, {}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    for (const Case& c : cases) {
        const AlarmCapacity capacity = AlarmCapacity::Of(c.types, c.doorLimit);
        EXPECT_EQ(DisabledRows(capacity), c.rows) << c.what;
        EXPECT_EQ(DisabledColumns(capacity), c.columns) << c.what;
    }
}

TEST(AlarmCells, EachCellReadsAndWritesItsFieldAndTheHiddenTriggerBitsStay)
{
    CAlarmData a;
    a.NameOut[7] = QStringLiteral("Siren");
    a.NameOutEx[0] = QStringLiteral("Strobe");
    a.NameIn[3] = QStringLiteral("Gate");
    a.NameInEx[1] = QStringLiteral("Smoke");
    // The mode of output n starts at bit 2(n - 1), and the extended outputs start at bit 16.
    // Columns 4 and 11 below therefore read these two values, and the unknown 3 reads as 0.
    a.OutInMode = (3u << 2) | (1u << 16);   // output 2 holds 3, extended output 1 mode 1
    a.OutDelay[0] = 7;
    // Rows 3 to 30 are bits 0 to 27 of a trigger mask. Bits 28 to 31 have no cell; they are set
    // here to show that editing the others keeps them.
    a.OutIn[0] = 0xF0000001;
    a.OutInEx[3] = 1u << 27;
    // Bit 3 is the fourth input, row 6, so column 2 reads 1 there and 0 in row 5.
    a.InType = 0x8;
    a.InTypeEx = 0x1;
    struct Case {
        int row, column;
        QVariant value;
    };
    const Case cases[] = {
        {0, 10, QStringLiteral("Siren")}, {0, 11, QStringLiteral("Strobe")}, {6, 1, QStringLiteral("Gate")},
        {28, 1, QStringLiteral("Smoke")}, {1, 4, 0},                          {1, 11, 1},
        {2, 3, 7},                       {3, 3, 1},                           {4, 3, 0},
        {30, 14, 1},                     {6, 2, 1},                           {27, 2, 1},
        {5, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellValue(a, c.row, c.column), c.value) << c.row << "," << c.column;
    // No cell exists for a name in a door row, for an input type in the delay row, or for anything
    // but the title in column 0.
    EXPECT_EQ(KindOf(7, 1), CellKind::None);
    EXPECT_EQ(KindOf(2, 2), CellKind::None);
    EXPECT_EQ(KindOf(5, 0), CellKind::None);

    // Clearing row 3 takes 0xF0000001 to 0xF0000000, and setting row 30, bit 27, gives 0xF8000000.
    SetCellValue(a, 3, 3, 0);
    SetCellValue(a, 30, 3, 1);
    EXPECT_EQ(a.OutIn[0], 0xF8000000u);
    // Both bits of the field are replaced: 3 << 2 becomes 2 << 2, with nothing left of the old
    // value, and the extended output's mode stays.
    SetCellValue(a, 1, 4, 2);
    EXPECT_EQ(a.OutInMode, (2u << 2) | (1u << 16));
    SetCellValue(a, 6, 2, 0);
    EXPECT_EQ(a.InType, 0);
    // A name of 40 characters is cut to the longest allowed length instead of being refused.
    SetCellValue(a, 0, 3, QString(40, QLatin1Char('x')));
    EXPECT_EQ(a.NameOut[0].size(), kNameMaxLength);

    EXPECT_TRUE(DelayEnabled(1, false));
    EXPECT_TRUE(DelayEnabled(0, true));
    EXPECT_FALSE(DelayEnabled(0, false));
    EXPECT_FALSE(DelayEnabled(2, false));
}

// Stored Alarm rows of a fresh database, merged and written as a save does.
class AlarmMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctrlId = StoreController(QStringLiteral("Hall"), 0x10122).CtrlID;
    }
    // Each record overwrites the one before, so the result is certain only while the table holds
    // the single controller that SetUp stores.
    CAlarmData Stored()
    {
        CAlarmData found;
        RecordCallback<CAlarmData> take = [](void* context, CAlarmData& a) {
            *static_cast<CAlarmData*>(context) = a;
            return 0;
        };
        EXPECT_GE(server.AlarmList(take, &found), 0);
        return found;
    }
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_GE(db.Excute(sql, params), 0) << sql.toStdString();
    }
    int ModifyFlag()
    {
        CDataBase db;
        // A failed read gives -999, which matches no expected flag, so it fails the comparison
        // instead of passing for an unmarked row.
        if (db.Open(QStringLiteral("Property2.mdb"), 1, 0) < 0
            || db.Query(QStringLiteral("SELECT ModifyFlag FROM Alarm WHERE CtrlID = ?"), {ctrlId}) < 0 || !db.HasData())
            return -999;
        return db.GetField(0).toInt();
    }

    // Declared before the server, so it is built first and destroyed last; the server never exists
    // without its environment.
    commtest::ProgramEnvironment environment;
    CAcServer server;
    int ctrlId = 0;
};

TEST_F(AlarmMergeTest, ANameOnlyChangeKeepsTheMarkAndAnyOtherChangeRaisesIt)
{
    struct Edit {
        Cell cell;
        QVariant value;
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        bool changed;
        int mark;
        int modifyFlag;   // of the row after the save
    };
    const Case cases[] = {
        {"an output name only", {{{0, 3}, QStringLiteral("Siren")}}, true, 0, 0},
        {"a name and a mode", {{{0, 3}, QStringLiteral("Siren")}, {{1, 3}, 1}}, true, 1, 1},
        {"Gate to GATE alone", {{{3, 1}, QStringLiteral("GATE")}}, false, 0, 0},
        {"a trigger bit, the hidden bits kept", {{{4, 3}, 1}}, true, 1, 1},
        {"an input type", {{{27, 2}, 1}}, true, 1, 1},
    };
    // Every case starts from the same values in the columns named here. The input type is not
    // among them, so a case that changes it would carry over into the cases after it; the present
    // one is the last.
    for (const Case& c : cases) {
        Exec(QStringLiteral("UPDATE Alarm SET NameIn1 = 'Gate', NameOut1 = 'Out', OutIn1 = ?, OutInMode = 3, "
                            "ModifyFlag = 0 WHERE CtrlID = ?"),
             {qint32(0xF0000001u), ctrlId});
        const CAlarmData stored = Stored();
        ASSERT_EQ(stored.CtrlID, ctrlId);
        EXPECT_EQ(CellValue(stored, 1, 3), 0) << "a stored mode 3 shows as 0";
        CAlarmData edit = stored;
        std::vector<Cell> modified;
        for (const Edit& e : c.edits) {
            SetCellValue(edit, e.cell.row, e.cell.column, e.value);
            modified.push_back(e.cell);
        }
        // The merge gets the stored row, the edited copy and the list of edited cells; changed
        // says whether to write at all, and mark whether the write raises the flag.
        AlarmMerge merge = MergeAlarmCells(stored, edit, modified);
        EXPECT_EQ(merge.changed, c.changed) << c.what;
        EXPECT_EQ(merge.mark, c.mark) << c.what;
        // Without a change nothing is written, so the flag keeps the 0 from the start of the
        // round.
        if (merge.changed) {
            ASSERT_GE(server.AlarmUpdate(merge.record), 0) << c.what;
        }
        EXPECT_EQ(ModifyFlag(), c.modifyFlag) << c.what;
        const CAlarmData after = Stored();
        EXPECT_EQ(after.OutIn[0] & 0xF0000000u, 0xF0000000u) << c.what;
        for (const Edit& e : c.edits) {
            // In the case without a change the edited GATE and the stored Gate differ on purpose,
            // so the values are compared only when something was written.
            if (c.changed) {
                EXPECT_EQ(CellValue(after, e.cell.row, e.cell.column), e.value) << c.what;
            }
        }
        EXPECT_EQ(after.NameIn[0], QStringLiteral("Gate")) << c.what;
    }
}

} // namespace
