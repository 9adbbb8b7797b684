// Employees: checks, change marks, card binding, the protected PIN, the list, and deletion.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/ModifyFlag.h"
#include "access/service/PinSecret.h"
#include "core/crypto/DataProtection.h"

#include <QDir>
#include <QFile>

namespace access_test {
namespace {

// Runs the employee methods of CAcServer against a test database and compares three things: the
// returned code, the fields written back into the record, and the rows read directly with SQL. A
// test usually builds a CEmployeeData, hands it to the server, then reads ModifyFlag, the mark
// that says what the controllers still have to be given. Where a state normally comes from a
// download, the test writes the mark by hand with an UPDATE. List results share one convention:
// record 0 is a header, so the employees start at index 1. The fixture sets a data key file
// because PINs are stored protected.
class Employees : public ServiceDatabase {
protected:
    void SetUp() override
    {
        // The base goes first, so ProgramFolder() is asked only after the base has done its
        // set-up. TearDown runs in the opposite order.
        ServiceDatabase::SetUp();
        SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("datakey.bin")));
    }
    void TearDown() override
    {
        // The key file is set through a free function, not held by the fixture, so it would
        // outlast this test if it were not reset here.
        SetDataProtectionKeyFile(QString());
        ServiceDatabase::TearDown();
    }
    // The default card -1 counts as no card: a record with a name alone is stored with mark 0,
    // while one with a card, an NFC number or a PIN gets 3.
    CEmployeeData Person(const QString& name, qint64 card = -1, const QString& pin = QString())
    {
        CEmployeeData e;
        e.EmployeeName = name;
        e.CardNumber = card;
        e.Password = pin;
        return e;
    }
    int Mark(int id) { return int(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {id})); }

    // Constructed with the fixture object, so before SetUp has run, and new for each test.
    CAcServer server;
};

// The cases share one table and run in order. The last two depend on earlier ones: the second
// "Plain" collides with the first, and "Other" asks for the card that "Card" already holds.
TEST_F(Employees, AddChecksAndMarks)
{
    // For a refused record the mark is -1, which is never compared, since there is no row to read
    // it from.
    struct Case {
        const char* name;
        CEmployeeData record;
        int result;
        quint32 flags;
        int mark;
    };
    CEmployeeData nfc = Person(QStringLiteral("Nfc"));
    nfc.NFCNumber = 77;
    // 0x100000001 is 2^32 + 1, a number that fills both halves of the card columns. The PIN with a
    // space on either side is accepted, while five digits give PinLength, and a name of two spaces
    // counts as empty.
    const Case cases[] = {
        {"PIN of 5", Person(QStringLiteral("A"), -1, QStringLiteral("12345")), -3502, EmployeeInvalid::PinLength, -1},
        {"empty name", Person(QStringLiteral("  ")), -3502, EmployeeInvalid::EmptyName, -1},
        {"no credential", Person(QStringLiteral("Plain")), 0, 0, 0},
        {"PIN only", Person(QStringLiteral("Pin"), -1, QStringLiteral(" 123456 ")), 0, 0, 3},
        {"NFC only", nfc, 0, 0, 3},
        {"card", Person(QStringLiteral("Card"), 0x100000001), 0, 0, 3},
        {"same name and code", Person(QStringLiteral("Plain")), -3502, EmployeeInvalid::DuplicateNameAndCode, -1},
        {"card of another", Person(QStringLiteral("Other"), 0x100000001), -3502, EmployeeInvalid::CardOwned, -1},
    };
    for (const Case& c : cases) {
        // A copy, because EmployeeAdd writes ErrorFlags and the new EmployeeID into the record it
        // is given and the table of cases is const.
        CEmployeeData e = c.record;
        EXPECT_EQ(server.EmployeeAdd(e), c.result) << c.name;
        EXPECT_EQ(e.ErrorFlags, c.flags) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(Mark(e.EmployeeID), c.mark) << c.name;
        }
    }
    // Eight cases less four refusals: Plain, Pin, Nfc and Card are stored, and a refusal leaves no
    // row behind.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 4);
    // High word 1 and low word 1 give 1 * 10 + 1 = 11, so both halves are checked with one number.
    EXPECT_EQ(Int(QStringLiteral("SELECT CardHigh * 10 + CardLow FROM Card")), 11);
}

