/*
 * Checks the query result pane from its page arithmetic and column model up to a rendered dock
 * site. A pane command travels to a fake owner, which works out the page with PageOf, fills the
 * list and reports back through ShowPage; the tests then read the list, the page text and the
 * recorded requests. The fixture joins an in-memory profile, that owner, a pane with scripted
 * dialogs and a three-column description which the pane also writes back to. The pane has to be
 * created before it gets its owner and description, and a page count has to be set before paging
 * commands pass their enable check.
 */
#include "tests/support/ModalAnswer.h"
#include "tests/support/MouseSequence.h"
#include "ui/ExMessageBox.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/support/XlsxTestReader.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/bars/ExButton.h"
#include "ui/grid/HeaderColumnsModel.h"
#include "ui/maskedit/MaskEdit.h"
#include "ui/bars/PaneToolBar.h"
#include "ui/skin/Picture.h"
#include "ui/UiServices.h"
#include "ui/dock/DockSiteBase.h"
#include "core/TextFormat.h"
#include "core/Language.h"
#include "core/Paging.h"
#include "core/XlsWriter.h"
#include "ui/FrameworkMessages.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

namespace {

// The asked page is a request, not an index: 0 means the first page, -1 the last, and a number
// past the end is brought back to the last. With 25 rows and a page size of 10, page 9 becomes
// page 3 with the 5 rows left over. A page size of 0 puts everything on one page, and an empty
// result has 0 pages and page 0.
TEST(QueryPaging, PageOf)
{
    struct Case {
        int total, pageSize, asked;
        int pages, page, rows;
    };
    const Case cases[] = {
        {0, 10, 1, 0, 0, 0},   {25, 10, 0, 3, 1, 10}, {25, 10, -1, 3, 3, 5}, {25, 10, 9, 3, 3, 5},
        {25, 0, 2, 1, 1, 25},  {25, 10, 2, 3, 2, 10}, {20, 10, 3, 2, 2, 10}, {1, 500, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const QueryPage p = PageOf(c.total, c.pageSize, c.asked);
        EXPECT_EQ(p.pages, c.pages) << c.total << "/" << c.pageSize << "@" << c.asked;
        EXPECT_EQ(p.page, c.page) << c.total << "/" << c.pageSize << "@" << c.asked;
        EXPECT_EQ(p.rows, c.rows) << c.total << "/" << c.pageSize << "@" << c.asked;
    }
}

// The leading digits count and reading stops at the first other character, so "12a3" gives 12 and
// "x5" gives 0, the same as an empty box. A number too large for an int stays at the largest int
// instead of wrapping, which would turn a huge page into a negative one and so into another
// request.
TEST(QueryPaging, TypedPageNumber)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    const std::pair<const char*, int> cases[] = {
        {"", 0},           {"0", 0},          {"7", 7},         {"12a3", 12},  {"x5", 0},
        {"2147483647", kLargest}, {"2147483648", kLargest}, {"99999999999999999999999", kLargest},
    };
    for (const auto& [typed, page] : cases)
        EXPECT_EQ(TypedPageNumber(QString::fromLatin1(typed)), page) << typed;
}

TEST(HeaderColumns, HideShowAndSizing)
{
    HeaderColumnsModel model;
    // Widths 50 to 53 differ per column, so a later width check also tells which column was
    // changed.
    for (int c = 0; c < 4; ++c)
        model.Insert(c, 50 + c);
    // ShowColumn returns whether anything changed, so hiding the same column a second time gives
    // false. A hidden column reports width 0 and moves behind the visible ones, but its old width
    // is kept for when it is shown again.
    EXPECT_TRUE(model.ShowColumn(1, false));
    EXPECT_FALSE(model.ShowColumn(1, false));
    EXPECT_EQ(model.Width(1), 0);
    EXPECT_EQ(model.Order(), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(model.FindVisibleColumn(1), 3) << "the nearest visible column before it in display order";
    EXPECT_EQ(model.GetVisibleCount(), 3);

    // The divider of the hidden column sizes the last visible one; never below 0.
    EXPECT_EQ(model.BeginSizing(1, true, 200), 3);
    // The width follows the distance from the starting position, not from the last move: 53 + (230
    // - 200) = 83. Moving to -500 would give 53 - 700, which is held at 0.
    model.MoveSizing(230);
    EXPECT_EQ(model.Width(3), 83);
    model.MoveSizing(-500);
    EXPECT_EQ(model.Width(3), 0);
    // Cancelling restores the width noted when the sizing began, here 53, even though the last
    // move had brought it down to 0. The hidden column whose divider was grabbed stays at 0
    // throughout.
    model.CancelSizing();
    EXPECT_EQ(model.Width(3), 53) << "capture lost: back to the start width";
    EXPECT_EQ(model.Width(1), 0);

    // A column dragged to the end goes before the hidden one.
    model.SetOrder({2, 3, 1, 0});
    model.SortHiddenToEnd();
    EXPECT_EQ(model.Order(), (std::vector<int>{2, 3, 0, 1}));
    // Puts back the order that hiding column 1 had produced, so that showing it again starts from
    // a known state and must return it to second place with its width of 51.
    model.SetOrder({0, 2, 3, 1});

    EXPECT_TRUE(model.ShowColumn(1, true));
    EXPECT_EQ(model.Width(1), 51);
    EXPECT_EQ(model.Order(), (std::vector<int>{0, 1, 2, 3}));

    // Hidden columns end in the reverse of the order they were met.
    model.ShowColumn(0, false);
    model.ShowColumn(2, false);
    // Column 0 was already at the end when column 2 was hidden. Going through {1, 2, 3, 0} meets 2
    // and then 0, and the reversal leaves 0 before 2.
    EXPECT_EQ(model.Order(), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(model.FindVisibleColumn(0), 3);
    model.ShowColumn(1, false);
    model.ShowColumn(3, false);
    // With every column hidden there is nothing to size, so both the search and the start of a
    // sizing answer -1 instead of a column.
    EXPECT_EQ(model.FindVisibleColumn(0), -1);
    EXPECT_EQ(model.BeginSizing(0, true, 10), -1);
}

// Plays the part of the query's owner: it notes the page exactly as the pane asked for it, before
// PageOf corrects it, so tests can tell a wrong request from a wrong correction.
class FakeOwner : public CQueryResultOwner {
public:
    int total = 0;
    std::vector<int> requests;
    void OnQueryRefresh(CDockQueryResult* pane, int page) override
    {
        requests.push_back(page);
        const QueryPage p = PageOf(total, pane->m_pageSize, page);
        CQueryResultList* list = pane->GetList();
        // The old rows go first because the new ones are inserted from index 0. Row texts carry on
        // from the page's offset: page 2 with 10 rows a page starts at "11" and "Name 11". Column
        // 2 is left empty, which the export test relies on.
        list->DeleteAllItems();
        for (int r = 0; r < p.rows; ++r) {
            list->InsertItem(r, QString::number(p.offset + r + 1));
            list->SetItemText(r, 1, QStringLiteral("Name %1").arg(p.offset + r + 1));
        }
        // Tells the pane the page that was found, not the one asked for; without this call its
        // current page, page count and page text would not follow the new rows.
        pane->ShowPage(p.page, p.pages);
    }
};

// Replaces the pane's three questions to the operator with values set by the test, so commands run
// without a dialog. The two flags let the base class show its real box again for the tests that
// are about those boxes.
class TestPane : public CDockQueryResult {
public:
    QString exportPath;
    std::vector<bool> results;
    QStringList writtenPaths;
    // A negative value stands for a cancelled question, so 0 remains usable as an answer.
    int askedSize = -1;
    bool resultBox = false;  // the outcome as the operator sees it, in the message box
    bool fileBox = false;    // the file box itself, answered by the test

protected:
    bool AskExportPath(QString& path) override
    {
        if (fileBox)
            return CDockQueryResult::AskExportPath(path);
        // An empty path counts as cancelling the file box; the export then stops without reporting
        // a result.
        path = exportPath;
        return !path.isEmpty();
    }
    void ShowExportResult(bool ok, const QString& typedPath, const QString& writtenPath) override
    {
        // The outcome is recorded before the real box may open, so it is noted whether or not the
        // box is shown.
        results.push_back(ok);
        writtenPaths.push_back(writtenPath);
        if (resultBox)
            CDockQueryResult::ShowExportResult(ok, typedPath, writtenPath);
    }
    bool AskPageSize(int, int& value) override
    {
        value = askedSize;
        return askedSize >= 0;
    }
};

class QueryResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadEnglishTexts();
        SetUiProfile(&profile);
    }
    // The profile is a member of the fixture and is destroyed after this runs, so the global
    // pointer to it is cleared while it is still valid.
    void TearDown() override { SetUiProfile(nullptr); }
    void Create()
    {
        ASSERT_EQ(pane.OnCreate(), 1);
        pane.SetOwner(&owner);
        pane.resize(600, 300);
        pane.show();
    }
    // The pane made, and one page of the owner's three rows read.
    void ShowThreeRows()
    {
        Create();
        pane.SetQueryInfo(&info);
        owner.total = 3;
        // Refresh is disabled until a page count is known, so a count of 1 stands in for an
        // earlier query. The profile holds no page size here, so the default of 500 applies and
        // the three rows fit on one page.
        pane.m_pageCount = 1;
        pane.OnCommand(CDockQueryResult::kCmdRefresh);
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int r = 0; r < pane.GetList()->GetItemCount(); ++r)
            texts.append(pane.GetList()->GetItemText(r, column));
        return texts;
    }

