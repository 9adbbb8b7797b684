// Cards: the list by kind, adding with and without an owner, deleting and losing a bound card,
// the display texts, and enrolment at a simulated controller's reader.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/ServiceCards.h"
#include "tests/support/HangLimit.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace access_test {
namespace {

using Cards = ServiceDatabase;

// Needs no database, so it is a plain TEST without the fixture. It pins the two pure text helpers
// to exact strings.
TEST(CardTexts, DisplayFormatsAndTheNameOfANewOwner)
{
    // Format 0 is the plain decimal number; format 1 is the number above the lower 16 bits in
    // three digits, then those 16 bits in five. For 45 * 65536 + 321 that gives 2949441 and "045
    // 00321"; for 0xAB1234 it gives 0xAB = 171 and 0x1234 = 4660.
    struct Case {
        quint64 card;
        int format;
        const char* text;
    };
    const Case cases[] = {
        {45 * 65536 + 321, 0, "2949441"},
        {45 * 65536 + 321, 1, "045 00321"},
        {0xAB1234, 1, "171 04660"},           // 24 bits: the upper 8 are the facility code
        {0xFF'FFFF'FFFEull, 0, "1099511627774"},
    };
    // The card number is streamed into the message because a failure inside the loop would not
    // otherwise say which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(CardDisplayText(c.card, c.format), QString::fromLatin1(c.text)) << c.card;
    // The name is the card number, two underscores, then year, month, day, hour, minute and second
    // run together.
    EXPECT_EQ(AutoOwnerName(77, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))), QStringLiteral("77__20240131235959"));
    // Single digits in the date and time are padded with zeros, so 4 March 05:06:07 becomes
    // 0304050607 and the stamp is always fourteen digits for a four-digit year.
    EXPECT_EQ(AutoOwnerName(5, QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7))), QStringLiteral("5__20240304050607"));
}