// The PIN is stored twice in different forms: protected text that can be turned back into the PIN,
// and PinKey, by which a row can be found without unprotecting anything.
TEST_F(Employees, PinIsStoredProtectedWithItsLookupKey)
{
    CEmployeeData e = Person(QStringLiteral("Pin"), -1, QStringLiteral("135790"));
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    const QString stored = Text(QStringLiteral("SELECT Password FROM Employee"));
    EXPECT_FALSE(stored.contains(QStringLiteral("135790")));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$enc1$")));
    EXPECT_EQ(Text(QStringLiteral("SELECT PinKey FROM Employee")), PinLookupKey(QStringLiteral("135790")));
    // Neighbouring PINs must give different keys, or a lookup by PIN could return another
    // employee.
    EXPECT_NE(PinLookupKey(QStringLiteral("135790")), PinLookupKey(QStringLiteral("135791")));
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM Employee WHERE PinKey = ?"), {PinLookupKey(QStringLiteral("135790"))}),
              e.EmployeeID);
    QFile profile(QDir(ProgramFolder()).filePath(QStringLiteral("profile.xml")));
    // Runs only when the file can be opened. The bytes are read as UTF-16, hence half as many
    // characters as bytes; a search for the PIN in the raw bytes would miss it, because each digit
    // takes two of them.
    if (profile.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = profile.readAll();
        EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                         .contains(QStringLiteral("135790")));
    }

    std::vector<CEmployeeData> rows;
    ASSERT_GE(server.EmployeeList(1, 10, CollectInto<CEmployeeData>, &rows), 0);
    // The header record and one employee.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Password, QStringLiteral("135790")) << "read back for the page, which masks it";
}