    CMemoryProfile profile;
    FakeOwner owner;
    TestPane pane;
    // The description is shared, not just input: the pane writes widths, order and hidden flags
    // back into this array when another description is set. "Card" starts hidden. Tests change the
    // array and then call SetQueryInfo to make the change count.
    tagInfoQueryColumn columns[3] = {{-1, 0, 60, QStringLiteral("No."), 4, 1},
                                     {-1, 0, 120, QStringLiteral("Name"), 10, 0},
                                     {-1, 1, 80, QStringLiteral("Card"), 8, 0}};
    tagInfoQuery info{0, QStringLiteral("Cards"), 3, columns};
};

TEST_F(QueryResultTest, PageSizeComesFromTheProfile)
{
    struct Case {
        const char* stored;
        int pageSize;
    };
    // No stored value gives the default of 500, and stored values are held between 0 and 65535:
    // "-5" becomes 0 and "70000" becomes 65535.
    for (const Case& c : {Case{nullptr, 500}, Case{"-5", 0}, Case{"70000", 65535}, Case{"20", 20}}) {
        CMemoryProfile local;
        SetUiProfile(&local);
        if (c.stored != nullptr) {
            // The container is opened before the property is set, so that the value lands in
            // "QueryResult", where the pane looks for it.
            local.FindContainer(QStringLiteral("QueryResult"), 1);
            local.SetProperty(QStringLiteral("PageNum"), QString::fromUtf8(c.stored));
        }
        CDockQueryResult fresh;
        ASSERT_EQ(fresh.OnCreate(), 1);
        EXPECT_EQ(fresh.m_pageSize, c.pageSize) << (c.stored ? c.stored : "none");
        // Holds for the case without a stored value too, where the test made no container:
        // creating the pane makes it.
        EXPECT_TRUE(local.HasContainer(QStringLiteral("QueryResult")));
    }
    // The profiles used in the loop are gone by now, so the fixture's own is installed again
    // before its pane reads and writes settings.
    SetUiProfile(&profile);
    Create();
    pane.askedSize = 25;
    pane.OnCommand(CDockQueryResult::kCmdPageSize);
    EXPECT_EQ(pane.m_pageSize, 25);
    EXPECT_EQ(profile.Container(QStringLiteral("QueryResult")).value(QStringLiteral("PageNum")), QStringLiteral("25"));
    EXPECT_TRUE(owner.requests.empty()) << "the list is not queried again";
}