// Each kind is listed whole first, then one page is cut from the middle, then the table is
// emptied. The rows go in out of number order, so the order checked has to come from the listing.
TEST_F(Cards, ListsByKindInNumberOrder)
{
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (4, 'Eve', 0)"));
    struct Row {
        qint64 card;
        QVariant owner;
        int state;
    };
    // 0x80000001 has the sign bit of CardLow set; 2^32 + 1 sits above it.
    const Row rows[] = {{0x1'0000'0001, 4, 0}, {0x8000'0001, QVariant(), 0}, {7, QVariant(), 1}, {9, 4, 0}, {3, QVariant(), 0}};
    // A number is stored as two words. 0x100000001 becomes high 1 and low 1, while 0x80000001
    // becomes high 0 and a negative low word, so sorting on the signed low word alone would put
    // 0x80000001 first and 2^32 + 1 ahead of 3.
    for (const Row& r : rows)
        Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddNum) VALUES (?, ?, ?, ?, 5)"),
             {CardLowWord(r.card), CardHighWord(r.card), r.owner, r.state});

    CAcServer server;
    struct Case {
        quint8 kind;
        std::vector<qint64> cards;
    };
    // Cards 9 and 2^32 + 1 belong to employee 4. Of the ownerless ones, 3 and 0x80000001 have
    // state 0 and count as valid, and 7 has state 1 and counts as lost. The lists are written in
    // the unsigned order the listing must keep.
    const Case cases[] = {
        {CardKind::All, {3, 7, 9, 0x8000'0001, 0x1'0000'0001}},
        {CardKind::Owned, {9, 0x1'0000'0001}},
        {CardKind::FreeValid, {3, 0x8000'0001}},
        {CardKind::FreeLost, {7}},
    };
    for (const Case& c : cases) {
        // A fresh vector for each kind, because the callback appends to whatever it is given.
        std::vector<CCardData> listed;
        // Page 0 with page size 0 asks for the whole list as one page, which the header then
        // reports as page 1 of 1.
        ASSERT_GE(server.CardList(0, 0, c.kind, CollectInto<CCardData>, &listed), 0);
        // One row more than the cards, for the header that comes first. This must be an ASSERT:
        // the lines below index into the vector and would run past its end if rows were missing.
        ASSERT_EQ(listed.size(), c.cards.size() + 1) << int(c.kind);
        // The header is an ordinary record whose fields are reused; the card number -1 tells it
        // from a real card.
        EXPECT_EQ(listed[0].CardNumber, -1);
        EXPECT_EQ(listed[0].EmployeeID, 1); // the page shown
        EXPECT_EQ(listed[0].AddNum, 1);     // the page count
        for (size_t i = 0; i < c.cards.size(); ++i)
            EXPECT_EQ(listed[i + 1].CardNumber, c.cards[i]) << int(c.kind) << " row " << i;
    }
    std::vector<CCardData> page;
    // Five cards at two to a page make three pages. Page 2 holds the third and fourth cards in
    // order, 9 and 0x80000001, so the first row after the header is 9 with its owner's name.
    ASSERT_GE(server.CardList(2, 2, CardKind::All, CollectInto<CCardData>, &page), 0);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].AddNum, 3);
    EXPECT_EQ(page[1].CardNumber, 9);
    EXPECT_EQ(page[1].EmployeeName, QStringLiteral("Eve"));

    Exec(QStringLiteral("DELETE FROM Card"));
    // Without this the header of the empty list would land behind the three rows already
    // collected, and the size check below would fail.
    page.clear();
    ASSERT_EQ(server.CardList(1, 10, CardKind::FreeLost, CollectInto<CCardData>, &page), 0);
    ASSERT_EQ(page.size(), 1u); // the header comes even when no card matches
    EXPECT_EQ(page[0].AddNum, 0);
}

// The whole list of a kind serves as the reference: it is checked for order once, and every page
// asked for must then equal the matching slice of it.
TEST_F(Cards, ListPagesAreSlicesOfTheWholeListOfTheirKind)
{
    // Employees 1 and 2 share a name, so a listing that matched owners by name would show their
    // cards twice, and one that sorted by name would break the number order.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (1, 'Eve'), (2, 'Eve'), (3, 'Abe')"));
    // Numbers on both sides of the sign bit of the lower part and above 32 bits, inserted out of
    // order; owned, free and lost.
    for (int i = 0; i < 23; ++i) {
        // As i runs from 0 to 22, i * 7 % 23 takes each value from 0 to 22 once, in mixed order.
        // 0x3C000000 has its lower 26 bits clear, so that value stays readable in the low bits and
        // no two cards are equal, whatever multiple of 2^32 is added. For i = 1 the card is 7 *
        // 0x3C000001 = 0x1A4000007.
        const qint64 card = qint64(i * 7 % 23) * 0x3C00'0001 + (i % 3 == 0 ? qint64(0x1'0000'0000) * (i % 4) : 0);
        // A card has no owner when i is a multiple of 4 and is lost when i is a multiple of 5.
        // Only i = 0 and i = 20 are both, which gives the free lost kind exactly two cards, the
        // fewest the size check below accepts.
        Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (?, ?, ?, ?)"),
             {CardLowWord(card), CardHighWord(card), i % 4 == 0 ? QVariant() : QVariant(i % 4), i % 5 == 0 ? 1 : 0});
    }
    CAcServer server;
    // Uses EXPECT and not ASSERT because a lambda that returns a value cannot hold an ASSERT,
    // which returns nothing.
    auto list = [&](quint8 kind, int page, int pageSize) {
        std::vector<CCardData> rows;
        EXPECT_GE(server.CardList(page, pageSize, kind, CollectInto<CCardData>, &rows), 0);
        return rows;
    };
    for (const quint8 kind : {CardKind::All, CardKind::Owned, CardKind::FreeValid, CardKind::FreeLost}) {
        const std::vector<CCardData> whole = list(kind, 1, 0);
        ASSERT_GT(whole.size(), 2u) << int(kind);
        // Number and owner name are kept together, so a page that has the right cards with the
        // wrong owners still differs.
        std::vector<std::pair<qint64, QString>> all;
        for (size_t i = 1; i < whole.size(); ++i)
            all.emplace_back(whole[i].CardNumber, whole[i].EmployeeName);
        // The comparison is made unsigned, to match the order in which the numbers are expected.
        ASSERT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return quint64(a.first) < quint64(b.first); }))
            << int(kind);
        const int size = 2;
        // Rounds up: 23 cards at two to a page give 12 pages, the last with a single card.
        const int pages = int(all.size() + size - 1) / size;
        // First, next, middle, last, a jump back, past the last.
        for (const int asked : {1, 2, (pages + 1) / 2, -1, pages / 3 + 1, pages + 4}) {
            const std::vector<CCardData> rows = list(kind, asked, size);
            // A page outside 1 to pages is answered with the last one. With 12 pages, asking for
            // -1 or 16 shows page 12; with the single page of free lost cards, asking for 2 shows
            // page 1.
            const int shown = asked >= 1 && asked <= pages ? asked : pages;
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows[0].AddNum, pages) << int(kind);
            ASSERT_EQ(rows[0].EmployeeID, shown) << int(kind) << " page " << asked;
            std::vector<std::pair<qint64, QString>> page;
            for (size_t i = 1; i < rows.size(); ++i)
                page.emplace_back(rows[i].CardNumber, rows[i].EmployeeName);
            const auto from = all.begin() + (shown - 1) * size;
            EXPECT_EQ(page, (std::vector<std::pair<qint64, QString>>(from, std::min(from + size, all.end()))))
                << int(kind) << " page " << asked;
        }
    }
}

