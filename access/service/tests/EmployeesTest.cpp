// Employees: checks, change marks, card binding, the protected PIN, the list, and deletion.
#include "ServiceTestSupport.h"

#include "access/service/AcServer.h"
#include "access/service/PinSecret.h"
#include "core/crypto/DataProtection.h"

#include <QDir>
#include <QFile>

namespace access_test {
namespace {

class Employees : public ServiceDatabase {
protected:
    void SetUp() override
    {
        ServiceDatabase::SetUp();
        SetDataProtectionKeyFile(QDir(ProgramFolder()).filePath(QStringLiteral("datakey.bin")));
    }
    void TearDown() override
    {
        SetDataProtectionKeyFile(QString());
        ServiceDatabase::TearDown();
    }
    CEmployeeData Person(const QString& name, qint64 card = -1, const QString& pin = QString())
    {
        CEmployeeData e;
        e.EmployeeName = name;
        e.CardNumber = card;
        e.Password = pin;
        return e;
    }
    int Mark(int id) { return int(Int(QStringLiteral("SELECT ModifyFlag FROM Employee WHERE EmployeeID = ?"), {id})); }

    CAcServer server;
};

TEST_F(Employees, AddChecksAndMarks)
{
    struct Case {
        const char* name;
        CEmployeeData record;
        int result;
        quint32 flags;
        int mark;
    };
    CEmployeeData nfc = Person(QStringLiteral("Nfc"));
    nfc.NFCNumber = 77;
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
        CEmployeeData e = c.record;
        EXPECT_EQ(server.EmployeeAdd(e), c.result) << c.name;
        EXPECT_EQ(e.ErrorFlags, c.flags) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(Mark(e.EmployeeID), c.mark) << c.name;
        }
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 4);
    EXPECT_EQ(Int(QStringLiteral("SELECT CardHigh * 10 + CardLow FROM Card")), 11);
}

TEST_F(Employees, PinIsStoredProtectedWithItsLookupKey)
{
    CEmployeeData e = Person(QStringLiteral("Pin"), -1, QStringLiteral("135790"));
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    const QString stored = Text(QStringLiteral("SELECT Password FROM Employee"));
    EXPECT_FALSE(stored.contains(QStringLiteral("135790")));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$enc1$")));
    EXPECT_EQ(Text(QStringLiteral("SELECT PinKey FROM Employee")), PinLookupKey(QStringLiteral("135790")));
    EXPECT_NE(PinLookupKey(QStringLiteral("135790")), PinLookupKey(QStringLiteral("135791")));
    EXPECT_EQ(Int(QStringLiteral("SELECT EmployeeID FROM Employee WHERE PinKey = ?"), {PinLookupKey(QStringLiteral("135790"))}),
              e.EmployeeID);
    QFile profile(QDir(ProgramFolder()).filePath(QStringLiteral("profile.xml")));
    if (profile.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = profile.readAll();
        EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                         .contains(QStringLiteral("135790")));
    }

    std::vector<CEmployeeData> rows;
    ASSERT_GE(server.EmployeeList(1, 10, CollectInto<CEmployeeData>, &rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Password, QStringLiteral("135790")) << "read back for the page, which masks it";
}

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
    const Case cases[] = {
        {"remark", 0, EmployeeChange::Remark, 1},
        {"access group", 1, EmployeeChange::Group, 3},
        {"nothing for the controllers", 0, EmployeeChange::Department, 0},
        {"left stays left", 2, EmployeeChange::Group, 2},
    };
    for (const Case& c : cases) {
        Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = ?"), {c.before});
        e.ChangeMask = c.changes;
        ASSERT_EQ(server.EmployeeUpdate(e), 0) << c.name;
        EXPECT_EQ(Mark(e.EmployeeID), c.after) << c.name;
    }

    // His own card again: nothing rebound; a free card row is bound without a new row.
    const qint64 addNum = Int(QStringLiteral("SELECT AddNum FROM Card"));
    e.ChangeMask = EmployeeChange::Card;
    ASSERT_EQ(server.EmployeeUpdate(e), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE EmployeeID = ?"), {e.EmployeeID}), addNum);
    Exec(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, AddNum) VALUES (9, 0, 77)"));
    e.CardNumber = 9;
    e.ChangeMask = EmployeeChange::Card;
    ASSERT_EQ(server.EmployeeUpdate(e), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT AddNum FROM Card WHERE EmployeeID = ?"), {e.EmployeeID}), 77);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Card WHERE EmployeeID IS NULL")), 1) << "the old card is free";
}

TEST_F(Employees, DeleteOnlyAfterRemovalAndOnlyInsidePhotos)
{
    QDir(ProgramFolder()).mkpath(QStringLiteral("Photos"));
    CEmployeeData e = Person(QStringLiteral("Leaver"));
    e.Photo = QStringLiteral("/somewhere/else/face.JPG");
    ASSERT_EQ(server.EmployeeAdd(e), 0);
    EXPECT_EQ(e.Photo, QStringLiteral("00000000.JPG"));
    QFile photo(QDir(ProgramFolder()).filePath(QStringLiteral("Photos/00000000.JPG")));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();

    EXPECT_EQ(server.EmployeeDel(e.EmployeeID), EmployeeError::NotLeft);
    ASSERT_EQ(server.EmployeeLeft(e.EmployeeID), 0);
    EXPECT_EQ(server.EmployeeDel(e.EmployeeID), EmployeeError::NotRemoved);
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 4"));
    Exec(QStringLiteral("INSERT INTO EventRecord (EventType, EmployeeID, AriseTime) VALUES (1, ?, '2026-01-01 00:00:00')"),
         {e.EmployeeID});
    ASSERT_EQ(server.EmployeeDel(e.EmployeeID), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Employee")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE EmployeeID IS NULL")), 1);
    EXPECT_FALSE(photo.exists());

    // A stored name that leaves the folder deletes nothing.
    QFile outside(QDir(ProgramFolder()).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    CEmployeeData other = Person(QStringLiteral("Other"));
    ASSERT_EQ(server.EmployeeAdd(other), 0);
    Exec(QStringLiteral("UPDATE Employee SET ModifyFlag = 4, Photo = '../keep.txt'"));
    ASSERT_EQ(server.EmployeeDel(other.EmployeeID), 0);
    EXPECT_TRUE(outside.exists());
}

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
    group0.EmployeesID = 0;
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
        for (size_t i = 1; i < rows.size(); ++i)
            names.push_back(rows[i].EmployeeName);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

} // namespace
} // namespace access_test