TEST_F(QueryResultTest, PagingCommandsAskTheOwner)
{
    Create();
    pane.SetQueryInfo(&info);
    owner.total = 25;
    // Set after Create, because creating the pane reads the page size from the profile and would
    // replace a value set earlier.
    pane.m_pageSize = 10;
    auto enabled = [&](int command) { return pane.IsCommandEnabled(command); };
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdRefresh));
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdExport)) << "nothing to export";
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdFirstPage));

    // The typed page alone does nothing until Go is sent, and Go is itself held back until a page
    // count is known, hence the count of 1 on the next line.
    pane.SetPageBoxText(QStringLiteral("2"));
    pane.m_pageCount = 1;  // as after a first query
    pane.OnCommand(CDockQueryResult::kCmdGoPage);
    EXPECT_EQ(pane.m_curPage, 2);
    EXPECT_EQ(pane.GetInfo(), QStringLiteral("Page 2 of 3"));
    pane.OnCommand(CDockQueryResult::kCmdNextPage);
    EXPECT_EQ(pane.m_curPage, 3);
    EXPECT_EQ(pane.ItemCount(), 5);
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdNextPage));
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdLastPage));
    pane.OnCommand(CDockQueryResult::kCmdNextPage);  // disabled: nothing sent
    pane.OnCommand(CDockQueryResult::kCmdFirstPage);
    EXPECT_EQ(pane.m_curPage, 1);
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdPrevPage));
    pane.OnCommand(CDockQueryResult::kCmdLastPage);
    pane.OnCommand(CDockQueryResult::kCmdPrevPage);
    pane.OnCommand(CDockQueryResult::kCmdRefresh);
    // In order: Go to 2, Next to 3, First as 0, Last as -1, Previous from 3 to 2, and Refresh of
    // the current page 2. The second Next left no entry, because the pane was already on the last
    // page. First and Last are sent as 0 and -1 and resolved by the owner.
    EXPECT_EQ(owner.requests, (std::vector<int>{2, 3, 0, -1, 2, 2}));
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdExport));
    // A running operation overrides the paging rules and also disables the list; ending it gives
    // the commands back to their normal rules.
    pane.DisableForOp(1);
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdPageSize));
    EXPECT_FALSE(pane.GetList()->isEnabled());
    pane.DisableForOp(0);
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdPageSize));

    pane.SetOwner(nullptr);
    pane.OnCommand(CDockQueryResult::kCmdRefresh);  // dropped
    EXPECT_EQ(owner.requests.size(), 6u);
}

