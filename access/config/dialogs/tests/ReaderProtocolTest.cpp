// The reader format: its value's fields, the rows' reactions, the checks of OK, and the dialog
// with its drawing of the frame (build/test-output/reader-format.png).
#include "access/config/dialogs/DlgReaderProtocol.h"
#include "access/config/dialogs/ReaderProtocol.h"

#include "communication/tests/CommTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/propgrid/PropList.h"

#include <gtest/gtest.h>

namespace {

using namespace reader_protocol;

// Packs and unpacks the 32-bit value both ways. In 0x9A6436C1 bits 31..30 are 2 (custom, counted
// from the last bit), the next six give 26 bits in total, then come 25 data bits, and three marks
// of six bits each from the top down: 3, 27, 1.
TEST(ReaderProtocol, DecodesAndEncodesEveryField)
{
    // Layout lists format, total, data bits, the three marks and fromLast. Formats 0 and 1 decode
    // with fromLast 1; for custom, top bits 2 mean from the last bit and 3 from the first.
    struct Case { uint32_t value; Layout layout; };
    const Case cases[] = {
        {0x1A600681, {0, 26, 24, {1, 26, 0}, 1}},
        {0x62800881, {1, 34, 32, {1, 34, 0}, 1}},
        {0x9A6436C1, {2, 26, 25, {1, 27, 3}, 1}},
        {0xDA6006BF, {2, 26, 24, {63, 26, 0}, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.value), c.layout) << std::hex << c.value;
        EXPECT_EQ(Encode(c.layout), c.value) << std::hex << c.value;
    }
    // The index handed to FixedFormat is also the format number that ends up in the two top bits.
    EXPECT_EQ(Encode(FixedFormat(0)), 0x1A600681u);
    EXPECT_EQ(Encode(FixedFormat(1)), 0x62800881u);
}

// Each step starts from the layout the step before left, so the order of the table matters and a
// wrong step shifts the later ones too.
TEST(ReaderProtocol, RowChangesClampAndKeepTheOrderUntilAnotherFormatIsPicked)
{
    // Replaces only the low six bits, the first mark: 63 becomes 5, so the start value is within
    // its frame of 26.
    const Layout custom = Decode((0xDA6006BF & ~0x3Fu) | 5);   // custom, from the first bit, marks 5, 26
    struct Step { int row; int value; uint32_t expected; };
    const Step steps[] = {
        {kTotalRow, 20, 0xD4500505},        // marks 5 and 26 -> 5 and 20, data 24 -> 20
        {kDataRow, 30, 0xD4500505},         // data bits clamped to the total
        {kThirdMarkRow, 3, 0xD4503505},
        {kFormatRow, 1, 0x62800881},        // the 34-bit format's numbers
        {kFormatRow, 2, 0xA2800881},        // custom again: bits 31..30 = 2
    };
    // RowChanged returns a new layout and is fed its own result, as repeated edits in the dialog
    // would be.
    Layout layout = custom;
    for (const Step& s : steps) {
        layout = RowChanged(layout, s.row, s.value);
        EXPECT_EQ(Encode(layout), s.expected) << "row " << s.row << " = " << s.value;
    }
    // The first mark 63 is stored in a frame of 26 bits; Decode keeps it as it stands and Clamp
    // brings it to 26, so the low byte BF turns into 9A.
    EXPECT_EQ(Encode(Clamp(Decode(0xDA6006BF))), 0xDA60069Au) << "a stored mark past the total is clamped";
}

// Two separate findings: a mark position used twice is a clash, and data bits plus distinct marks
// beyond the total are too long. Both can hold at once.
TEST(ReaderProtocol, OkRefusesClashingMarksAndFramesTooShort)
{
    const auto custom = [](int total, int data, int a, int b, int c) {
        Layout l;
        l.format = kCustom;
        l.total = total;
        l.dataBits = data;
        l.marked[0] = a;
        l.marked[1] = b;
        l.marked[2] = c;
        return Encode(l);
    };
    // The expected flags count a repeated mark once: marks 3, 3, 3 with 25 data bits take 26 of 26
    // bits and fit, while marks 2, 3, 3 take 27 and do not. A mark of 0 is unused, so three zeros
    // do not clash.
    struct Case { const char* name; uint32_t value; bool clash, tooLong; };
    const Case cases[] = {
        {"26-bit format", 0x1A600681, false, false},
        {"34-bit format", 0x62800881, false, false},
        {"marks 1, 1, 0", custom(26, 24, 1, 1, 0), true, false},
        {"25 data bits and marks 1, 26", custom(26, 25, 1, 26, 0), false, true},
        {"marks 3, 3, 3 with one to spare", custom(26, 25, 3, 3, 3), true, false},
        {"marks 2, 3, 3", custom(26, 24, 2, 3, 3), true, false},
        {"marks 2, 3, 3 and too long", custom(26, 25, 2, 3, 3), true, true},
        {"no marks, data fills the frame", custom(26, 26, 0, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        const Check check = CheckValue(c.value);
        EXPECT_EQ(check.clash, c.clash) << c.name;
        EXPECT_EQ(check.tooLong, c.tooLong) << c.name;
    }
}

// Roles are indexed from 0 while marks are positions from 1, so mark 26 is found at index 25.
TEST(ReaderProtocol, DataBitsAreHandedOutFromTheEndTheValueSays)
{
    const std::vector<BitRole> standard = BitRoles(0x1A600681);
    ASSERT_EQ(standard.size(), 26u);
    EXPECT_EQ(standard[0], BitRole::Marked);
    EXPECT_EQ(standard[25], BitRole::Marked);
    EXPECT_EQ(std::count(standard.begin(), standard.end(), BitRole::Data), 24);

    Layout l = Decode(0x9A6436C1);   // custom from the last bit: 26 bits, 25 data, marks 1, 27 (past the end), 3
    // With 20 data bits there is something left over. Counted from the last bit they fill
    // positions 26 down to 7, since the mark at 27 lies outside the frame and takes no place.
    l.dataBits = 20;
    std::vector<BitRole> roles = BitRoles(Encode(l));
    EXPECT_EQ(roles[0], BitRole::Marked);
    EXPECT_EQ(roles[2], BitRole::Marked);
    EXPECT_EQ(roles[25], BitRole::Data);
    EXPECT_EQ(roles[1], BitRole::Spare) << "the data bits end short of the first";
    // Counted from the first bit, the same 20 fill position 2 and positions 4 to 22, so the spare
    // bits move to the end and get their own role.
    l.fromLast = 0;
    roles = BitRoles(Encode(l));
    EXPECT_EQ(roles[1], BitRole::Data);
    EXPECT_EQ(roles[25], BitRole::SpareFromFirst);
}

// Drives the real dialog through its rows; the texts are loaded before each test because labels
// and messages come from them.
class ReaderFormatDialog : public ::testing::Test {
protected:
    void SetUp() override { LoadEnglishTexts(); }
    // Gives a row a value as the grid does.
    static void Change(CAcDlgReaderProtocol& dialog, int id, uint32_t value)
    {
        CProperty* row = dialog.RowOf(id);
        // The format row is a list, so it needs both the option's data and its text; the other
        // rows hold plain numbers. The change is announced only after the value is in the row.
        if (id == kFormatRow) {
            row->SetCurOptionItemData(value);
            row->SetValue(PropVariant::Bstr(row->GetOptionByData(value)));
        } else {
            row->SetValue(PropVariant::UInt(value));
        }
        dialog.PropList().OnPropertyChanged(row);
    }
    static int Number(CAcDlgReaderProtocol& dialog, int id) { return int(dialog.RowOf(id)->GetValue().ToInt64()); }
};

TEST_F(ReaderFormatDialog, ShowsTheStandardFrameAndDrawsItsMarkedBitsRed)
{
    CAcDlgReaderProtocol dialog(0x1A600681);
    dialog.show();
    EXPECT_EQ(dialog.RowOf(kFormatRow)->GetCurOptionItemData(), 0u);
    const std::pair<int, int> numbers[] = {{kTotalRow, 26}, {kDataRow, 24}, {kFirstMarkRow, 1}, {kSecondMarkRow, 26},
                                           {kThirdMarkRow, 0}};
    for (const auto& [id, number] : numbers) {
        EXPECT_EQ(Number(dialog, id), number) << id;
        // A fixed format sets its own numbers, so these rows are shown but cannot be edited.
        EXPECT_FALSE(dialog.RowOf(id)->IsEnabled()) << id;
    }
    EXPECT_FALSE(dialog.RowOf(kOrderRow)->IsVisible());

    const QImage picture = SaveAndGrabPicture(dialog, "reader-format.png");
    ASSERT_FALSE(picture.isNull());
    const CReaderFramePreview& preview = dialog.Preview();
    const auto colourAt = [&](int position) {
        // BoxRect is relative to the preview while the picture covers the dialog, so the box is
        // moved by the preview's position. Positions count from 1.
        const QRect box = preview.BoxRect(position).translated(preview.pos());
        return picture.pixelColor(box.center());
    };
    EXPECT_EQ(colourAt(1), QColor(255, 0, 0));
    EXPECT_EQ(colourAt(26), QColor(255, 0, 0));
    for (int position = 2; position <= 25; ++position)
        EXPECT_EQ(colourAt(position), QColor(0, 255, 0)) << position;
    EXPECT_TRUE(preview.geometry().top() > dialog.PropList().geometry().bottom()) << "under the rows";
}

TEST_F(ReaderFormatDialog, RowsFollowTheFormatAndOkChecksTheFrame)
{
    CAcDlgReaderProtocol dialog(0x1A600681);
    dialog.show();
    Change(dialog, kFormatRow, 1);
    EXPECT_EQ(dialog.Value(), 0x62800881u);
    EXPECT_EQ(Number(dialog, kTotalRow), 34);
    {
        // Counts message boxes for this block only, so it is gone before the second counter below
        // is set up.
        commtest::BoxAnswer none(0);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(none.Seen(), 0);
    }

    // Custom starts from the 34-bit format's numbers, so the second mark is 34 until the total
    // drops to 26.
    Change(dialog, kFormatRow, 2);
    EXPECT_TRUE(dialog.RowOf(kTotalRow)->IsEnabled());
    Change(dialog, kTotalRow, 26);
    EXPECT_EQ(Number(dialog, kSecondMarkRow), 26) << "clamped to the new total";
    Change(dialog, kDataRow, 24);
    // Repeats the first mark. The row accepts it, as only OK checks for clashes.
    Change(dialog, kSecondMarkRow, 1);
    EXPECT_EQ(dialog.RowOf(kSecondMarkRow)->GetValue().ToInt64(), 1);
    commtest::BoxAnswer refused(0);
    // The earlier accept left the result at Accepted, which would make the last check fail even
    // when OK refuses.
    dialog.setResult(0);
    dialog.accept();
    ASSERT_EQ(refused.Seen(), 1);
    // 24 data bits and one distinct mark take 25 of 26 bits, so the clash is the only complaint in
    // the text.
    EXPECT_EQ(refused.Text(), LangText(1, CAcDlgReaderProtocol::kSection, 15) + LangText(1, CAcDlgReaderProtocol::kSection, 16));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

} // namespace