// Three adds in turn: a card for a known owner, a card without one, and the same number again.
// CardAdd writes its outcome back into the record, so the record is compared with the stored row.
TEST_F(Cards, AddingBindsAnOwnerOrCreatesOne)
{
    CAcServer server;
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (4, 'Eve', 0)"));
    CCardData owned;
    // Splits into the high word 0x12 and the low word 0x34567890, which is why the queries below
    // can find the card by CardHigh alone.
    owned.CardNumber = 0x12'3456'7890;
    owned.EmployeeID = 4;
    ASSERT_GE(server.CardAdd(owned), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardHigh = 0x12")), 4);
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE CardHigh = 0x12")), owned.AddNum);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 4")), 0); // not changed

    // EmployeeID is left at its default, which asks CardAdd to create an owner. The new id, the
    // name, the time and the batch number all come back in this record.
    CCardData free;
    free.CardNumber = 77;
    // The second of leeway lets an add time cut to whole seconds still count as not earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_GE(server.CardAdd(free), 0);
    EXPECT_GE(free.EmployeeID, 0);
    EXPECT_NE(free.EmployeeID, 4);
    EXPECT_TRUE(free.EmployeeName.startsWith(QStringLiteral("77__"))) << free.EmployeeName.toStdString();
    EXPECT_GE(free.AddTime, before);
    EXPECT_GT(free.AddNum, owned.AddNum);
    // A created owner carries mark 3, while the known owner above kept 0.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {free.EmployeeID}), 3);
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = 77")), free.EmployeeID);
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE CardLow = 77")), free.AddNum);

    // The number is checked before an owner is written, or at least leaves none behind: the count
    // stays at two, Eve and the owner made for card 77.
    CCardData again;
    again.CardNumber = 77;
    EXPECT_EQ(server.CardAdd(again), ServiceError::InvalidFields);
    EXPECT_EQ(again.ErrorFlags, InvalidField::CardExists);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 2);
}