// The page box typed into, then Enter: the owner is asked for the typed page, and the box and the
// page text show the page it found (a typed 0 the first, a page past the last the last, also one
// past the largest page number).
TEST_F(QueryResultTest, EnterInThePageBoxGoesAndTheBoxShowsThePageFound)
{
    Create();
    pane.SetQueryInfo(&info);
    owner.total = 25;
    pane.m_pageSize = 10;
    pane.OnCommand(CDockQueryResult::kCmdRefresh);  // disabled before a first query
    // The owner is called directly because the Refresh above sends nothing. This gives the pane 3
    // pages, without which Enter would ask for nothing, and adds one request to the record.
    owner.OnQueryRefresh(&pane, 1);
    auto* box = qobject_cast<QLineEdit*>(pane.ToolBar()->GetCtrlByID(CDockQueryResult::kCmdPageBox));
    ASSERT_NE(box, nullptr);
    // Keys are sent straight to the box, so the test doesn't depend on keyboard focus or on an
    // active window.
    const auto type = [box](int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &press);
    };
    struct Case {
        const char* typed;
        int asked;
        int shown;
    };
    for (const Case& c : {Case{"0", 0, 1}, Case{"7", 7, 3}, Case{"2", 2, 2}, Case{"", 0, 1},
                          Case{"99999999999", std::numeric_limits<int>::max(), 3}}) {
        // The box still shows the page found in the previous round. The cursor goes to the end and
        // 12 backspaces clear it, more than the longest text typed here.
        type(Qt::Key_End);
        for (int i = 0; i < 12; ++i)
            type(Qt::Key_Backspace);
        for (const char* d = c.typed; *d; ++d)
            type(Qt::Key_0 + (*d - '0'), QString(QLatin1Char(*d)));
        type(Qt::Key_Return);
        ASSERT_FALSE(owner.requests.empty()) << c.typed;
        EXPECT_EQ(owner.requests.back(), c.asked) << c.typed;
        EXPECT_EQ(box->text().toStdString(), std::to_string(c.shown)) << c.typed;
        EXPECT_EQ(pane.GetInfo().toStdString(), Fmt(LangText(1, 10, 10), c.shown, 3).toStdString()) << c.typed;
    }
    // One direct request from the setup plus one for each of the five typed texts; more would mean
    // that a single Enter asked twice.
    EXPECT_EQ(owner.requests.size(), 6u);
}

