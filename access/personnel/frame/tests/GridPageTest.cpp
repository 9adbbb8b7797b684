// The page with a list grid under its property grid: its rules (copy targets, layout, changed
// rows) and a small page over a four-row grid, offscreen.
#include "access/personnel/frame/GridPageBase.h"
#include "access/personnel/frame/PropertyPage.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "ui/UiServices.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace record_frame {
namespace {

TEST(GridPageRules, CopyTargetsAndTheirEnabling)
{
    // The targets are the rows that receive the copy, without the menu row itself. In each case
    // the command is enabled exactly when there is at least one target.
    struct Case {
        unsigned command;
        int menuRow, rows;
        CopyWrap wrap;
        std::vector<int> targets;
        bool enabled;
    };
    // With Stop the first and last rows have no neighbour beyond them. With Around the neighbour
    // is taken modulo the row count: previous of row 0 among 7 is row 6, and next of row 6 is row
    // 0.
    const Case cases[] = {
        {kCmdCopyToPrevious, 0, 4, CopyWrap::Stop, {}, false},
        {kCmdCopyToPrevious, 2, 4, CopyWrap::Stop, {1}, true},
        {kCmdCopyToNext, 3, 4, CopyWrap::Stop, {}, false},
        {kCmdCopyToNext, 2, 4, CopyWrap::Stop, {3}, true},
        {kCmdCopyToAll, 1, 4, CopyWrap::Stop, {0, 2, 3}, true},
        {kCmdCopyToAll, 0, 1, CopyWrap::Stop, {}, false},      // no other row
        {kCmdCopyToAll, 0, 2, CopyWrap::Stop, {1}, true},
        {kCmdCopyToAll, 0, 1, CopyWrap::Around, {}, false},
        {kCmdCopyToPrevious, 0, 7, CopyWrap::Around, {6}, true},
        {kCmdCopyToNext, 6, 7, CopyWrap::Around, {0}, true},
        {kCmdCopyToNext, 0, 1, CopyWrap::Around, {}, false},   // no other row to wrap to
        {kCmdCopyToAll, -1, 4, CopyWrap::Stop, {}, false},     // no menu row
        {kCmdCopyToNext, 4, 4, CopyWrap::Stop, {}, false},
        {32831, 1, 4, CopyWrap::Stop, {}, false},              // not a copy of this rule
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyTargetRows(c.command, c.menuRow, c.rows, c.wrap), c.targets) << c.command << " row " << c.menuRow;
        EXPECT_EQ(CopyCommandEnabled(c.command, c.menuRow, c.rows, c.wrap), c.enabled) << c.command << " row " << c.menuRow;
    }
}

TEST(GridPageRules, LayoutStacksBandsPropertyRowsAndGrid)
{
    struct Case {
        int height, propertyRows, bands;
        std::vector<QRect> bandRects;
        QRect property, list;
    };
    // A null rectangle is expected for the property grid when the page has no property rows.
    const QRect noRect;
    // With a 25 pixel tool bar and 20 pixel rows the first case runs 25 to 45 band, 45 to 65 name,
    // 65 to 85 band, which leaves 300 - 85 = 215 for the grid. In the last case 70 - 85 would be
    // negative, so the height is held at 0 while the top stays at 85.
    const Case cases[] = {
        // Two bands around one property row: band, name, band, grid.
        {300, 1, 2, {QRect(0, 25, 200, 20), QRect(0, 65, 200, 20)}, QRect(0, 45, 200, 20), QRect(0, 85, 200, 215)},
        // One band and no property grid (the lift floors).
        {300, 0, 1, {QRect(0, 25, 200, 20)}, noRect, QRect(0, 45, 200, 255)},
        // Only the grid under the tool bar.
        {300, 0, 0, {}, noRect, QRect(0, 25, 200, 275)},
        // Too low for the grid: it gets no height.
        {70, 1, 2, {QRect(0, 25, 200, 20), QRect(0, 65, 200, 20)}, QRect(0, 45, 200, 20), QRect(0, 85, 200, 0)},
    };
    for (const Case& c : cases) {
        const GridPageGeometry g = LayoutGridPage(QRect(0, 0, 200, c.height), 25, 20, c.propertyRows, c.bands);
        EXPECT_EQ(g.toolBar, QRect(0, 0, 200, 25));
        EXPECT_EQ(g.bands, c.bandRects) << c.height << " " << c.bands;
        EXPECT_EQ(g.propertyGrid, c.property) << c.height << " " << c.bands;
        EXPECT_EQ(g.listGrid, c.list) << c.height << " " << c.bands;
    }
}

