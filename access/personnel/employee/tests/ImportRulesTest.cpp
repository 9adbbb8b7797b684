// The import's settings limits and the row rules that need no database.
#include "access/personnel/employee/EmpImportParam.h"
#include "access/personnel/employee/ImportRowParser.h"

#include <QDate>
#include <gtest/gtest.h>

#include <map>

using namespace employee_import;

namespace {

// Runs the map through the same lookup callback that ApplyStored takes. A key missing from the map
// gives nullopt, which leaves the default in place.
CEmpImportParam Stored(const std::map<QString, QString>& values)
{
    CEmpImportParam param;
    param.ApplyStored([&values](const QString& key) -> std::optional<QString> {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<QString>(found->second);
    });
    return param;
}

} // namespace

TEST(EmpImportParam, StoredValuesAreBounded)
{
    struct Case {
        std::map<QString, QString> stored;
        quint32 start, end;
        quint8 name, card, addDepartment, cardFormat, groupType;
        int groupId;
    };
    // The first row gives the defaults, and the others change just what their keys touch. Start is
    // bounded before end is compared with it: 70000 becomes 65536, and the end of 3 is then raised
    // to 65536 too. A negative end goes to the upper limit, whereas a negative EName goes to 0.
    // GroupID has no lower bound at zero, so -7 is kept.
    const Case cases[] = {
        {{}, 1, 65536, 2, 5, 0, 0, 0, 2},
        {{{"StartLine", "0"}, {"EndLine", "-1"}}, 1, 65536, 2, 5, 0, 0, 0, 2},      // negative end: too large
        {{{"StartLine", "70000"}, {"EndLine", "3"}}, 65536, 65536, 2, 5, 0, 0, 0, 2},
        {{{"StartLine", "10"}, {"EndLine", "4"}}, 10, 10, 2, 5, 0, 0, 0, 2},         // end follows start
        {{{"EName", "-3"}, {"Card", "21"}, {"AddDepartment", "2"}}, 1, 65536, 0, 20, 1, 0, 0, 2},
        {{{"CardFormat", "3"}, {"GroupType", "9"}, {"GroupID", "-7"}}, 1, 65536, 2, 5, 0, 2, 2, -7},
        {{{"CardFormat", "x"}}, 1, 65536, 2, 5, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        const CEmpImportParam p = Stored(c.stored);
        // The map is sorted by key, so the label is the alphabetically first key, not the first
        // one written: the second, third and fourth cases all print EndLine. Tell them apart by
        // the expected values in the failure message.
        const std::string label = c.stored.empty() ? "defaults" : c.stored.begin()->first.toStdString();
        EXPECT_EQ(p.StartLine, c.start) << label;
        EXPECT_EQ(p.EndLine, c.end) << label;
        EXPECT_EQ(p.EName, c.name) << label;
        EXPECT_EQ(p.Card, c.card) << label;
        EXPECT_EQ(p.AddDepartment, c.addDepartment) << label;
        EXPECT_EQ(p.CardFormat, c.cardFormat) << label;
        EXPECT_EQ(p.GroupType, c.groupType) << label;
        EXPECT_EQ(p.GroupID, c.groupId) << label;
    }
}

TEST(EmpImportParam, HighestColumnCountsTheGroupOnlyFromAColumn)
{
    // With Sex and Birthday at 0, the default Card column, 5, is the highest left. Group is set to
    // 15 from the start, yet it counts only once GroupType says the group is read from a column.
    CEmpImportParam p;
    p.Sex = 0;
    p.Birthday = 0;
    p.Group = 15;
    EXPECT_EQ(p.HighestColumn(), 5);
    p.GroupType = ImportGroupType::FromColumn;
    EXPECT_EQ(p.HighestColumn(), 15);
}

TEST(ImportRowRules, Birthdays)
{
    struct Case {
        const char* text;
        int order;
        QDate date;   // invalid: refused
    };
    // Both ends of the accepted range are tried from either side: 1752-12-31 is refused and
    // 1753-01-01 taken, 9999-12-31 taken and 10000-01-01 refused. Day and month need no leading
    // zero, as 2024-2-29 shows, but all three parts must be there and be numbers.
    const Case cases[] = {
        {"29/02/2023", ImportDateFormat::DayMonthYear, {}},
        {"29/02/2024", ImportDateFormat::DayMonthYear, {2024, 2, 29}},
        {"02/29/2024", ImportDateFormat::MonthDayYear, {2024, 2, 29}},
        {"2024-2-29", ImportDateFormat::YearMonthDay, {2024, 2, 29}},
        {"1900-02-29", ImportDateFormat::YearMonthDay, {}},   // divisible by 100, not by 400
        {"2000-02-29", ImportDateFormat::YearMonthDay, {2000, 2, 29}},
        {"1752-12-31", ImportDateFormat::YearMonthDay, {}},
        {"1753-01-01", ImportDateFormat::YearMonthDay, {1753, 1, 1}},
        {"9999-12-31", ImportDateFormat::YearMonthDay, {9999, 12, 31}},
        {"10000-01-01", ImportDateFormat::YearMonthDay, {}},
        {"2020-04-31", ImportDateFormat::YearMonthDay, {}},
        {"2020-13-01", ImportDateFormat::YearMonthDay, {}},
        {"2020-1", ImportDateFormat::YearMonthDay, {}},
        {"2020-a-01", ImportDateFormat::YearMonthDay, {}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // The separator is looked for in the text first, with the hyphen as fallback, which is why
        // the slash dates parse here as well.
        const auto date = ParseBirthday(text, c.order, BirthdaySeparator(text, QLatin1Char('-')));
        // A refused text becomes a null QDate, which equals the empty dates in the table.
        EXPECT_EQ(date.value_or(QDate()), c.date) << c.text;
    }
}

TEST(ImportRowRules, SeparatorIsCarriedFromRowToRow)
{
    // Columns count from 1, so Birthday is the first cell and EName the second. Sex and Card at 0
    // are left out, and the two-cell rows below are enough.
    CEmpImportParam param;
    param.Birthday = 1;
    param.EName = 2;
    param.Sex = 0;
    param.Card = 0;
    param.DateFormat = ImportDateFormat::DayMonthYear;
    ImportRowParser parser(param, {QStringLiteral("Male"), QStringLiteral("Female")});
    EXPECT_EQ(parser.separator(), QLatin1Char('-'));
    // Day comes first in this order, so 01/02 is the first of February. The parser keeps the slash
    // for later rows, so the calls below depend on their sequence.
    EXPECT_EQ(parser.parse({QStringLiteral("01/02/1990"), QStringLiteral("A")}, 1).birthday, "1990-02-01");
    EXPECT_EQ(parser.separator(), QLatin1Char('/'));
    // No separator in the text: the one of the row before is used (and the text is refused).
    EXPECT_TRUE(parser.parse({QStringLiteral("01.02.1990"), QStringLiteral("B")}, 2).refused());
    EXPECT_EQ(parser.separator(), QLatin1Char('/'));
    // A separator found in the text replaces the carried one, even straight after a refused row.
    EXPECT_EQ(parser.parse({QStringLiteral("3-4-1991"), QStringLiteral("C")}, 3).birthday, "1991-04-03");
    EXPECT_EQ(parser.separator(), QLatin1Char('-'));
    // A date cell is year-month-day whatever the order says, and carries no separator.
    EXPECT_EQ(parser.parse({QDate(1985, 7, 9), QStringLiteral("D")}, 4).birthday, "1985-07-09");
    EXPECT_EQ(parser.separator(), QLatin1Char('-'));
}

TEST(ImportRowRules, Genders)
{
    // The first word stands for 0 and the second for 1, matched without regard to case.
    const std::pair<QString, QString> words{QStringLiteral("Male"), QStringLiteral("Female")};
    struct Case {
        QVariant cell;
        int format;
        int gender;                        // -1: refused
        bool numbersMayBeBooleans = false;   // the .xls reader gives boolean cells as 0 and 1
    };
    // In the text "' male" the apostrophe shields the space from trimming; removing it leaves "
    // male", which matches neither word. Under Words a real boolean cell is still accepted, true
    // giving 0, though the text TRUE is refused. With numbersMayBeBooleans set, 0 and 1 are read
    // as booleans but 2 is still refused.
    const Case cases[] = {
        {QStringLiteral(" male "), ImportSexFormat::Words, 0},
        {QStringLiteral("FEMALE"), ImportSexFormat::Words, 1},
        {QStringLiteral("Fe'male"), ImportSexFormat::Words, 1},
        {QStringLiteral(" 'male"), ImportSexFormat::Words, 0},   // trimmed, then the apostrophes go
        {QStringLiteral("' male"), ImportSexFormat::Words, -1},
        {QStringLiteral("TRUE"), ImportSexFormat::Words, -1},
        {QStringLiteral("true"), ImportSexFormat::TrueIsZero, 0},
        {QStringLiteral("False"), ImportSexFormat::TrueIsZero, 1},
        {QStringLiteral("TRUE"), ImportSexFormat::TrueIsOne, 1},
        {QStringLiteral("Male"), ImportSexFormat::TrueIsOne, -1},
        {true, ImportSexFormat::TrueIsOne, 1},
        {false, ImportSexFormat::TrueIsOne, 0},
        {true, ImportSexFormat::Words, 0},
        // A number is no boolean: the row is refused.
        {qlonglong(1), ImportSexFormat::TrueIsZero, -1},
        {qlonglong(0), ImportSexFormat::TrueIsOne, -1},
        {1.0, ImportSexFormat::TrueIsOne, -1},
        {qlonglong(1), ImportSexFormat::Words, -1},
        // Unless the reader cannot tell a boolean cell from one.
        {qlonglong(1), ImportSexFormat::TrueIsZero, 0, true},
        {qlonglong(0), ImportSexFormat::TrueIsOne, 0, true},
        {qlonglong(2), ImportSexFormat::TrueIsOne, -1, true},
        {QVariant(), ImportSexFormat::Words, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGender(c.cell, c.format, words, c.numbersMayBeBooleans).value_or(-1), c.gender)
            << c.cell.toString().toStdString() << " format " << c.format << " numbers as booleans "
            << c.numbersMayBeBooleans;
}

TEST(ImportRowRules, Cards)
{
    struct Case {
        const char* text;
        int format;
        // 64 bits wide because the largest card, 1099511627775 or 2^40 - 1, doesn't fit an int.
        qint64 card;   // -1: refused
    };
    // Decimal reading stops at the first non-digit, so "007 04321" gives 7, while Hex refuses the
    // whole text for one bad character. The twenty nines exceed even 64 bits and must be refused,
    // not wrapped round. ReversedHex pads an odd length on the left and then swaps whole bytes:
    // ABC becomes 0A BC, read as BC 0A. Six bytes are one too many.
    const Case cases[] = {
        {"1099511627775", ImportCardFormat::Decimal, 1099511627775},
        {"1099511627776", ImportCardFormat::Decimal, -1},
        {"123abc", ImportCardFormat::Decimal, 123},      // reading stops at the first non-digit
        {"abc", ImportCardFormat::Decimal, -1},          // no digit: no card 0
        {"0", ImportCardFormat::Decimal, -1},
        {"99999999999999999999", ImportCardFormat::Decimal, -1},
        {"00704321", ImportCardFormat::Decimal, 704321}, // a decimal number, not a facility code and number
        {"007 04321", ImportCardFormat::Decimal, 7},
        {"FFFFFFFFFF", ImportCardFormat::Hex, 0xFFFFFFFFFF},
        {"fffffffffff", ImportCardFormat::Hex, -1},
        {"1G", ImportCardFormat::Hex, -1},
        {"ABC", ImportCardFormat::ReversedHex, 0xBC0A},
        {"A1B2C3", ImportCardFormat::ReversedHex, 0xC3B2A1},
        {"A1B2C3D4E5F6", ImportCardFormat::ReversedHex, -1},
    };
    for (const Case& c : cases) {
        const auto card = ParseImportCard(QString::fromLatin1(c.text), c.format);
        // -1 can't be mistaken for a card, since accepted numbers run from 1 to 2^40 - 1.
        EXPECT_EQ(card ? qint64(*card) : -1, c.card) << c.text << " format " << c.format;
    }
}

TEST(ImportRowRules, CellsAreCleanedAndCut)
{
    EXPECT_EQ(CleanCell(QStringLiteral("  O'Brien' "), 100), "OBrien");
    EXPECT_EQ(CleanCell(QStringLiteral("abcdef"), 3), "abc");
    // Trimmed, cut, then stripped of apostrophes, in that order.
    EXPECT_EQ(CleanCell(QStringLiteral("' Smith"), 100), " Smith");
    EXPECT_EQ(CleanCell(QStringLiteral(" ' Smith '  "), 100), " Smith ");
    // The limit applies before the apostrophes go: the cut leaves "a'b", which then shrinks to
    // "ab", so a result can be shorter than the limit though more text followed.
    EXPECT_EQ(CleanCell(QStringLiteral("a'bcdef"), 3), "ab");
    // A character beyond the 16-bit range is kept whole or left out, never cut in half.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The character takes two UTF-16 units, making the text 4 long. A limit of 3 would fall
    // between the two, so both are dropped.
    EXPECT_EQ(CleanCell(QStringLiteral("ab") + smile, 3), "ab");
    EXPECT_EQ(CleanCell(QStringLiteral("ab") + smile, 4), QStringLiteral("ab") + smile);
    // Numeric cells become plain digits: the largest card number keeps all 13, and a whole double
    // gets no decimal point or exponent.
    EXPECT_EQ(CleanCell(qlonglong(1099511627775), 30), "1099511627775");
    EXPECT_EQ(CleanCell(12345.0, 30), "12345");
    EXPECT_EQ(CleanCell(QVariant(), 30), "");
    EXPECT_EQ(CleanCell(QDate(2001, 2, 3), 30), "2001-02-03");
}