// A first click on a column sorts descending and the next one ascending. SortDirections keeps one
// bit per column, set while its last sort was descending: column 1 descending gives 2, and a
// second click on column 0 clears bit 0 again.
TEST_F(QueryResultTest, HeaderClicksSortWithStrictOrdering)
{
    Create();
    pane.OnColumnClick(0);  // no description: nothing happens
    EXPECT_EQ(pane.SortDirections(), 0u);
    pane.SetQueryInfo(&info);
    CQueryResultList* list = pane.GetList();
    // Column 0 is compared by number: "x" counts as 0, so it lies between 9 and the negative
    // value, whereas as text "9" would come above "10". The two rows of 10 show that ties stay put
    // in both directions. The smallest 64-bit number is there because comparing by subtraction
    // would overflow with it.
    const char* rows[][2] = {{"9", "b"}, {"x", "a"}, {"10", "c"}, {"10", "d"}, {"-9223372036854775808", "e"}};
    for (int r = 0; r < 5; ++r) {
        list->InsertItem(r, QString::fromUtf8(rows[r][0]));
        list->SetItemText(r, 1, QString::fromUtf8(rows[r][1]));
    }
    pane.OnColumnClick(0);
    EXPECT_EQ(Column(1), (QStringList{"c", "d", "b", "a", "e"})) << "descending, equal rows keep their order";
    pane.OnColumnClick(0);
    EXPECT_EQ(Column(1), (QStringList{"e", "a", "b", "c", "d"}));
    EXPECT_EQ(pane.SortDirections(), 0u);
    pane.OnColumnClick(1);
    EXPECT_EQ(Column(1), (QStringList{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(pane.SortDirections(), 2u);
    pane.OnColumnClick(7);  // beyond the description
    EXPECT_EQ(pane.SortDirections(), 2u);
}

// The header takes no double click: two quick clicks on a column title sort twice, as two
// slow ones do; a double click on a divider fits the width and sorts nothing.
TEST_F(QueryResultTest, AQuickSecondClickOnATitleSortsAgain)
{
    Create();
    pane.SetQueryInfo(&info);
    CQueryResultList* list = pane.GetList();
    const char* names[] = {"b", "c", "a"};
    for (int r = 0; r < 3; ++r) {
        list->InsertItem(r, QString::number(r + 1));
        list->SetItemText(r, 1, QString::fromUtf8(names[r]));
    }
    QHeaderView* header = list->horizontalHeader();
    // The middle of the title, well away from both dividers, where a press would start a sizing
    // instead of a sort.
    const QPoint nameTitle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    SendMouseSteps(header->viewport(), MouseDoubleClick(Qt::LeftButton, nameTitle));
    EXPECT_EQ(Column(1), (QStringList{"a", "b", "c"})) << "descending, then ascending";
    // Both clicks have to count: the first sets bit 1 for descending, the second clears it. If the
    // second were swallowed, the names would stay at c, b, a.
    EXPECT_EQ(pane.SortDirections(), 0u);
    SendMouseSteps(header->viewport(), MouseClick(Qt::LeftButton, nameTitle));
    EXPECT_EQ(Column(1), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(pane.SortDirections(), 2u);

    // The right edge of the section is its divider. The sort from the click before has to survive
    // the double click, with both row order and direction bits unchanged.
    const QPoint divider(header->sectionViewportPosition(1) + header->sectionSize(1), header->height() / 2);
    SendMouseSteps(header->viewport(), MouseDoubleClick(Qt::LeftButton, divider));
    EXPECT_EQ(Column(1), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(pane.SortDirections(), 2u);
    EXPECT_EQ(header->sectionSize(1), list->FitWidth(1));
}

TEST_F(QueryResultTest, ColumnStateGoesBackIntoTheDescription)
{
    Create();
    // The stored order swaps the first two columns, so "Name" has to be shown first although it is
    // column 1 of the description.
    columns[0].order = 1;
    columns[1].order = 0;
    columns[2].order = 2;
    pane.SetQueryInfo(&info);
    CQueryResultList* list = pane.GetList();
    CExHeaderCtrl* header = list->Header();
    EXPECT_EQ(header->sectionSize(2), 0) << "hidden";
    EXPECT_EQ(header->visualIndex(1), 0);
    const QList<CQueryResultList::MenuEntry> entries = list->ColumnMenuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].checked);
    EXPECT_FALSE(entries[2].checked);
    EXPECT_EQ(entries[0].title, QStringLiteral("No."));

    // Menu commands are the column index plus one, so 3 is "Card" and 1 is "No.". The display
    // order becomes Name, Card, No., and "Card" comes back with the width of 80 from its
    // description.
    list->OnColumnMenu(3);  // show "Card"
    list->OnColumnMenu(1);  // hide "No."
    EXPECT_EQ(header->sectionSize(2), 80);
    EXPECT_EQ(header->visualIndex(0), 2) << "hidden columns go to the end";
    header->resizeSection(1, 150);

    // A drag on the divider of the hidden column resizes the last visible column instead.
    QWidget* strip = header->viewport();
    // "No." is hidden with width 0 behind "Card", so its divider lies on the right edge of "Card".
    // Dragging there by 30 takes "Card" from 80 to 110 and leaves the hidden column at 0.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(edge, 5));
    // The move is built by hand to carry the left button as held down, which is what makes it a
    // drag and not plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 30, 5), strip->mapToGlobal(QPointF(edge + 30, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(edge + 30, 5));
    EXPECT_EQ(header->sectionSize(2), 110);
    EXPECT_EQ(header->sectionSize(0), 0);
    header->resizeSection(2, 80);

    tagInfoQueryColumn other[1] = {{-1, 0, 40, QStringLiteral("Door"), 4, 0}};
    tagInfoQuery otherInfo{0, QStringLiteral("Doors"), 1, other};
    // Changing the description is the moment when the column state is saved: the old array
    // receives the hidden flags, the width of 150 and the new order. The old description therefore
    // has to be still alive at this call.
    pane.SetQueryInfo(&otherInfo);  // saves the first description
    EXPECT_EQ(columns[0].hidden, 1);
    EXPECT_EQ(columns[2].hidden, 0);
    EXPECT_EQ(columns[1].width, 150);
    EXPECT_EQ(columns[0].order, 2);
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_EQ(list->FitWidth(0), -1) << "an empty list changes no width";
    // Takes the pane off the local description before that goes out of scope, and shows that no
    // description means no columns.
    pane.SetQueryInfo(nullptr);
    EXPECT_EQ(list->GetColumnCount(), 0);
}

// Each case starts a drag, takes the mouse away in a different manner and expects the width from
// before the press. Later moves and the release must then do nothing, or a sizing that was given
// up would go on.
TEST_F(QueryResultTest, SizingThatLosesTheMouseGoesBackToTheStartWidth)
{
    Create();
    pane.activateWindow();
    // The drag and the loss of activation only mean something in an active window, so the test
    // waits for the activation instead of assuming it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane, korvtest::kHangMs));
    pane.SetQueryInfo(&info);
    CExHeaderCtrl* header = pane.GetList()->Header();
    QWidget* strip = header->viewport();
    auto dragTo = [strip](int x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), strip->mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
    };
    QWidget other;
    struct Case {
        const char* what;
        std::function<void()> takeTheMouse;
    };
    const Case cases[] = {
        {"a modal box",
         [&] {
             // The answer is set up before exec, which blocks until the box is closed; the box has
             // to be rejected from inside its own event loop.
             testsupport::ModalAnswer close("the box", testsupport::IsWindowOf<QMessageBox>, [](QWidget* box) {
                 static_cast<QDialog*>(box)->reject();
                 return true;
             });
             QMessageBox(QMessageBox::Warning, QStringLiteral("Alarm"), QStringLiteral("Door forced"),
                         QMessageBox::Ok, &pane)
                 .exec();
         }},
        {"a pop-up menu",
         [&] {
             QMenu menu(&pane);
             menu.addAction(QStringLiteral("Copy"));
             // popup returns at once, unlike exec, so the menu can be closed on the next line
             // without a prepared answer.
             menu.popup(pane.mapToGlobal(QPoint(20, 20)));
             menu.close();
         }},
        {"a widget that grabs the mouse",
         [&] {
             QWidget* grabber = pane.GetList()->viewport();
             grabber->grabMouse();
             const QPoint at = strip->mapTo(&pane, QPoint(header->sectionViewportPosition(1) + 170, 5));
             // Sent to the window rather than to the header, so that the move is delivered to the
             // widget holding the grab. The point is given in the pane's coordinates for that
             // reason.
             QTest::mouseMove(pane.windowHandle(), at);
             grabber->releaseMouse();
         }},
        {"another window taking the activation",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other, korvtest::kHangMs));
         }},
    };
    for (const Case& c : cases) {
        // An earlier case may have left another window active, so every round brings the pane back
        // to the front and the column back to 120.
        pane.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pane, korvtest::kHangMs)) << c.what;
        header->resizeSection(1, 120);
        const int edge = header->sectionViewportPosition(1) + 120;
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(edge, 5));
        dragTo(edge + 40);
        ASSERT_EQ(header->sectionSize(1), 160) << c.what;
        c.takeTheMouse();
        EXPECT_EQ(header->sectionSize(1), 120) << c.what;
        dragTo(edge + 60);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(edge + 60, 5));
        // The move by 60 would have made 180 if the sizing were still running.
        EXPECT_EQ(header->sectionSize(1), 120) << c.what << ": the sizing has ended";
    }
}

