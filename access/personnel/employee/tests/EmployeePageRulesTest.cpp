// The employee page's rules without widgets: card texts, the validity question, the photo rule
// and the identity-card reader's record.
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/employee/EmployeePageRules.h"

#include <gtest/gtest.h>

namespace {

using namespace employee_page;

// Both functions get the raw typed text, so each must cope with spaces and leading zeros by
// itself. The largest number accepted here is 1099511627774, which is 0xFFFFFFFFFE; one more is
// refused. In format 1 the last five digits are the low part: 704321 splits into 7 and 04321,
// giving 7 * 65536 + 4321 = 463073, while 799999 is refused because 99999 does not fit in 16 bits.
TEST(EmployeePageRules, CardTextsAndTheCardsTheyName)
{
    struct Case {
        const char* typed;
        int format;
        const char* shown;   // after the edit
        qint64 card;         // -1 none, -2 refused
    };
    // A number that names no card stays as typed and is refused: it never becomes another card.
    const Case cases[] = {
        {"0", 0, "0", -2},
        {"9999999999999", 0, "9999999999999", -2},
        {"99999999999999999999", 0, "99999999999999999999", -2},
        {"1099511627774", 0, "1099511627774", 0xFFFFFFFFFE},
        {"1099511627775", 0, "1099511627775", -2},
        {"0042", 0, "42", 42},
        {" 42 ", 0, "42", 42},
        {"00704321", 1, "704321", 7 * 65536 + 4321},
        {"00799999", 1, "799999", -2},
        {"00704321", 2, "704321", 704321},   // only format 1 reads typed digits as facility
        {"00799999", 2, "799999", 799999},
        {"", 0, "", -1},
        {"   ", 1, "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizedCardText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.shown)) << c.typed;
        // Starts at 0, a value no row expects, so an empty text passes only if the call itself
        // writes -1.
        qint64 card = 0;
        const int r = CardOfRowText(QString::fromLatin1(c.typed), c.format, card);
        // -2 is only this table's mark for a refusal. Such rows check for a negative result and
        // leave the card value open.
        if (c.card == -2)
            EXPECT_LT(r, 0) << c.typed;
        else
            EXPECT_EQ(card, c.card) << c.typed;
    }
}

TEST(EmployeePageRules, PinAndSecondCard)
{
    // An empty PIN is accepted, meaning none was set; otherwise the five- and seven-digit rows
    // bracket the accepted length of six.
    EXPECT_TRUE(PinAccepted(QString()));
    EXPECT_TRUE(PinAccepted(QStringLiteral("123456")));
    EXPECT_FALSE(PinAccepted(QStringLiteral("12345")));
    EXPECT_FALSE(PinAccepted(QStringLiteral("1234567")));
    // -1 stands for no card, so the rule fires only when a second card exists and the first does
    // not; two empty rows are fine.
    EXPECT_TRUE(SecondCardWithoutFirst(-1, 77));
    EXPECT_FALSE(SecondCardWithoutFirst(5, 77));
    EXPECT_FALSE(SecondCardWithoutFirst(-1, -1));
}

TEST(EmployeePageRules, AValidityBeforeTheCurrentHourAsks)
{
    // A fixed time keeps the result independent of the clock. Its minutes are not zero, so
    // 10:00:00 is already past yet must not ask: the limit is the start of the hour, not the
    // moment itself.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 30, 15));
    struct Case {
        QTime valid;
        QDate day;
        bool asks;
    };
    const Case cases[] = {
        {QTime(10, 0, 0), now.date(), false},     // the current hour
        {QTime(10, 59, 59), now.date(), false},
        {QTime(9, 59, 0), now.date(), true},
        {QTime(11, 0, 0), now.date(), false},
        {QTime(10, 0, 0), now.date().addDays(-1), true},
    };
    // The last row has the current hour on the previous day, so comparing hours without the date
    // would fail.
    for (const Case& c : cases)
        EXPECT_EQ(ValidityAsks(QDateTime(c.day, c.valid), now), c.asks) << c.valid.toString().toStdString();
}

TEST(EmployeePageRules, ThePhotoCountsAsChanged)
{
    struct Case {
        const char* path;
        const char* stored;
        bool newRecord;
        bool changed;
    };
    // For an existing record the path is compared with the stored one ignoring case; a new record
    // counts as changed even when both are equal.
    const Case cases[] = {
        {"/p/Photos/0000000a.jpg", "/p/Photos/0000000A.JPG", false, false},   // the same file in other case
        {"", "/p/Photos/0000000a.jpg", false, true},                          // cleared
        {"/p/Photos/0000000a.jpg", "/p/Photos/0000000a.jpg", false, false},   // the stored file again
        {"/p/Photos/0000000a.jpg", "/p/Photos/0000000a.jpg", true, true},     // a new record
        {"/home/me/ann.png", "", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoChanged(QString::fromLatin1(c.path), QString::fromLatin1(c.stored), c.newRecord), c.changed)
            << c.path;
}

// A reader record with each text written at its place (UTF-16LE, NUL-terminated when it fits).
QByteArray ReaderRecord(const QString& name, const QString& birth, const QString& address, const QString& code,
                        const QString& gender)
{
    // Zero filling supplies the terminator after any text shorter than its slot.
    QByteArray bytes(IdCardRecord::kSize, '\0');
    const auto put = [&](int at, int end, const QString& text) {
        // The end is exclusive and both bytes of a character must fit. In the name slot the last
        // character written is i = 27, at bytes 54 and 55, so a longer name leaves no terminator.
        for (int i = 0; i < text.size() && at + 2 * i + 1 < end; ++i) {
            bytes[at + 2 * i] = char(text[i].unicode() & 0xFF);
            bytes[at + 2 * i + 1] = char(text[i].unicode() >> 8);
        }
    };
    // These offsets must match the ones DecodeIdCardRecord reads; each slot ends where the next
    // begins.
    put(0, 56, name);
    put(56, 76, birth);
    put(76, 148, address);
    put(148, 260, code);
    put(260, IdCardRecord::kSize, gender);
    return bytes;
}

TEST(EmployeePageRules, TheReaderRecordDecodesIntoBoundedFields)
{
    struct Case {
        const char* label;
        QString name, birth, address, code, gender;
        QString wantName;
        QDate wantBirth;
        int wantGender;
    };
    // With no terminator in the slot, a decoder that ran on would pick up the birthday digits; the
    // expected name is the first 28 characters.
    const QString longName(40, QChar(u'\u674E'));   // 80 bytes: longer than its 56-byte slot
    // Gender text "1" decodes to 0 and "2" to 1. An unusable birthday yields a null date but does
    // not reject the record. "1980-1-5" is also eight characters long, so a length check alone
    // would not catch it.
    const Case cases[] = {
        {"plain", QStringLiteral("Ann Lee"), QStringLiteral("19800105"), QStringLiteral("1 Main St"),
         QStringLiteral("X123"), QStringLiteral("1"), QStringLiteral("Ann Lee"), QDate(1980, 1, 5), 0},
        {"gender 2", QStringLiteral("Bo"), QStringLiteral("20000229"), {}, {}, QStringLiteral("2"), QStringLiteral("Bo"),
         QDate(2000, 2, 29), 1},
        {"a bad date", QStringLiteral("Cy"), QStringLiteral("19801332"), {}, {}, QStringLiteral("1"), QStringLiteral("Cy"),
         QDate(), 0},
        {"not digits", QStringLiteral("Di"), QStringLiteral("1980-1-5"), {}, {}, QStringLiteral("1"), QStringLiteral("Di"),
         QDate(), 0},
        {"a name without its end stops at its slot", longName, QStringLiteral("19800105"), {}, {}, QStringLiteral("1"),
         longName.left(28), QDate(1980, 1, 5), 0},
    };
    for (const Case& c : cases) {
        IdCardRecord r;
        // Stops the test on failure, since the fields of a rejected record are not worth
        // comparing.
        ASSERT_TRUE(DecodeIdCardRecord(ReaderRecord(c.name, c.birth, c.address, c.code, c.gender), r)) << c.label;
        EXPECT_EQ(r.name, c.wantName) << c.label;
        EXPECT_EQ(r.birthday, c.wantBirth) << c.label;
        EXPECT_EQ(r.gender, c.wantGender) << c.label;
        EXPECT_EQ(r.address, c.address) << c.label;
        EXPECT_EQ(r.code, c.code) << c.label;
    }
    IdCardRecord r;
    // 100 bytes end inside the address slot, so the record is incomplete and must be refused.
    EXPECT_FALSE(DecodeIdCardRecord(QByteArray(100, 'a'), r));
}

} // namespace
