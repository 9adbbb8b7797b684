/*
 * Tests InsertLog and InsertLogs against a real SQLite database in a temporary program folder, and
 * checks the English text table for one rule of style. The fixture points the program folder at
 * that directory and opens the database once so that its tables exist; a test then sets g_user,
 * writes entries and reads the Log table back with Rows. Refused entries are observed from
 * outside, through absent rows and captured standard error. The program folder and g_user are
 * shared by the whole process, so the fixture puts both back after each test.
 */
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/ProgramFolder.h"
#include "core/User.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class OperatorLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Copied while the fixture is constructed, before a test changes the operator, so TearDown can
    // restore it.
    CUser saved = g_user;

    void SetUp() override
    {
        // Has to come before Open: the database is given by bare file name and is placed below the
        // program folder.
        SetProgramFolder(dir.path());
        CDataBase db;  // the first open creates the system database
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
    }
    void TearDown() override
    {
        g_user = saved;
        // An empty folder selects the default again, so later tests do not point at a directory
        // that is deleted with this fixture.
        SetProgramFolder(QString());
    }

    struct Row { QVariant user; QString time; QString content; };
    // Opens its own connection, so it sees just what the logging code has committed. The checks
    // are EXPECT because an ASSERT cannot be used in a function that returns a value. Ordering by
    // rowid gives the order of insertion.
    std::vector<Row> Rows()
    {
        CDataBase db;
        EXPECT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        EXPECT_EQ(db.Query(QStringLiteral("SELECT UserID, LogTime, LogContent FROM Log ORDER BY rowid")), 0);
        std::vector<Row> rows;
        for (; db.HasData(1); db.MoveNext())
            rows.push_back({db.GetField(0), db.GetField(1).toString(), db.GetField(2).toString()});
        return rows;
    }
};

TEST_F(OperatorLogTest, WritesTheOperatorsRowsCutTo255)
{
    // User 0 stands for nobody logged in, and such an entry is dropped without a row.
    g_user.m_nUserID = 0;
    InsertLog(QStringLiteral("nobody is logged in"));
    EXPECT_TRUE(Rows().empty());

    g_user.m_nUserID = 7;
    const QString longText = QString(300, u'x');
    InsertLog(longText);
    // The quotes, semicolon and comment marker would end the statement early if the text were
    // pasted into the SQL; it must come back unchanged.
    const QString quoted = QStringLiteral("Door 'Main'; DROP TABLE Log; --\"");
    InsertLog(quoted, 0);
    // The emoji takes two UTF-16 units, so the text has 254 + 2 = 256. A plain cut at 255 would
    // keep half of the pair; the whole character goes instead and 254 units remain.
    QString pairAtTheCut = QString(254, u'a') + QString::fromUtf16(u"\U0001F600");
    InsertLog(pairAtTheCut);

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].user.toInt(), 7);
    EXPECT_EQ(rows[0].content, longText.left(255));
    EXPECT_EQ(rows[1].content, quoted);
    EXPECT_EQ(rows[2].content, QString(254, u'a')) << "a character is never cut in half";
    // Just the shape can be checked here, as the moment of writing is unknown; the next test fixes
    // the clock.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(rows[0].time).hasMatch())
        << rows[0].time.toStdString();
}

// The entry's time is the database's clock, not the program's.
TEST_F(OperatorLogTest, AnEntryTakesTheDatabasesTime)
{
    g_user.m_nUserID = 7;
    const QDateTime databaseTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC);
    {
        // The replaced clock lasts for this block. Its date lies far from the real one, so a stamp
        // taken from the program's clock would not match.
        const SqliteClock clock(databaseTime);
        InsertLog(QStringLiteral("Door 1 opened"));
    }
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The log stores local time: two hours east of UTC the expected text would end in 09:08:09.
    EXPECT_EQ(rows[0].time, DbDateText(databaseTime.toLocalTime()));
}