// Goes through the real message box, since the recorded result alone can't show which text and
// icon the operator gets.
TEST_F(QueryResultTest, ExportTellsItsOutcomeWithTheIconThatFitsIt)
{
    QTemporaryDir dir;
    ShowThreeRows();
    pane.resultBox = true;
    struct Case {
        const char* what;
        QString path;
        QString text;
        ExMessageBoxIcon icon;
    };
    // The box says what its text says; the file's path only where the workbook was written under
    // another name than the one typed.
    const Case cases[] = {
        {"written", dir.filePath(QStringLiteral("cards.xlsx")), QStringLiteral("The list was exported."),
         ExMessageBoxIcon::Information},
        {"written under another name", dir.filePath(QStringLiteral("old.xls")),
         QStringLiteral("The list was exported.\n") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("old.xlsx"))),
         ExMessageBoxIcon::Information},
        {"not written", dir.filePath(QStringLiteral("no/such/folder/cards.xlsx")),
         QStringLiteral("The list could not be exported."), ExMessageBoxIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString shownText, shownIcon;
        // Set up before the command, because the box is modal and the command returns only once it
        // is closed. Text and icon are copied while the box exists; both stay empty if no box
        // appears, which fails the checks below.
        testsupport::ModalAnswer answer("the export's box", testsupport::IsWindowOf<CExMessageBox>, [&](QWidget* w) {
            auto* box = static_cast<CExMessageBox*>(w);
            shownText = box->findChild<QLabel*>(QStringLiteral("text"))->text();
            // The icon is told by the name of its label, which ends in the number of the icon
            // kind, so no pixels have to be compared.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->objectName().startsWith(QStringLiteral("icon")))
                    shownIcon = label->objectName();
            box->Button(0)->click();
            return true;
        });
        pane.exportPath = c.path;
        pane.OnCommand(CDockQueryResult::kCmdExport);
        EXPECT_EQ(shownText, c.text);
        EXPECT_EQ(shownIcon, QStringLiteral("icon%1").arg(int(c.icon)));
    }
}

TEST_F(QueryResultTest, ExportWritesTheShownRowsAndReadsBack)
{
    QTemporaryDir dir;
    ShowThreeRows();
    // Only this row gets a card text, so it is the only data row read back with three cells; the
    // others end after the name. The apostrophe checks that quoting doesn't change the text.
    pane.GetList()->SetItemText(1, 2, QStringLiteral("O'Hara's card"));

    pane.exportPath = dir.filePath(QStringLiteral("cards.xlsx"));
    pane.OnCommand(CDockQueryResult::kCmdExport);
    ASSERT_EQ(pane.results, (std::vector<bool>{true}));
    const XlsxTest::Workbook book = XlsxTest::Read(pane.exportPath);
    ASSERT_TRUE(book.ok);
    const std::vector<std::vector<QString>> expected = {
        {"No", "Name", "Card"},  // dots removed; the hidden column is exported too
        {"1", "Name 1"},
        {"2", "Name 2", "O'Hara's card"},
        {"3", "Name 3"},
    };
    EXPECT_EQ(book.cells, expected);

    // Titles that differ only by dots clash in the header row: the export fails, the file stays.
    columns[1].title = QStringLiteral("N.o");
    pane.SetQueryInfo(&info);
    pane.OnCommand(CDockQueryResult::kCmdRefresh);
    pane.OnCommand(CDockQueryResult::kCmdExport);
    EXPECT_EQ(pane.results, (std::vector<bool>{true, false}));
    // The failed export used the same path as the good one, so reading back the first contents
    // shows that nothing was overwritten.
    EXPECT_EQ(XlsxTest::Read(pane.exportPath).cells, expected);

    pane.exportPath.clear();  // cancelled: nothing shown
    pane.OnCommand(CDockQueryResult::kCmdExport);
    EXPECT_EQ(pane.results.size(), 2u);

    // A name typed with the old workbook extension: the workbook is written under the new one
    // and the result names it.
    columns[1].title = QStringLiteral("Name");
    pane.SetQueryInfo(&info);
    pane.OnCommand(CDockQueryResult::kCmdRefresh);
    pane.exportPath = dir.filePath(QStringLiteral("typed.xls"));
    pane.OnCommand(CDockQueryResult::kCmdExport);
    ASSERT_EQ(pane.results.size(), 3u);
    EXPECT_TRUE(pane.results.back());
    EXPECT_EQ(pane.writtenPaths.back(), dir.filePath(QStringLiteral("typed.xlsx")));
    EXPECT_TRUE(XlsxTest::Read(pane.writtenPaths.back()).ok);
    // The typed path itself must not exist: the workbook is written under the new extension only,
    // not under both.
    EXPECT_FALSE(QFile::exists(pane.exportPath));
}