// Each case sets a mark, updates with one kind of change and reads the mark again. A change can
// raise the mark but does not lower it, and an employee who has left stays at 2 whatever is
// changed.
TEST_F(Employees, UpdateRaisesAsTheChangeNeedsAndKeepsADeparture)
{
    CEmployeeData e = Person(QStringLiteral("Ann"), 5);
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    struct Case {
        const char* name;
        int before;
        quint32 changes;
        int after;
    };
    // A remark lifts 0 to 1, an access group lifts 1 to 3, and a department change leaves 0 as it
    // is.
    const Case cases[] = {
        {"remark", 0, EmployeeChange::Remark, 1},
        {"access group", 1, EmployeeChange::Group, 3},
        {"nothing for the controllers", 0, EmployeeChange::Department, 0},
        {"left stays left", 2, EmployeeChange::Group, 2},
    };
    for (const Case& c : cases) {
        // Needs no WHERE, as Ann is the only employee. Writing the mark here makes each case
        // independent of what the one before it left.
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = ?"), {c.before});
        e.ChangeMask = c.changes;
        ASSERT_EQ(server.EmployeeUpdate(e), 0) << c.name;
        EXPECT_EQ(Mark(e.EmployeeID), c.after) << c.name;
    }

    // His own card again: nothing rebound; a free card row is bound without a new row.
    const qint64 addNum = Int(QStringLiteral("SELECT AddNum FROM Card"));
    // AddNum tells one card row from another: if the update freed the card and bound a new row,
    // the number read back would no longer be the one noted above.
    e.ChangeMask = EmployeeChange::Card;
    ASSERT_EQ(server.EmployeeUpdate(e), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE EmployeeID = ?"), {e.EmployeeID}), addNum);
    // A card row without an EmployeeID is free. The 77 is chosen by the test, so finding it on
    // Ann's card afterwards proves this row was taken over and no second one inserted.
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, AddNum) VALUES (9, 0, 77)"));
    e.CardNumber = 9;
    e.ChangeMask = EmployeeChange::Card;
    ASSERT_EQ(server.EmployeeUpdate(e), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE EmployeeID = ?"), {e.EmployeeID}), 77);
    // Card 5 lost its owner but kept its row, and card 9 now belongs to Ann, which leaves one
    // ownerless card.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Card WHERE EmployeeID IS NULL")), 1) << "the old card is free";
}

// A face row has a mark of its own. Of the four marks, just 2 moves, to 3; raising 0 would cancel
// a removal, and raising 1 would lose the fact that the face is new.
TEST_F(Employees, ANameOrCardChangeMarksOnlyAFaceAlreadyOnTheTerminals)
{
    CEmployeeData e = Person(QStringLiteral("Ann"), 5);
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    // A new face must still be registered whole, and one to be removed must still go.
    const struct {
        const char* name;
        int before, after;
    } cases[] = {{"to be removed", 0, 0}, {"new", 1, 1}, {"registered", 2, 3}, {"changed", 3, 3}};
    for (const auto& c : cases) {
        Exec(QStringLiteral("DELETE FROM BioFeature"));
        Exec(QStringLiteral("INSERT INTO BioFeature (EmployeeID, Feature, FeatureKey, ModifyFlag) VALUES (?, 'f', 'k', ?)"),
             {e.EmployeeID, c.before});
        // Both changes run on the same row with no reset between them: "registered" goes from 2 to
        // 3 at the name and then stays at 3 at the card.
        for (const quint32 change : {EmployeeChange::Name, EmployeeChange::Card}) {
            e.ChangeMask = change;
            ASSERT_EQ(server.EmployeeUpdate(e), 0) << c.name;
            EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature")), c.after) << c.name << " " << change;
        }
    }
    // Losing a bound card does the same.
    Exec(QStringLiteral("UPDATE BioFeature SET ModifyFlag = 1"));
    // Card 5 is still Ann's. Her face is marked new, so reporting the card lost must leave it at
    // 1.
    ASSERT_GE(server.CardSetLost(5), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM BioFeature")), 1);
}

// Deletion has two gates, tested in order: the employee must have left, and his mark must show
// that the controllers no longer hold him. After that his row and photo go, while his events stay
// without an owner.
TEST_F(Employees, DeleteOnlyAfterRemovalAndOnlyInsidePhotos)
{
    QDir(ProgramFolder()).mkpath(QStringLiteral("Photos"));
    CEmployeeData e = Person(QStringLiteral("Leaver"));
    e.Photo = QStringLiteral("/somewhere/else/face.JPG");
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    // EmployeeAdd writes the stored photo name back into the record: the folders and the original
    // file name are dropped and the extension is kept as given, capitals included.
    EXPECT_EQ(e.Photo, QStringLiteral("00000000.JPG"));
    QFile photo(QDir(ProgramFolder()).filePath(QStringLiteral("Photos/00000000.JPG")));
    // An empty file is enough, because the test asks later only whether it exists.
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();

    EXPECT_EQ(server.EmployeeDel(e.EmployeeID), EmployeeError::NotLeft);
    ASSERT_EQ(server.EmployeeLeft(e.EmployeeID), 0);
    EXPECT_EQ(server.EmployeeDel(e.EmployeeID), EmployeeError::NotRemoved);
    // Mark 4 stands in for the download that removes him from the controllers; without it the
    // deletion ends with NotRemoved, as just seen.
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 4"));
    Exec(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, AriseTime) VALUES (1, ?, '2026-01-01 00:00:00')"),
         {e.EmployeeID});
    ASSERT_EQ(server.EmployeeDel(e.EmployeeID), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 0);
    // The event outlives the employee: its row is kept and its EmployeeID becomes NULL.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE EmployeeID IS NULL")), 1);
    EXPECT_FALSE(photo.exists());

    // A stored name that leaves the folder deletes nothing.
    QFile outside(QDir(ProgramFolder()).filePath(QStringLiteral("keep.txt")));
    // The file lies in the program folder, one level above Photos, which is just where
    // '../keep.txt' leads from there.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    CEmployeeData other = Person(QStringLiteral("Other"));
    ASSERT_EQ(server.EmployeeAdd(other), 0);
    // Written by SQL because EmployeeAdd replaces the photo name with its own, so this path could
    // not get into the row through it.
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 4, Photo = '../keep.txt'"));
    // The deletion itself still succeeds; the file is merely left alone.
    ASSERT_EQ(server.EmployeeDel(other.EmployeeID), 0);
    EXPECT_TRUE(outside.exists());
}

// Delete, Left and Return over many employees at once: each on his own, in order, until goOn
// says no; only the photos of the employees deleted go, once the deletes are stored.
TEST_F(Employees, ABatchDoesEachEmployeeOnHisOwnUntilToldToStop)
{
    QDir(ProgramFolder()).mkpath(QStringLiteral("Photos"));
    std::vector<int> ids;
    for (const char* name : {"Ann", "Ben", "Cid", "Dan"}) {
        CEmployeeData e = Person(QString::fromLatin1(name));
        ASSERT_EQ(server.EmployeeAdd(e), 0);
        ids.push_back(e.EmployeeID);
        Exec(QStringLiteral("UPDATE Employee SET Photo = ? WHERE EmployeeID = ?"),
             {QStringLiteral("p%1.jpg").arg(e.EmployeeID), e.EmployeeID});
        QFile photo(QDir(ProgramFolder()).filePath(QStringLiteral("Photos/p%1.jpg").arg(e.EmployeeID)));
        // The file is closed when the QFile goes out of scope at the end of the loop body, so
        // nothing holds it open when the batch deletes it.
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    }
    const auto photoKept = [](int id) { return QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("Photos/p%1.jpg").arg(id))); };
    const auto always = [] { return true; };
    std::vector<int> results;
    ASSERT_EQ(server.EmployeeBatch(CDataService::EmployeeStep::Leave, {ids[0], ids[1], ids[3]}, results, always), 0);
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
    // Dan is made ready for deletion like Ann, so if he is still there afterwards the reason can
    // only be that the batch stopped.
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 4 WHERE EmployeeID IN (?, ?)"), {ids[0], ids[3]});

    // Ben left but waits for the controllers, Cid has not left; goOn ends the batch before Dan.
    int asked = 0;
    // The counter answers yes, yes, no. Three results come back, so goOn is asked after an
    // employee is done: after Ann and Ben it goes on, after Cid it ends the batch.
    ASSERT_EQ(server.EmployeeBatch(CDataService::EmployeeStep::Delete, {ids[0], ids[1], ids[2], ids[3]}, results,
                                   [&] { return ++asked < 3; }),
              0);
    // One refusal does not end the batch, and the number of results tells how far it got: three
    // entries for four ids.
    EXPECT_EQ(results, (std::vector<int>{0, EmployeeError::NotRemoved, EmployeeError::NotLeft}));
    EXPECT_EQ(Ints(QStringLiteral("SELECT EmployeeID FROM Employee ORDER BY EmployeeID")),
              (std::vector<qint64>{ids[1], ids[2], ids[3]}));
    EXPECT_FALSE(photoKept(ids[0]));
    EXPECT_TRUE(photoKept(ids[1]));
    EXPECT_TRUE(photoKept(ids[3])) << "Dan was not tried";

    ASSERT_EQ(server.EmployeeBatch(CDataService::EmployeeStep::Return, {ids[1]}, results, always), 0);
    // Coming back raises Ben's mark to the level for credentials, since a leaver's are taken off
    // the controllers.
    EXPECT_EQ(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {ids[1]}), ModifyFlagRule::EmployeeCredentials);
}

