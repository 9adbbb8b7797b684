#include "DataBaseTestSupport.h"

#include "tests/support/XlsTestWriter.h"

#include <QDate>

namespace {

// Sheet "Staff", 6 rows × 5 columns used (A..E), the way an employee list looks.
QVector<XlsTestSheet> StaffWorkbook()
{
    XlsTestSheet staff{QStringLiteral("Staff"), {}};
    staff.rows = {
        {QStringLiteral("List of staff")},
        {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Card"), QStringLiteral("Born"),
         QStringLiteral("Male")},
        {QStringLiteral("Zoë O'Neil"), 1001, 12345678901.0, QDate(1980, 2, 29), true},
        {QStringLiteral("李小龍"), QStringLiteral("A-7"), 2.5, QStringLiteral("1975/12/01"), false},
        {QStringLiteral("Nobody"), QVariant(), -3, QVariant(), QVariant()},
        {QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("last")},
    };
    XlsTestSheet other{QStringLiteral("Другой $ лист"), {{QStringLiteral("only")}}};
    return {staff, other};
}

class Workbook : public TempProgramFolder {
protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        path = Path("staff.xls");
        ASSERT_TRUE(WriteXlsWorkbook(path, StaffWorkbook()));
        ASSERT_EQ(book.Open(path, 0, DbKind::Workbook), 0);
    }

    int Count(const QString& range)
    {
        const int rc = book.Query(QStringLiteral("select count(*) from [%1]").arg(range), 0, 1);
        return rc < 0 ? rc : book.GetField(0).toInt();
    }

    QString path;
    CDataBase book;
};

} // namespace

TEST_F(Workbook, CountsRowsOfARangeWithinTheUsedPartOfTheSheet)
{
    struct Case { const char* range; int rows; };
    const Case cases[] = {
        {"Staff$A1:T65536", 6}, {"Staff$A3:T65536", 4}, {"Staff$A2:B3", 2},
        {"Staff$A7:T65536", 0}, {"staff$a1:t65536", 6}, {"Staff$", 6}, {"Другой $ лист$A1:T65536", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count(QString::fromUtf8(c.range)), c.rows) << c.range;
    EXPECT_EQ(book.GetColumnCounts(), 1);
}

TEST_F(Workbook, ServesCellsAsTextRowByRow)
{
    ASSERT_EQ(book.Query("select * from [Staff$A3:T20]", 0, 1), 0);
    EXPECT_EQ(book.GetColumnCounts(), 5);  // the sheet uses A..E only
    EXPECT_EQ(book.GetCount(), -1);

    const QStringList expected[] = {
        {"Zoë O'Neil", "1001", "12345678901", "1980-02-29", "1"},
        {"李小龍", "A-7", "2.5", "1975/12/01", "0"},
        {"Nobody", "", "-3", "", ""},
        {"", "", "", "", "last"},
    };
    int row = 0;
    for (; book.HasData(1); ++row) {
        ASSERT_LT(row, 4);
        for (int c = 0; c < 5; ++c) {
            const QVariant cell = book.GetField(c);
            EXPECT_EQ(cell.typeId(), QMetaType::QString) << row << "," << c;
            EXPECT_EQ(cell.toString(), expected[row][c]) << row << "," << c;
            EXPECT_EQ(book.IsNullField(c), expected[row][c].isEmpty() ? 1 : 0) << row << "," << c;
        }
        EXPECT_EQ(book.GetField("F1"), book.GetField(0));
        EXPECT_FALSE(book.GetField(5).isValid());
        ASSERT_EQ(book.MoveNext(), 0);
    }
    EXPECT_EQ(row, 4);
    EXPECT_EQ(book.MoveNext(), DbError::Failed);

    ASSERT_EQ(book.Query("select * from [Staff$B4:C5]", 3, 1), 0);
    EXPECT_EQ(book.GetCount(), 2);
    ASSERT_EQ(book.GotoPage(1, 1), 0);
    EXPECT_EQ(book.GetField(1).toString(), "-3");
    EXPECT_EQ(book.MoveFirst(), 1);
    EXPECT_EQ(book.GetField(0).toString(), "A-7");
}

TEST_F(Workbook, RefusesWhatItDoesNotUnderstand)
{
    const char* refused[] = {
        "select * from [Missing$A1:T10]",
        "select Name from [Staff$A1:T10]",
        "select * from [Staff$A10:T1]",
        "select * from [Staff$A0:T1]",
        "select * from [Staff$A1:T70000]",
        "delete from [Staff$A1:T10]",
        "select * from Staff",
    };
    for (const char* sql : refused) {
        EXPECT_EQ(book.Query(sql, 0, 1), DbError::Failed) << sql;
        EXPECT_EQ(book.HasData(0), 0) << sql;
    }
    EXPECT_EQ(book.Excute("update [Staff$A1:A1] set F1 = 'x'"), DbError::Failed);
    EXPECT_EQ(book.TransBegin(), DbError::TransactionFailed);
    ASSERT_EQ(book.Query("select * from [Staff$A1:A1]", 0, 1), 0);
    EXPECT_EQ(book.UpdateField("F1", "x"), DbError::Failed);

    std::atomic<int> stop = 1;
    CDataBase stopped(&stop);
    ASSERT_EQ(stopped.Open(path, 0, DbKind::Workbook), 0);
    EXPECT_EQ(stopped.Query("select count(*) from [Staff$A1:T65536]", 0, 1), DbError::Stopped);
}