TEST(GridPageRules, ChangedRowsKeepRowOrderAndDropUnchangedRows)
{
    // Each call gives a row, its key and whether the row now differs from its original. Rows 5, 1
    // and 3 are noted out of order and read back sorted by row; the second call for row 3 removes
    // it again.
    ChangedRows rows;
    rows.Note(5, 105, true);
    rows.Note(1, 101, true);
    rows.Note(3, 103, true);
    rows.Note(3, 103, false);
    rows.Note(7, 107, false);  // never changed: nothing to drop
    EXPECT_EQ(rows.Rows(), (std::map<int, int>{{1, 101}, {5, 105}}));
    rows.Clear();
    EXPECT_TRUE(rows.Empty());
}

// A page with a name row and a grid of four readers: reader text, a right (No / Yes) and a
// number of its own; each row carries the key 10 + row.
class ReaderPage : public GridPage<CExListCtrlBig> {
public:
    // Static because the constructor passes the result to its base class, before the page's own
    // members exist.
    static GridPageSpec Spec()
    {
        GridPageSpec spec;
        spec.bands = {{1, 0xD000000E, 1}, {1, 0xD000000E, 3}};
        spec.columns = {{{-1, 0, 0}, 80}, {{-1, 0, 0}, 70}, {{-1, 0, 0}, 70}};
        spec.propertyRows = 2;  // the name, and a row a test adds
        spec.menuSection = 0xD0001778;
        spec.menu = {{kCmdCopyToPrevious, "Copy to Previous"}, {kCmdCopyToNext, "Copy to Next"},
                     {kCmdCopyToAll, "Copy to All"}};
        return spec;
    }
    ReaderPage() : GridPage(PropertyPageSpec{}, Spec()) {}

    // Builds the page's content: the base part first, then the name row, the list rows, the column
    // types and last the cell values. Tests rely on the starting values set here.
    int InitPropList() override
    {
        GridPage::InitPropList();
        name = new CProperty(QStringLiteral("Name"), PropVariant::Bstr("Day shift"), QString(), 1);
        PropList().AddProperty(name);
        for (int r = 0; r < kRows; ++r)
            ListView()->InsertItem(r, QStringLiteral("Reader %1").arg(r + 1));
        GridTypeBig grid;
        grid.Init(3);
        grid.m_lines[0].Init(kRows, kGridReadOnly, 0);
        // The right is an option cell: its text is No or Yes, and the matching 0 or 1 is kept as
        // the cell's data. Tests therefore pass both when they change it.
        grid.m_lines[1].Init(kRows, kGridOption, 1);
        grid.m_lines[1].AddOption(QStringLiteral("No"), 0);
        grid.m_lines[1].AddOption(QStringLiteral("Yes"), 1);
        grid.m_lines[2].Init(kRows, kGridNumber, 2);
        grid.m_lines[2].m_maximum = 99;
        Grid().SetGridType(grid);
        for (int r = 0; r < kRows; ++r) {
            SetRowKey(r, 10 + r);
            Set(r, 0, QStringLiteral("Reader %1").arg(r + 1));
            // Only row 1 starts with Yes, and the number in column 2 equals the row. A copied cell
            // can thus be told from the one it replaced.
            Set(r, 1, r == 1 ? QStringLiteral("Yes") : QStringLiteral("No"), r == 1 ? 1 : 0);
            Set(r, 2, QVariant(r));
        }
        return 0;
    }
    // Writes the same value as original and as current, so the cell starts out unmodified.
    void Set(int row, int column, const QVariant& value, uint32_t data = 0)
    {
        Grid().SetItemOrgValue(row, column, value);
        Grid().SetItemValue(row, column, value);
        Grid().SetItemData(row, column, data);
    }
    // What the operator does: a value into a cell, then the end of the edit.
    void Edit(int row, int column, const QVariant& value, uint32_t data = 0)
    {
        // The original value is left alone, so the page can see a difference. OnGridEndEdit then
        // has to run, since the row is noted as changed, or dropped again, at the end of the edit.
        Grid().SetItemValue(row, column, value);
        Grid().SetItemData(row, column, data);
        OnGridEndEdit(row, column);
    }
    void ShowSelection() override { ShowGrids(true); }
    // Replaces the question to the operator with the preset answer and counts it, so a test can
    // tell a veto without a question from a Cancel.
    PageAnswer Ask(unsigned) override
    {
        ++asked;
        return answer;
    }