// The replace question is asked about the file the export writes: a name typed with the old
// workbook extension is written under the new one, so that is the file asked about; No goes back
// to the file box and leaves the file as it was.
TEST_F(QueryResultTest, TheReplaceQuestionNamesTheFileTheExportWrites)
{
    QTemporaryDir dir;
    ShowThreeRows();
    pane.fileBox = true;
    struct Case {
        const char* typed;
        const char* before;  // the file written, there before with this text, or null
        int answer;          // the question's answer; 0: no question
        bool written;
    };
    // A case that isn't written needs a text in "before", because the end of the loop opens that
    // file and compares it.
    const Case cases[] = {
        {"ev.xls", "older export", IDNO, false},
        {"ev.xls", "older export", IDYES, true},
        {"new.xls", nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " answered " + std::to_string(c.answer));
        const QString written = CXlsWriter::WrittenPath(dir.filePath(QLatin1String(c.typed)));
        // Removes what the previous round left behind, so whether the file exists depends on this
        // case alone.
        QFile::remove(written);
        if (c.before) {
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        int fileBoxes = 0;
        testsupport::ModalAnswer files(
            "the export's file box", testsupport::IsWindowOf<QFileDialog>,
            [&](QWidget* w) {
                auto* box = static_cast<QFileDialog*>(w);
                // The first file box gets the typed name. A second one appears only after No, and
                // cancelling it ends the export; typing the name again would bring the question
                // back without end.
                if (fileBoxes++ > 0) {  // back after No: cancelled
                    box->reject();
                    return true;
                }
                box->setDirectory(dir.path());
                // These are the object names inside Qt's own file dialog; a native dialog of the
                // platform has no such child widgets.
                auto* name = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = box->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                if (!name || !buttons)
                    return false;
                // The name box may already hold a suggestion, and selecting it makes the typed
                // name replace it.
                name->selectAll();
                QTest::keyClicks(name, QLatin1String(c.typed));
                for (QAbstractButton* button : buttons->buttons())
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        QTest::mouseClick(button, Qt::LeftButton);
                return true;
            },
            testsupport::ModalAnswer::kEvery);
        QStringList asked;
        testsupport::ModalAnswer question(
            "the replace question", testsupport::IsWindowOf<CExMessageBox>,
            [&](QWidget* w) {
                auto* box = static_cast<CExMessageBox*>(w);
                asked << box->Text();
                const ExMessageBoxButtons set = ExMessageBoxButtonSet(box->Type());
                // The button is chosen by the result it gives, not by its position, so the test
                // doesn't depend on the order of Yes and No.
                for (int i = 0; i < 3; ++i)
                    if (set.shown[i] && set.result[i] == c.answer)
                        QTest::mouseClick(box->Button(i), Qt::LeftButton);
                return true;
            },
            testsupport::ModalAnswer::kEvery);
        pane.results.clear();
        pane.OnCommand(CDockQueryResult::kCmdExport);
        const QStringList expected =
            c.answer ? QStringList{Fmt(LangText(1, 14, 5), QDir::toNativeSeparators(written))} : QStringList{};
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(pane.results, c.written ? std::vector<bool>{true} : std::vector<bool>{});
        // The older file is plain text and can't be read as a workbook, so a readable one proves
        // that the export replaced it.
        EXPECT_EQ(XlsxTest::Read(written).ok, c.written);
        EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(c.typed)))) << "no file of the typed name";
        if (!c.written) {
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray(c.before));
        }
    }
}