// Adds cards 501 and 502 for employee 4, prints their results and numbers, and ends the process.
[[noreturn]] void AddTwoCardsAndExit()
{
    // Runs in the child process of the death test, where no card has been added before.
    CAcServer server;
    CCardData first;
    CCardData second;
    first.CardNumber = 501;
    second.CardNumber = 502;
    first.EmployeeID = second.EmployeeID = 4;
    const int r1 = server.CardAdd(first);
    const int r2 = server.CardAdd(second);
    // Goes to stderr because that is the stream a gtest death test matches its pattern against.
    std::fprintf(stderr, "results %d %d, AddNum %d %d\n", r1, r2, first.AddNum, second.AddNum);
    // Ends the child at once, without destructors or exit handlers, so nothing after the print can
    // change the exit code.
    std::_Exit(0);
}

// The counter lives as long as the plug-in: a process of its own shows where it starts.
TEST_F(Cards, TheCounterGivesTheFirstCardOfAProcessZeroThenGrows)
{
    // In this style the child starts the test binary anew and runs this test from its beginning. A
    // plain fork would inherit the counter as earlier tests in the same process left it, and the
    // first AddNum might not be 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (4, 'Eve', 0)"));
    // The pattern has no place for a minus sign, so a negative result fails it. The last bracket
    // wants a character that is no digit after the 1, or AddNum 10 would pass too.
    EXPECT_EXIT(AddTwoCardsAndExit(), ::testing::ExitedWithCode(0), "results [0-9]+ [0-9]+, AddNum 0 1[^0-9]");
}

TEST_F(Cards, ABatchAddsEachCardOnItsOwnAndStopsWhenNoOwnerIdIsLeft)
{
    // Owner ids 0, 1 and 3 are taken: the batch fills the gap, then goes on above.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (0, 'A', 0), (1, 'B', 0), (3, 'C', 0)"));
    // Card 21 is stored beforehand, so the second card of the batch, also 21, must be refused as a
    // duplicate.
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (21, 0, NULL, 0)"));
    // Card 23 fails after its owner was written: nothing of it may stay.
    Exec(QStringLiteral("CREATE TRIGGER refuse_23 BEFORE INSERT ON Card WHEN NEW.CardLow = 23 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CAcServer server;
    std::vector<CCardData> cards(5);
    // Cards 20 to 24. In turn they meet a free owner id, a duplicate number, another free id, the
    // refusing trigger, and a known owner.
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i].CardNumber = 20 + qint64(i);
    cards[4].EmployeeID = 3; // a card for a known owner
    std::vector<int> results;
    // The batch itself returns 0 although two of its cards fail; each card's own outcome is in
    // results at the same index.
    ASSERT_EQ(server.CardAddBatch(cards, results), 0);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_GE(results[0], 0);
    EXPECT_EQ(results[1], ServiceError::InvalidFields);
    EXPECT_EQ(cards[1].ErrorFlags, InvalidField::CardExists);
    EXPECT_GE(results[2], 0);
    EXPECT_LT(results[3], 0);
    // The trigger's refusal is a database failure and must not be reported as a mistake in the
    // record's fields.
    EXPECT_NE(results[3], ServiceError::InvalidFields);
    EXPECT_GE(results[4], 0);
    // With 0, 1 and 3 taken, card 20 gets id 2 and card 22 gets id 4. Card 23 had an owner written
    // too, but the employee list below ends at 4, so that row was rolled back with its card.
    EXPECT_EQ(cards[0].EmployeeID, 2);
    EXPECT_EQ(cards[2].EmployeeID, 4);
    EXPECT_EQ(cards[4].EmployeeID, 3);
    EXPECT_TRUE(cards[2].EmployeeName.startsWith(QStringLiteral("22__")));
    EXPECT_GT(cards[2].AddNum, cards[0].AddNum);
    EXPECT_EQ(Ints(QStringLiteral("SELECT EmployeeID FROM Employee ORDER BY EmployeeID")), (std::vector<qint64>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Ints(QStringLiteral("SELECT CardLow FROM Card ORDER BY CardLow")), (std::vector<qint64>{20, 21, 22, 24}));
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE CardLow = 22")), cards[2].AddNum);

    // The last owner id: the next card takes it, each one after is told that no id is left.
    Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 19998) "
                        "INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) SELECT i, 'E' || i, 0 FROM n"));
    std::vector<CCardData> more(3);
    for (size_t i = 0; i < more.size(); ++i)
        more[i].CardNumber = 30 + qint64(i);
    // The same results vector is passed again with five old entries in it; the comparison below
    // with three entries holds only if the batch starts it afresh.
    ASSERT_EQ(server.CardAddBatch(more, results), 0);
    // The first entry is compared with itself because its value is not fixed; the next line checks
    // that it is no error.
    EXPECT_EQ(results, (std::vector<int>{results[0], ServiceError::IdRangeFull, ServiceError::IdRangeFull}));
    EXPECT_GE(results[0], 0);
    EXPECT_EQ(more[0].EmployeeID, 19999);
    // Of cards 30 to 32 only the first is stored, so a card without an owner id leaves no row.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Card WHERE CardLow >= 30")), 1);
}