    PageAnswer answer = PageAnswer::Cancel;
    int asked = 0;

    static constexpr int kRows = 4;
    // Null until InitPropList has run; tests use it to change the property grid without the mouse.
    CProperty* name = nullptr;
};

class GridPageTest : public ::testing::Test {
protected:
    // OnCreate must succeed before anything else touches the page, since the tests need its rows
    // and cells. The page is then shown and exposed, because later tests click into it and compare
    // its picture, and ShowSelection makes both grids visible.
    void SetUp() override
    {
        LoadEnglishTexts();
        page.resize(420, 320);
        ASSERT_EQ(page.OnCreate(), 0);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.ShowSelection();
    }
    // In viewport coordinates, which is what both the mouse clicks on the viewport and
    // CreateGridMenu are given.
    QPoint CellCentre(int row, int column) const
    {
        return page.ListView()->visualRect(page.ListView()->model()->index(row, column)).center();
    }

    ReaderPage page;
};

TEST_F(GridPageTest, EditsOfARowFollowItsCellsAndBackToTheOriginalDropIt)
{
    EXPECT_EQ(page.IsModified(), 0);
    page.Edit(2, 1, QStringLiteral("Yes"), 1);
    page.Edit(0, 2, QVariant(7));
    // Row numbers map to row keys, here 10 + row, and come in row order although row 2 was edited
    // first.
    EXPECT_EQ(page.ChangedRows().Rows(), (std::map<int, int>{{0, 10}, {2, 12}}));
    EXPECT_EQ(page.IsModified(), 1);
    EXPECT_TRUE(page.IsButtonEnabled(CDockPropPane::kCmdSave));

    // Row 2 was loaded with No and row 0 with the number 0, so these edits restore the originals
    // and both rows leave the set.
    page.Edit(2, 1, QStringLiteral("No"), 0);
    page.Edit(0, 2, QVariant(0));
    EXPECT_TRUE(page.ChangedRows().Empty()) << "values back to what was loaded";
    EXPECT_EQ(page.IsModified(), 0);
    EXPECT_EQ(page.RowOfKey(13), 3);
    // Row 9 does not exist, and the answer is -1 rather than a key.
    EXPECT_EQ(page.RowKey(9), -1);
}

TEST_F(GridPageTest, CopyCommandsWriteEditableCellsAndRunTheEndOfEdit)
{
    page.SetMenuRow(0);
    EXPECT_FALSE(page.GridCommandEnabled(kCmdCopyToPrevious));
    page.OnCmdMsg(kCmdCopyToPrevious);  // refused: nothing above the first row
    EXPECT_TRUE(page.ChangedRows().Empty());

    page.SetMenuRow(1);
    ASSERT_TRUE(page.GridCommandEnabled(kCmdCopyToNext));
    // Copies row 1 (Yes, 1) over row 2 (No, 2). The right and the number change; the reader text
    // is read-only and stays.
    page.OnCmdMsg(kCmdCopyToNext);
    EXPECT_EQ(page.Grid().GetItemData(2, 1), 1u);
    EXPECT_EQ(page.Grid().Cells().CellValue(2, 2).toInt(), 1);
    EXPECT_EQ(page.Grid().Cells().CellValue(2, 0).toString(), QStringLiteral("Reader 3")) << "read-only cell kept";
    EXPECT_EQ(page.ChangedRows().Rows(), (std::map<int, int>{{2, 12}}));

    page.SetMenuRow(3);
    EXPECT_FALSE(page.GridCommandEnabled(kCmdCopyToNext));
    // Row 3 holds No and 3. Row 2 gets its original No back but its number becomes 3 instead of 2,
    // so it stays changed; rows 0 and 1 join it, and the source row 3 does not.
    page.OnCmdMsg(kCmdCopyToAll);
    EXPECT_EQ(page.ChangedRows().Rows(), (std::map<int, int>{{0, 10}, {1, 11}, {2, 12}}));
    EXPECT_EQ(page.Grid().GetItemData(1, 1), 0u);
}