// A filter left at its defaults lists those present; State 1 lists those who left and State 2
// both.
TEST_F(Employees, ListFiltersByStateGroupAndCard)
{
    CEmployeeData a = Person(QStringLiteral("Alma"), (qint64(1) << 32) + 1);
    CEmployeeData b = Person(QStringLiteral("Bert"));
    b.EmployeesID = 0;
    ASSERT_EQ(server.EmployeeAdd(a), 0);
    ASSERT_EQ(server.EmployeeAdd(b), 0);
    ASSERT_EQ(server.EmployeeLeft(b.EmployeeID), 0);
    struct Case {
        const char* name;
        CEmployeeFilter filter;
        std::vector<QString> names;
    };
    CEmployeeFilter present, left, all, group0, card;
    left.State = 1;
    all.State = 2;
    group0.State = 2;
    // Zero is a real group here, not a sign for "no filter": Bert was stored in group 0 and must
    // be the only one found.
    group0.EmployeesID = 0;
    // The filter takes the whole decimal number, 2^32 + 1 = 4294967297, although the table stores
    // it as high word 1 and low word 1.
    card.Card = QStringLiteral("4294967297");
    const Case cases[] = {
        {"present", present, {QStringLiteral("Alma")}},
        {"left", left, {QStringLiteral("Bert")}},
        {"all", all, {QStringLiteral("Alma"), QStringLiteral("Bert")}},
        {"group 0", group0, {QStringLiteral("Bert")}},
        {"card 2^32 + 1", card, {QStringLiteral("Alma")}},
    };
    for (const Case& c : cases) {
        std::vector<CEmployeeData> rows;
        ASSERT_GE(server.EmployeeList(0, 0, CollectInto<CEmployeeData>, &rows, &c.filter), 0) << c.name;
        std::vector<QString> names;
        // Starts at 1 to pass over the header record.
        for (size_t i = 1; i < rows.size(); ++i)
            names.push_back(rows[i].EmployeeName);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

// The rows of an employee list as the pane tells them apart: the employee and his card.
using EmployeeRows = std::vector<std::pair<int, qint64>>;

struct EmployeePage {
    // Both stay at -1 when not even a header arrived, which no comparison with a real page can
    // match.
    int page = -1, pages = -1;
    EmployeeRows rows;
};

EmployeePage ListEmployeePage(CAcServer& server, int page, int pageSize, const CEmployeeFilter& filter)
{
    std::vector<CEmployeeData> records;
    // EXPECT, not ASSERT, because ASSERT returns without a value and this function has one to
    // return.
    EXPECT_GE(server.EmployeeList(page, pageSize, CollectInto<CEmployeeData>, &records, &filter), 0);
    EmployeePage listed;
    if (records.empty())
        return listed;
    // The header record reuses two employee fields: DepartmentID carries the page shown and
    // EmployeesID the number of pages.
    listed.page = records.front().DepartmentID;
    listed.pages = records.front().EmployeesID;
    for (size_t i = 1; i < records.size(); ++i)
        listed.rows.emplace_back(records[i].EmployeeID, records[i].CardNumber);
    return listed;
}

// The unpaged list is taken as the truth and each page is compared with the matching slice of it.
// This catches a page query that orders ties differently from the whole list, which would repeat
// or drop rows at page borders.
TEST_F(Employees, ListPagesAreSlicesOfTheWholeListInItsOrder)
{
    // Names that tie (also in another case), ids not in name order, employees present and left,
    // without a department or card, in two groups.
    const char* const names[] = {"Cy", "ann", "Bob", "Ann", "Dee", "Bob", "Ann", "Eli", "ANN", "Bob", "Cy", "Fay", "Ann"};
    const int count = int(std::size(names));
    for (int i = 0; i < count; ++i) {
        // Ids run down from 40 to 4 in steps of 3, so the order of insertion is the reverse of the
        // order by id.
        const int id = 40 - 3 * i;
        // Marks 2 and 4 are those of people who have left. The formula gives six present (i = 0,
        // 3, 4, 7, 9, 12) and seven left.
        const int flag = i % 5 == 1 ? 4 : i % 4 == 2 ? 2 : i % 3;
        // Inserted directly, because EmployeeAdd refuses a second employee with the same name and
        // code and the ids have to be chosen here.
        Exec(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName, DepartmentID, EmployeesID, ModifyFlag) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {id, QString::fromLatin1(names[i]), i % 3 == 0 ? QVariant() : QVariant(i % 3), i % 2, flag});
        // Ids 31, 19 and 7 get no card. The other numbers set the top bit of the low word, so
        // reading that word as signed would show up as a different card number.
        if (i % 4 != 3)
            Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (?, ?, ?)"),
                 {CardLowWord(0x8000'0000 + id), CardHighWord(0x8000'0000 + id), id});
    }
    // Must not add a row to the list: the full list is checked to have exactly one row per
    // employee.
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh) VALUES (5, 0)")); // without an owner

    CEmployeeFilter present, left, all, ann, department, group;
    left.State = 1;
    all.State = 2;
    ann.State = 2;
    ann.Name = QStringLiteral("an");
    // State is left at its default here, so this filter gives those present in department 1: ids
    // 28 and 19.
    department.DepartmentID = 1;
    group.State = 2;
    group.EmployeesID = 1;
    const std::pair<const char*, CEmployeeFilter> filters[] = {{"present", present}, {"left", left},
                                                               {"all", all},         {"name", ann},
                                                               {"department", department}, {"group", group}};
    auto compare = [&](const char* stage) {
        for (const auto& [name, filter] : filters) {
            const EmployeePage whole = ListEmployeePage(server, 1, 0, filter);
            ASSERT_FALSE(whole.rows.empty()) << stage << ", " << name;
            for (const int size : {1, 3}) {
                // Rounds up: 13 rows at 3 a page make (13 + 2) / 3 = 5 pages.
                const int pages = (int(whole.rows.size()) + size - 1) / size;
                // First, next, middle, last, a jump back, past the last.
                for (const int asked : {1, 2, (pages + 1) / 2, -1, pages / 3 + 1, pages + 4}) {
                    const EmployeePage page = ListEmployeePage(server, asked, size, filter);
                    // Anything outside 1 to pages shows the last page: with 5 pages, -1 and 9 both
                    // give 5. When there is a single page, asking for 2 gives 1.
                    const int shown = asked >= 1 && asked <= pages ? asked : pages;
                    EXPECT_EQ(page.pages, pages) << stage << ", " << name << ", size " << size;
                    ASSERT_EQ(page.page, shown) << stage << ", " << name << ", page " << asked;
                    // The last page may be short: page 5 of 13 rows starts at 12 and ends at
                    // min(13, 15) = 13, one row.
                    const EmployeeRows slice(whole.rows.begin() + (shown - 1) * size,
                                           whole.rows.begin() + std::min<size_t>(whole.rows.size(), shown * size));
                    EXPECT_EQ(page.rows, slice) << stage << ", " << name << ", size " << size << ", page " << asked;
                }
            }
        }
    };
    compare("one card each");
    // The whole list: names without regard to case, ties by id; the employee without a card too.
    const EmployeePage every = ListEmployeePage(server, 1, 0, all);
    ASSERT_EQ(every.rows.size(), size_t(count));
    // ann, Ann and ANN compare equal, so the id decides, lowest first. Id 31 has no card and is
    // still listed, with kNoCardNumber.
    const EmployeeRows anns = {{4, 0x8000'0000 + 4}, {16, 0x8000'0000 + 16}, {22, 0x8000'0000 + 22}, {31, kNoCardNumber},
                             {37, 0x8000'0000 + 37}};
    EXPECT_EQ(EmployeeRows(every.rows.begin(), every.rows.begin() + 5), anns);
    // Employees with two cards have a row for each: the pages still cut the same list.
    for (const int id : {37, 22})
        Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (?, 0, ?)"), {id, id});
    // With one row a page, the two cards of one employee fall on different pages, so the order
    // between his cards has to be fixed as well.
    compare("two cards for some");
    EXPECT_EQ(ListEmployeePage(server, 1, 0, all).rows.size(), size_t(count + 2));
}

} // namespace
} // namespace access_test