TEST_F(Cards, ABatchLooksAtTheStopFlagBeforeEachCardAfterTheFirst)
{
    // Already set before the call, which shows that the first card goes through without the flag
    // being looked at.
    std::atomic<int> stop{1};
    CAcServer server(&stop);
    std::vector<CCardData> cards(3);
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i].CardNumber = 40 + qint64(i);
    std::vector<int> results;
    // Unlike a card that fails, a stop is the result of the batch as a whole.
    EXPECT_EQ(server.CardAddBatch(cards, results), ServiceError::Stopped);
    ASSERT_EQ(results.size(), 1u) << "the card begun is finished, the others are not tried";
    EXPECT_GE(results[0], 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT CardLow FROM Card ORDER BY CardLow")), std::vector<qint64>{40});

    // A single add runs to its end.
    CCardData one;
    one.CardNumber = 50;
    EXPECT_GE(server.CardAdd(one), 0);
}

TEST_F(Cards, LosingOrDeletingABoundCardFreesItAndMarksTheOwner)
{
    CAcServer server;
    // Eve starts unmarked and Al starts at 2, so the two cases below show when a mark rises and
    // when it is left alone.
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (4, 'Eve', 0), (5, 'Al', 2)"));
    Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (4, 'f', 'k', 2)"));
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES (10, 0, 4, 0), (11, 0, 5, 0), (12, 0, NULL, 0)"));

    // Reporting card 10 lost takes it from Eve in the same call. Her own mark goes from 0 to 3,
    // and that of her stored feature from 2 to 3.
    ASSERT_GE(server.CardSetLost(10), 0);
    // The null owner in the condition checks the unbinding together with the state.
    EXPECT_EQ(Int(QStringLiteral("SELECT CardState FROM Card WHERE CardLow = 10 AND EmployeeID IS NULL")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 4")), 3);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature WHERE EmployeeID = 4")), 3);
    // Cancelling the loss makes the card valid again but does not give it back to its former
    // owner.
    ASSERT_GE(server.CardCancelLost(10), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT CardState FROM Card WHERE CardLow = 10 AND EmployeeID IS NULL")), 0);

    ASSERT_GE(server.CardDel(11), 0); // a left owner keeps his mark
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Card WHERE CardLow = 11")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 5")), 2);
    // Card 12 has no owner to mark; only its state changes.
    ASSERT_GE(server.CardSetLost(12), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT CardState FROM Card WHERE CardLow = 12")), 1);
}