TEST_F(GridPageTest, CommitKeepsTheValuesAndDiscardDropsTheMarks)
{
    page.Edit(3, 1, QStringLiteral("Yes"), 1);
    page.name->UpdateValue("Night shift");
    ASSERT_EQ(page.IsModified(), 1);
    // Makes the current values the new originals in both grids and clears the marks, without
    // putting any value back.
    page.OnCommitModified();
    EXPECT_EQ(page.IsModified(), 0);
    EXPECT_TRUE(page.ChangedRows().Empty());
    EXPECT_EQ(page.Grid().Cells().CellValue(3, 1).toString(), QStringLiteral("Yes"));
    // No is what the cell was first loaded with, yet it counts as a change now because Yes was
    // committed.
    page.Edit(3, 1, QStringLiteral("No"), 0);
    EXPECT_TRUE(page.Grid().IsItemModified(3, 1)) << "the committed value is the new original";

    // Leaving the selection with No discards both grids' edits.
    page.name->UpdateValue("Late shift");
    // No lets the selection move (0) and puts both grids back to the last commit: the name returns
    // to Night shift, not to the Day shift it was created with.
    page.answer = PageAnswer::No;
    EXPECT_EQ(page.OnSelChanging(), 0);
    EXPECT_EQ(page.asked, 1);
    EXPECT_EQ(page.IsModified(), 0);
    EXPECT_TRUE(page.ChangedRows().Empty());
    EXPECT_EQ(page.name->GetValue().ToString(), QStringLiteral("Night shift"));

    page.Edit(0, 1, QStringLiteral("Yes"), 1);
    page.answer = PageAnswer::Cancel;
    // A result of 1 means the selection must stay where it is.
    EXPECT_EQ(page.OnSelChanging(), 1) << "Cancel keeps the edits";
    EXPECT_EQ(page.ChangedRows().Size(), 1u);
}