TEST_F(QueryResultTest, PaneToolBarFollowsThePagingRulesAndReachesThePane)
{
    Create();
    pane.SetQueryInfo(&info);
    owner.total = 25;
    pane.m_pageSize = 10;
    CExPaneToolBar* bar = pane.ToolBar();
    ASSERT_NE(bar, nullptr);

    // The controls in bar order (0: a separator) with their skin faces.
    struct Control {
        unsigned id;
        int imageX;
    };
    const Control order[] = {{11, 451}, {0, 0},   {22, 1095}, {0, 0},   {15, 543}, {16, 405}, {17, 428},
                             {18, 566}, {0, 0},   {19, -1},   {20, 589}, {0, 0},   {21, 612}};
    ASSERT_EQ(bar->CtrlCount(), int(std::size(order)));
    for (int i = 0; i < bar->CtrlCount(); ++i) {
        // Separators have no widget, so GetCtrl gives null there and the id counts as 0. The face
        // is compared only where the control is a CExButton, so the imageX of a separator is not
        // looked at.
        QWidget* w = bar->GetCtrl(i);
        EXPECT_EQ(w ? ControlId(w) : 0u, order[i].id) << i;
        if (auto* button = qobject_cast<CExButton*>(w)) {
            EXPECT_EQ(button->ImageOrigin(), QPoint(order[i].imageX, 0)) << i;
        }
    }
    auto* pageBox = qobject_cast<CMaskEdit*>(bar->GetCtrlByID(CDockQueryResult::kCmdPageBox));
    ASSERT_NE(pageBox, nullptr);
    EXPECT_EQ(pageBox->text(), QStringLiteral("1"));
    EXPECT_EQ(pageBox->width(), 55);
    EXPECT_EQ(bar->ToolTipFor(bar->GetCtrlByID(CDockQueryResult::kCmdRefresh)), QStringLiteral("Refresh"));
    EXPECT_EQ(bar->geometry().topLeft(), pane.ClientRect().topLeft());
    EXPECT_EQ(pane.GetList()->geometry().top(), bar->geometry().bottom() + 1) << "the list sits under the bar";

    // The idle pass enables the buttons by the pane's rules.
    auto enabled = [&](int command) {
        CIdleUpdate::RunNow();
        return bar->GetCtrlByID(unsigned(command))->isEnabled();
    };
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdRefresh)) << "no page shown yet";
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdExport));
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdPageSize));
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdPageBox));

    // Clicks on the buttons run the pane's commands.
    pane.m_pageCount = 1;
    ASSERT_TRUE(enabled(CDockQueryResult::kCmdRefresh));
    QTest::mouseClick(bar->GetCtrlByID(CDockQueryResult::kCmdRefresh), Qt::LeftButton);
    EXPECT_EQ(bar->InfoText(), QStringLiteral("Page 1 of 3"));
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdPrevPage));
    ASSERT_TRUE(enabled(CDockQueryResult::kCmdNextPage));
    QTest::mouseClick(bar->GetCtrlByID(CDockQueryResult::kCmdNextPage), Qt::LeftButton);
    pageBox->clear();
    QTest::keyClicks(pageBox, QStringLiteral("3x"));
    EXPECT_EQ(pageBox->text(), QStringLiteral("3")) << "digits only";
    QTest::mouseClick(bar->GetCtrlByID(CDockQueryResult::kCmdGoPage), Qt::LeftButton);
    // Refresh asked for 0 because no page had been shown yet, and the owner turned that into page
    // 1. Next then asked for 2, and Go for the typed 3.
    EXPECT_EQ(owner.requests, (std::vector<int>{0, 2, 3}));
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdNextPage));
    EXPECT_FALSE(enabled(CDockQueryResult::kCmdLastPage));
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdFirstPage));
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdExport));

    // While an operation runs every control of the bar is disabled, whatever the rules say.
    pane.DisableForOp(1);
    CIdleUpdate::RunNow();
    // Controls holds a null for each separator, so the pointer is tested before its state is read.
    for (QWidget* w : bar->Controls())
        EXPECT_FALSE(w && w->isEnabled()) << (w ? ControlId(w) : 0u);
    pane.DisableForOp(0);
    EXPECT_TRUE(enabled(CDockQueryResult::kCmdFirstPage));
    EXPECT_TRUE(pageBox->isEnabled());
}

// A query site: the result pane docked alone, filled with a page of rows. Renders
// build/test-output/query-result.png.
TEST_F(QueryResultTest, RendersThePaneInASite)
{
    class QuerySite : public CDockSiteBase {
    public:
        TestPane result;

    protected:
        int OnCreate() override
        {
            // The pane is created as a child of the site, then given its controls, and docked
            // last, when it is ready to be laid out.
            result.Create(this, QStringLiteral("Query Result"), 2, 1);
            result.OnCreate();
            result.DockToSite(this, nullptr, 1.0, 1, 0, 0);
            return 1;
        }
    };
    // The skin is loaded before the widgets exist, so they are created and painted with it.
    GetGlobalPicture()->Load(TestProgramDir() + QStringLiteral("/ioskin.dat"));
    QWidget host;
    host.resize(560, 260);
    auto* site = new QuerySite;
    site->Create(&host, 0x00D00031);
    site->setGeometry(host.rect());
    site->RelayoutArea();
    host.show();
    CDockQueryResult& result = site->result;
    result.SetOwner(&owner);
    result.SetQueryInfo(&info);
    owner.total = 25;
    result.m_pageSize = 10;
    // States that page 1 of 3 is on show, so that Next is enabled and leads to page 2, where the
    // Previous button has to be enabled as well.
    result.m_curPage = 1;
    result.m_pageCount = 3;
    result.OnCommand(CDockQueryResult::kCmdNextPage);
    result.MakeActive();
    // The idle pass brings the tool bar buttons up to date and the event loop then handles pending
    // layout and painting; grabbing earlier could catch an older state.
    CIdleUpdate::RunNow();
    QApplication::processEvents();
    EXPECT_EQ(result.GetInfo(), QStringLiteral("Page 2 of 3"));
    EXPECT_EQ(result.ToolBar()->height(), 25) << "one row at this width";
    EXPECT_TRUE(result.ToolBar()->GetCtrlByID(CDockQueryResult::kCmdPrevPage)->isEnabled());
    const QImage picture = SaveAndGrabPicture(host, "query-result.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(PictureShowsChild(picture, host, *result.ToolBar())) << "the tool bar is where it must be";
    EXPECT_TRUE(PictureShowsChild(picture, host, *result.GetList()));

    // The site is taken down while its host still exists, and the skin is unloaded last, when the
    // site no longer needs it for painting.
    site->DestroySite();
    delete site;
    GetGlobalPicture()->Unload();
}

} // namespace