// The card list's row commands over many cards at once: each card on its own (a refused one
// leaves nothing behind and the next is tried), in order, until goOn says no.
TEST_F(Cards, AChangeBatchDoesEachCardOnItsOwnUntilToldToStop)
{
    CAcServer server;
    Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, ModifyFlag) VALUES (4, 'Eve', 0)"));
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState) VALUES "
                        "(10, 0, 4, 0), (11, 0, NULL, 0), (12, 0, NULL, 0), (13, 0, NULL, 0), (14, 0, NULL, 0)"));
    // Card 12 is refused after its owner's mark was written: nothing of it may stay.
    Exec(QStringLiteral("CREATE TRIGGER keep_12 BEFORE DELETE ON Card WHEN old.CardLow = 12 "
                        "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    std::vector<int> results;
    int asked = 0;
    // Counts its own calls and says no at the third. Card 10 is done unasked, 12 after the first
    // call and 11 after the second; the third call stops the batch before 13.
    const auto untilThird = [&] { return ++asked < 3; };
    // The cards are given out of number order to show that the order of the list is followed. The
    // return value is 0 although one card is refused and goOn ends the batch early.
    EXPECT_EQ(server.CardChangeBatch(CDataService::CardChange::Delete, {10, 12, 11, 13}, results, untilThird), 0);
    ASSERT_EQ(results.size(), 3u) << "goOn is asked before each card after the first";
    EXPECT_GE(results[0], 0);
    EXPECT_LT(results[1], 0);
    EXPECT_GE(results[2], 0);
    EXPECT_EQ(Ints(QStringLiteral("SELECT CardLow FROM Card ORDER BY CardLow")), (std::vector<qint64>{12, 13, 14}));
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = 4")), 3) << "the owner of 10 is marked";

    const auto always = [] { return true; };
    EXPECT_EQ(server.CardChangeBatch(CDataService::CardChange::Lost, {13, 14}, results, always), 0);
    // The entries are compared with themselves, so what this checks is the count: two results,
    // with the three of the earlier call gone.
    EXPECT_EQ(results, (std::vector<int>{results[0], results[1]}));
    EXPECT_EQ(Ints(QStringLiteral("SELECT CardState FROM Card ORDER BY CardLow")), (std::vector<qint64>{0, 1, 1}));
    EXPECT_EQ(server.CardChangeBatch(CDataService::CardChange::Valid, {14}, results, always), 0);
    // Only 14 is valid again. Card 13 stays lost, and 12, which could not be deleted, was never
    // touched by these two batches.
    EXPECT_EQ(Ints(QStringLiteral("SELECT CardState FROM Card ORDER BY CardLow")), (std::vector<qint64>{0, 1, 0}));
}

// Reports of CardRead, collected from its thread.
struct Reports {
    // Guards seen while the reading thread runs. Once that thread is joined, the test reads seen
    // without it.
    std::mutex lock;
    std::vector<CCardData> seen;
    // Runs on the thread that called CardRead, with context pointing at the Reports object handed
    // over there; it stores a copy of the report.
    static int Add(void* context, CCardData& report)
    {
        auto* self = static_cast<Reports*>(context);
        std::lock_guard guard(self->lock);
        self->seen.push_back(report);
        return 0;
    }
    // Waits until `n` reports have come.
    bool WaitFor(size_t n)
    {
        // The lock is taken anew for each look and released in between, or Add could not store the
        // report being waited for.
        return korvtest::PollUntil([&] {
            std::lock_guard guard(lock);
            return seen.size() >= n;
        });
    }
};

TEST_F(Cards, CardsHeldToAReaderAreEnrolledUntilStopped)
{
    for (const Link link : {Link::Tcp, Link::Serial}) {
        SCOPED_TRACE(link == Link::Serial ? "serial" : "tcp");
        // Both links use the same database. A card left from the TCP round would make the first
        // card of the serial round a duplicate.
        Exec(QStringLiteral("DELETE FROM Card"));
        Exec(QStringLiteral("DELETE FROM Employee"));
        Exec(QStringLiteral("DELETE FROM Controller"));
        SimulatedController device(link);
        // Adding fills in the CtrlID of device.record, which the calls below use to name the
        // controller.
        CAcServer().CtrlAdd(device.record);
        // An id no controller has ends at once with 0. The null context also shows that nothing is
        // reported, since Add would dereference it.
        EXPECT_EQ(CAcServer().CardRead(device.record.CtrlID + 1, Reports::Add, nullptr), 0);

        std::atomic<int> stop{0};
        Reports reports;
        // A value CardRead does not return here, so the check after the join proves that the
        // thread stored its result.
        int result = -999;
        std::thread reader([&] { result = CAcServer(&stop).CardRead(device.record.CtrlID, Reports::Add, &reports); });
        // The first report says that reading has started; a card presented before that could be
        // missed.
        ASSERT_TRUE(reports.WaitFor(1));
        struct Card {
            uint64_t number;
            quint8 report;
            int error;
        };
        // 0xFFFFFFFFFE is the highest number accepted; one above it and 0 are out of range. The
        // last entry repeats the first, which is stored by then, so it is refused as a duplicate.
        const Card cards[] = {
            {0xFF'FFFF'FFFE, CardReadReport::Added, 0},
            {0xFF'FFFF'FFFF, CardReadReport::OutOfRange, 0},
            {0, CardReadReport::OutOfRange, 0},
            {0xFF'FFFF'FFFE, CardReadReport::NotAdded, ServiceError::InvalidFields},
        };
        for (size_t i = 0; i < std::size(cards); ++i) {
            ASSERT_TRUE(device.sim.PresentCard(device.endpoint, 1, cards[i].number));
            // Waits for the Started report plus one for each card shown so far. Presenting the
            // cards one at a time keeps the reports in the order of the table.
            ASSERT_TRUE(reports.WaitFor(i + 2)) << i;
        }
        stop = 1;
        // Must come before result and reports.seen are read, as neither is guarded below.
        reader.join();
        EXPECT_EQ(result, 0) << "the result of opening the controller again";
        ASSERT_EQ(reports.seen.size(), std::size(cards) + 1) << "a wait the stop cut short is no failed read";
        EXPECT_EQ(reports.seen[0].CardState, CardReadReport::Started);
        // 0xFFFFFFFFFE splits into the high word 0xFF = 255 and the low word 0xFFFFFFFE, which is
        // -2 as a signed 32-bit number.
        const int storedBatch = Int(QStringLiteral("SELECT AddNum FROM Card WHERE CardHigh = 255 AND CardLow = -2"));
        for (size_t i = 0; i < std::size(cards); ++i) {
            EXPECT_EQ(reports.seen[i + 1].CardState, cards[i].report) << i;
            // An added card reports the batch it was stored with, a failure its code.
            EXPECT_EQ(reports.seen[i + 1].AddNum, cards[i].report == CardReadReport::Added ? storedBatch : cards[i].error)
                << i;
        }
        // The card came without an owner, so one was created, with the same mark 3 that CardAdd
        // gives.
        EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee e JOIN Card c ON c.EmployeeID = e.EmployeeID "
                                     "WHERE c.CardHigh = 255 AND c.CardLow = -2")),
                  3);
        // The end of reading goes through a second handle: a serial line is open from the start
        // and takes it; a TCP link not yet connected sends nothing, as before reading starts.
        if (link == Link::Serial) {
            EXPECT_FALSE(device.State().cardReading) << "the stop ended reading mode";
            EXPECT_EQ(device.Requests(0xD6).size(), 2u);
        } else {
            EXPECT_TRUE(device.Requests(0xD6).empty());
        }
    }
}

TEST_F(Cards, AStopBeforeReadingStartsReachesTheControllersHandle)
{
    SimulatedController device(Link::Tcp);
    CAcServer().CtrlAdd(device.record);
    // Set before CardRead is called, so the stop is found on the way in: the result is Stopped and
    // not even the Started report is sent.
    std::atomic<int> stop{1};
    Reports reports;
    EXPECT_EQ(CAcServer(&stop).CardRead(device.record.CtrlID, Reports::Add, &reports), ServiceError::Stopped);
    EXPECT_TRUE(reports.seen.empty()) << "reading never started";
    EXPECT_TRUE(device.Requests(0xD5).empty());
    EXPECT_FALSE(device.State().cardReading);
}

} // namespace
} // namespace access_test