// A value that its row or cell refuses, left in its editor, is never stored. A property row keeps
// its editor open on it and the selection (the -450 answer is a veto) without asking anything. A
// grid cell's edit ends: the cell keeps the value as typed, an unsaved edit the page asks about;
// No discards it. Once mended, the page asks about the value.
TEST_F(GridPageTest, ARefusedValueInAnEditorIsNeverStored)
{
    // The second property row that the page's spec leaves space for, accepting 1 to 10.
    auto* limit = new CProperty(QStringLiteral("Limit"), PropVariant::I4(5), QString(), 2);
    limit->EnableSpinControl(true, 1, 10);
    page.PropList().AddProperty(limit);
    QApplication::setActiveWindow(&page);
    struct Case {
        const char* what;
        // Returns null when no editor opened, which the loop checks before typing.
        std::function<QLineEdit*()> open;  // the line of the editor opened by a click
        bool editEnds;
    };
    const Case cases[] = {
        {"a grid cell",
         [this] {
             QTest::mouseClick(page.ListView()->viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
             QWidget* editor = page.ListView()->OpenEditor();
             return editor != nullptr ? editor->findChild<QLineEdit*>() : nullptr;
         },
         true},
        {"a property row",
         [&] {
             ClickRowName(page.PropList(), limit);
             auto* editor = dynamic_cast<PropEditorWidgets*>(limit->GetEditor());
             return editor != nullptr ? editor->LineEdit() : nullptr;
         },
         false},
    };
    // Paired with the cases by index: -5 goes to the grid cell, 50 to the property row, whose
    // limit is 10. The grid case comes first and has to end with its edit discarded, since the
    // property case expects an unmodified page.
    const char* refused[] = {"-5", "50"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Both cases share one page, so the count and the answer are reset for each.
        page.asked = 0;
        page.answer = PageAnswer::Cancel;
        QLineEdit* editor = c.open();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(refused[i]));
        // Both cases stay on the record, for different reasons: the grid cell's edit ends and the
        // question is answered with Cancel, while the property row vetoes before any question.
        EXPECT_EQ(page.OnSelChanging(), 1);
        if (c.editEnds) {
            EXPECT_EQ(page.asked, 1) << "the refused value is an unsaved edit";
            EXPECT_FALSE(editor->isVisible()) << "the edit ended";
            EXPECT_EQ(page.ListView()->RefusedCells(),
                      (std::map<ExListView::CellKey, QString>{{{1, 2}, QString::fromLatin1(refused[i])}}));
            // The refused text is kept apart from the cell's value, which is still the 1 that row
            // 1 was loaded with.
            EXPECT_EQ(page.Grid().Cells().CellValue(1, 2).toInt(), 1) << "nothing stored";
            EXPECT_EQ(page.IsModified(), 1);
            page.answer = PageAnswer::No;
            EXPECT_EQ(page.OnSelChanging(), 0);
            EXPECT_TRUE(page.ListView()->RefusedCells().empty()) << "discarded";
            EXPECT_EQ(page.IsModified(), 0);
            continue;
        }
        EXPECT_EQ(page.asked, 0) << "nothing to ask about while the value is refused";
        EXPECT_TRUE(editor->isVisible()) << "the editor stays open on the value";
        EXPECT_EQ(page.IsModified(), 0);

        // 7 lies within 1 to 10, so the same call now accepts the value, finds the page modified
        // and asks; Cancel is what holds the selection this time.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("7"));
        EXPECT_EQ(page.OnSelChanging(), 1) << "Cancel";
        EXPECT_EQ(page.asked, 1);
        EXPECT_EQ(page.IsModified(), 1);
        page.answer = PageAnswer::No;
        EXPECT_EQ(page.OnSelChanging(), 0);
    }
}