// Many entries on one connection: the same rows in order, none while nobody is logged in, and
// when the database refuses them each one is reported.
TEST_F(OperatorLogTest, ManyEntriesAreWrittenInOrderOrEachReported)
{
    g_user.m_nUserID = 0;
    InsertLogs({QStringLiteral("nobody")});
    EXPECT_TRUE(Rows().empty());

    g_user.m_nUserID = 7;
    InsertLogs({QStringLiteral("Card 1 deleted"), QString(300, u'x'), QStringLiteral("Card 3 deleted")});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].content, QStringLiteral("Card 1 deleted"));
    EXPECT_EQ(rows[1].content, QString(255, u'x'));
    EXPECT_EQ(rows[2].content, QStringLiteral("Card 3 deleted"));
    EXPECT_EQ(rows[2].user.toInt(), 7);

    testing::internal::CaptureStderr();
    {
        // The fault ends with the block, so that Rows can open the database normally afterwards.
        const SqliteFolderFault readOnly(dir.filePath(QStringLiteral("Database")), SqliteFolderFault::Kind::ReadOnlyFile);
        InsertLogs({QStringLiteral("Card 4 deleted"), QStringLiteral("Card 5 deleted")});
    }
    const QString errors = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(errors.contains(QStringLiteral("Card 4 deleted")) && errors.contains(QStringLiteral("Card 5 deleted")))
        << errors.toStdString();
}

// An entry the database refuses within many costs only itself: the others are stored in order.
TEST_F(OperatorLogTest, AnEntryRefusedAmongManyLeavesTheOthersStored)
{
    g_user.m_nUserID = 7;
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        // The trigger is stored in the file, so it also acts on the connection InsertLogs uses.
        // ABORT undoes the failing statement but leaves an open transaction usable, which lets the
        // other entries be kept.
        ASSERT_EQ(db.Excute(QStringLiteral("CREATE TRIGGER RefuseOne BEFORE INSERT ON Log WHEN NEW.LogContent = 'Card 2 deleted' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")), 0);
    }
    testing::internal::CaptureStderr();
    InsertLogs({QStringLiteral("Card 1 deleted"), QStringLiteral("Card 2 deleted"), QStringLiteral("Card 3 deleted")});
    const QString errors = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].content, QStringLiteral("Card 1 deleted"));
    EXPECT_EQ(rows[1].content, QStringLiteral("Card 3 deleted"));
    // An entry that was stored must not be reported as lost.
    EXPECT_TRUE(errors.contains(QStringLiteral("Card 2 deleted")) && !errors.contains(QStringLiteral("Card 1 deleted")))
        << errors.toStdString();
}

// Passing means that InsertLog returns normally, first with the table gone and then with no
// database to open.
TEST_F(OperatorLogTest, FailuresAreSwallowed)
{
    g_user.m_nUserID = 3;
    {
        CDataBase db;
        ASSERT_EQ(db.Open(QStringLiteral("Property2.mdb"), 1, 0), 0);
        ASSERT_EQ(db.Excute(QStringLiteral("DROP TABLE Log")), 0);
    }
    InsertLog(QStringLiteral("no table"));

    // A file where the database folder should be: the database cannot be opened or made.
    QTemporaryDir blocked;
    QFile file(blocked.filePath(QStringLiteral("Database")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetProgramFolder(blocked.path());
    InsertLog(QStringLiteral("no database"));
    // The plain file was not replaced by a folder to make room for a database.
    EXPECT_FALSE(QFileInfo(blocked.filePath(QStringLiteral("Database"))).isDir());
}

TEST_F(OperatorLogTest, AnEntryTheDatabaseRefusesIsReportedOnStandardErrorWithItsCause)
{
    g_user.m_nUserID = 7;
    testing::internal::CaptureStderr();
    {
        const SqliteFolderFault readOnly(dir.filePath(QStringLiteral("Database")), SqliteFolderFault::Kind::ReadOnlyFile);
        InsertLog(QStringLiteral("Opened the door Main"));
    }
    const QString errors = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(errors.contains(QStringLiteral("Opened the door Main")) && errors.contains(QStringLiteral("read-only"))
                && errors.contains(QStringLiteral("Property2.mdb")))
        << errors.toStdString();
}

} // namespace

TEST(OperatorLogTexts, EnglishLinesEndAlikeWithoutAFullStop)
{
    const QString saved = ProgramFolder();
    SetProgramFolder(TestProgramDir() + QStringLiteral("/"));
    CLanguage english;
    ASSERT_EQ(english.Initialize(), 1);
    SetProgramFolder(saved);
    int seen = 0;
    for (unsigned id = 0; id < 1000; ++id) {
        QString text;
        // Ids have gaps; one without a text is skipped.
        if (!english.GetString(0, 3, id, text))
            continue;
        ++seen;
        EXPECT_FALSE(text.endsWith(u'.')) << id << ": " << text.toStdString();
    }
    // Without this the test would pass even if no text had been loaded and the loop had checked
    // nothing.
    EXPECT_GT(seen, 50);
}