TEST_F(GridPageTest, MenuOnlyOnARowOfAnEnabledPage)
{
    // The caller owns the returned menu. Creating it also sets the menu row from the point, and
    // the copy commands take that row as their source.
    std::unique_ptr<QMenu> menu(page.CreateGridMenu(CellCentre(2, 1)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(page.MenuRow(), 2);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->data().toUInt(), kCmdCopyToPrevious);

    // Two pixels above the viewport's lower edge, where the four rows no longer reach.
    EXPECT_EQ(page.CreateGridMenu(QPoint(5, page.ListView()->viewport()->height() - 2)), nullptr) << "below the rows";
    page.DisableForOp(1);
    EXPECT_EQ(page.CreateGridMenu(CellCentre(2, 1)), nullptr);
    EXPECT_FALSE(page.ListView()->isEnabled());
    // The page is enabled again first, so that the next null can only come from the cell being in
    // edit.
    page.DisableForOp(0);
    page.Grid().Cells().SetCellInEdit(1, 1, true);
    EXPECT_EQ(page.CreateGridMenu(CellCentre(1, 1)), nullptr) << "the cell is being edited";
}

TEST_F(GridPageTest, BandsAreDrawnInThePaneTitleColourAndHiddenGridsLeaveAPlainPage)
{
    const QImage shown = SaveAndGrabPicture(page, "grid-page.png");
    ASSERT_FALSE(shown.isNull());
    // Taken while the grids are shown, because the picture of the hidden page is checked at the
    // same band position further down.
    const GridPageGeometry g = page.Geometry();
    ASSERT_EQ(g.bands.size(), 2u);
    const QColor title = UiPaneTitleColor(0);
    // More than half of a band's pixels must have the title colour; an exact count would fail on
    // whatever else is drawn in the band, such as its text.
    for (const QRect& band : g.bands)
        EXPECT_GT(CountPixels(shown, band, title), band.width() * band.height() / 2) << band.y();
    EXPECT_EQ(page.ListView()->geometry(), g.listGrid);
    EXPECT_EQ(page.PropList().geometry(), g.propertyGrid);

    page.ShowGrids(false);
    const QImage hidden = page.grab().toImage();
    EXPECT_EQ(CountPixels(hidden, g.bands[0], title), 0);
    EXPECT_FALSE(page.ListView()->isVisible());
    EXPECT_FALSE(page.PropList().isVisible());
}

// A page that saves the pane's selection with the frame's save walk and edits a transposed
// CExListCtrl grid: the form the week and alarm pages take.
struct Week {
    QString name;
};

// Describes the record's single field: its id, how it is compared, how it is read and how it is
// written back. The table is built on the first call and shared by every page after that.
const FieldTable<Week, uint64_t>& WeekFields()
{
    static const FieldTable<Week, uint64_t> fields({{1, FieldCompare::NoCase, [](const Week& w) { return QVariant(w.name); },
                                                     [](Week& w, const QVariant& v) { w.name = v.toString(); }}});
    return fields;
}

class WeekPage : public PropertyPage<Week, uint64_t, GridPage<CExListCtrl>> {
public:
    WeekPage() : PropertyPage(PropertyPageSpec{}, WeekFields(), WeekSpec()) {}
    // Static for the same reason as ReaderPage::Spec: it is an argument to the base constructor.
    static GridPageSpec WeekSpec()
    {
        GridPageSpec spec;
        spec.bands = {{1, 0xD0000006, 1}, {1, 0xD0000006, 3}};
        spec.columns = {{{-1, 0, 0}, 60}, {{-1, 0, 0}, 80}};
        spec.wrap = CopyWrap::Around;
        return spec;
    }
    int InitPropList() override
    {
        PropertyPage::InitPropList();
        // Column 0 holds the day's name, so the one editable time is at row 0, column 1.
        ListView()->InsertItem(0, QStringLiteral("Monday"));
        GridType grid;
        grid.Init(1, 1);
        grid.m_lines[0].Init(2, kGridText, 0, 10);
        Grid().SetGridType(grid);
        // Original and current value are set alike, so the page starts unmodified.
        Grid().SetItemOrgValue(0, 1, QVariant(QStringLiteral("08:00")));
        Grid().SetItemValue(0, 1, QVariant(QStringLiteral("08:00")));
        return 0;
    }
    // The grids appear only for exactly one record; with none or several the page stays plain.
    void ShowRecords(const Week&, uint64_t, int count) override { ShowGrids(count == 1); }
    Week PageValues() const override { return Shown(); }
    // Stores nothing and reports 0. The test below never starts a save but calls the commit step
    // directly.
    int WriteRecord(std::atomic<int>*, Week&, SaveKind, uint32_t&) override { return 0; }
};

TEST(GridPageForms, ARecordPageOverATransposedGridCommitsBothGrids)
{
    LoadEnglishTexts();
    WeekPage page;
    page.resize(300, 200);
    ASSERT_EQ(page.OnCreate(), 0);
    // Shows that the spec passed through PropertyPage reaches the grid page underneath.
    EXPECT_EQ(page.GridSpec().wrap, CopyWrap::Around);
    page.Grid().SetItemValue(0, 1, QVariant(QStringLiteral("09:00")));
    // SetItemValue alone does not note the row; the end of the edit compares 09:00 with the
    // original 08:00 and marks the page as modified.
    page.OnGridEndEdit(0, 1);
    EXPECT_EQ(page.IsModified(), 1);
    EXPECT_EQ(page.ChangedRows().Size(), 1u);
    page.OnCommitModified();   // what the save walk calls once the records are written
    EXPECT_EQ(page.IsModified(), 0);
    EXPECT_TRUE(page.ChangedRows().Empty());
    // The commit clears the marks but keeps the typed 09:00.
    EXPECT_EQ(page.Grid().Cells().CellValue(0, 1).toString(), QStringLiteral("09:00"));
}

} // namespace
} // namespace record_frame
