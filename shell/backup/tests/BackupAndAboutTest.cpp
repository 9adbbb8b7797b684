/*
 * Tests the backup dialog against a real profile and database in a temporary program folder, and
 * the About box on its own. ScriptedBackup replaces the message boxes and the folder chooser, so a
 * test sets the answers beforehand and then reads which messages were shown, by text number and in
 * order. The fixture's Backup helper makes a new dialog for each run with a fixed day, which keeps
 * the copy's path known. Runs within one test share the profile and the files, so the order of the
 * steps matters.
 */
#include "core/PropertiesManager.h"
#include "core/tests/DataBaseTestSupport.h"
#include "shell/backup/DlgAbout.h"
#include "shell/backup/DlgDatabaseBackup.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/DialogFrame.h"
#include "ui/FrameworkMessages.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The backup dialog with the operator's answers scripted.
class ScriptedBackup : public CDlgDatabaseBackup {
public:
    // Gives the same answer to each message of a run. IDYES also serves the plain notices, whose
    // answer the dialog ignores.
    int ShowMessage(const DlgMessage& message) override
    {
        shown << message.stringId;
        types << message.boxType;
        return answer;
    }
    // Records where the chooser would start. While chosen is empty, this acts as a cancelled
    // chooser.
    QString ChooseFolder(const QString&, const QString& start) override
    {
        starts << start;
        return chosen;
    }
    QList<unsigned> shown;
    QList<unsigned> types;
    QStringList starts;
    int answer = IDYES;
    QString chosen;
};

class DatabaseBackupTest : public TempProgramFolder {
protected:
    void SetUp() override
    {
        LoadEnglishTexts();
        TempProgramFolder::SetUp();
        // The profile has to be open before a dialog is made, as the dialog's constructor reads
        // the folder from it.
        ASSERT_EQ(g_property.Initialize(Path(QStringLiteral("profile.xml"))), 1);
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("backups"))));
        CDataBase db;
        ASSERT_GE(OpenSystem(db), 0);
        ASSERT_GE(db.Excute(QStringLiteral("INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (1, 'Ada')")), 0);
    }
    void TearDown() override
    {
        // The profile is closed before the base class takes the program folder down, as its file
        // lies in there.
        g_property.Uninitialize();
        TempProgramFolder::TearDown();
    }
    // The day in this path is the one Backup sets in m_today; change both together.
    QString Copy() const { return Path(QStringLiteral("backups/2026-12-14/Property2.mdb")); }
    static QByteArray Head(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    }
    // Runs OK once with a dialog whose folder is the given one.
    std::unique_ptr<ScriptedBackup> Backup(const QString& folder, int answer = IDYES)
    {
        auto dialog = std::make_unique<ScriptedBackup>();
        dialog->m_today = QDate(2026, 12, 14);
        dialog->answer = answer;
        // A null folder skips the chooser, so the dialog keeps what its constructor read from the
        // profile.
        if (!folder.isNull()) {
            dialog->chosen = folder;
            dialog->OnChooseFolder();
        }
        dialog->accept();
        return dialog;
    }
};

TEST_F(DatabaseBackupTest, CopiesIntoTheDayFolderAndRemembersTheFolder)
{
    const auto dialog = Backup(Path(QStringLiteral("backups")));
    EXPECT_EQ(dialog->shown, QList<unsigned>({11}));
    EXPECT_EQ(dialog->types, QList<unsigned>({MB_OK | MB_PLAIN})) << "the backup is done: a plain box";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The SQLite file header is 15 characters and a NUL. The length 16 is given because a plain C
    // string would end before the NUL.
    EXPECT_EQ(Head(Copy()), QByteArray("SQLite format 3\0", 16));
    g_property.FindContainer(QStringLiteral("System"), 0);
    EXPECT_EQ(g_property.GetString(QStringLiteral("DatabaseBakPath")), Path(QStringLiteral("backups")));

    // The next dialog starts from the stored folder; cancelling the chooser keeps it.
    ScriptedBackup next;
    EXPECT_EQ(next.BackupFolder(), Path(QStringLiteral("backups")));
    // Nothing is set in next.chosen, so this is the cancelled chooser.
    next.OnChooseFolder();
    EXPECT_EQ(next.starts, QStringList({Path(QStringLiteral("backups/"))}));
    EXPECT_EQ(next.BackupFolder(), Path(QStringLiteral("backups")));
    EXPECT_TRUE(next.FolderLabel()->text().endsWith(QDir::toNativeSeparators(Path(QStringLiteral("backups")))));
}

TEST_F(DatabaseBackupTest, RefusesAndStaysOpen)
{
    struct Case {
        const char* name;
        QString folder;
        QList<unsigned> shown;
    };
    // The case without a folder has to stay first: the second case stores its folder in the
    // profile, and a later dialog would start with it. With no folder, OK stops at message 54;
    // below a missing folder the day's folder cannot be made, which gives message 9.
    const Case cases[] = {
        {"no folder chosen", QString(), {54}},
        {"the chosen folder is gone", Path(QStringLiteral("gone")), {9}},
    };
    for (const Case& c : cases) {
        const auto dialog = Backup(c.folder);
        EXPECT_EQ(dialog->shown, c.shown) << c.name;
        EXPECT_NE(dialog->result(), QDialog::Accepted) << c.name;
    }
    // The refused run must not have created the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("gone"))));
}

TEST_F(DatabaseBackupTest, ASecondBackupOfTheDayAsksAndNeverLosesTheFirst)
{
    const QString folder = Path(QStringLiteral("backups"));
    Backup(folder);
    const QByteArray first = [&] {
        QFile f(Copy());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(first.isEmpty());

    // The day folder exists from the first run, so question 8 comes up; No ends the run there,
    // without message 11.
    auto declined = Backup(folder, IDNO);
    EXPECT_EQ(declined->shown, QList<unsigned>({8}));
    EXPECT_NE(declined->result(), QDialog::Accepted);

    // A replacement that cannot complete (a left-over working copy blocks the swap).
    QFile blocker(Copy() + "2");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto failed = Backup(folder);
    // The question was answered with Yes and then the copy failed, so 10 follows 8.
    EXPECT_EQ(failed->shown, QList<unsigned>({8, 10}));
    EXPECT_NE(failed->result(), QDialog::Accepted);
    QFile after(Copy());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Byte for byte the first backup: the failed replacement did not touch it.
    EXPECT_EQ(after.readAll(), first);
    after.close();

    // With the blocker gone the same steps succeed, which shows that it alone caused the failure.
    QFile::remove(Copy() + "2");
    auto replaced = Backup(folder);
    EXPECT_EQ(replaced->shown, QList<unsigned>({8, 11}));
    EXPECT_EQ(replaced->result(), QDialog::Accepted);
}

TEST_F(DatabaseBackupTest, TheOfferIsAFixedBoxThatGrowsToShowALongFolderWhole)
{
    ScriptedBackup dialog;
    dialog.show();
    EXPECT_TRUE(IsFixedBox(&dialog));
    const QSize first = dialog.size();
    // 28 characters six times, less the trailing space, make a folder name of 167 characters: long
    // enough to wrap over several lines, yet below the usual limit of 255 for one name.
    const QString name = QStringLiteral("copies of the door database ").repeated(6).trimmed();
    dialog.chosen = Path(QStringLiteral("backups/") + name);
    ASSERT_TRUE(QDir().mkpath(dialog.chosen));
    dialog.OnChooseFolder();
    EXPECT_TRUE(IsFixedBox(&dialog));
    // The width stays and the height grows, so the longer path has to wrap.
    EXPECT_EQ(dialog.width(), first.width());
    EXPECT_GT(dialog.height(), first.height());
    const QLabel* folder = nullptr;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains(name))
            folder = label;
    ASSERT_NE(folder, nullptr);
    // The label is at least as high as its wrapped text needs at this width, so no line is cut
    // off.
    EXPECT_GE(folder->height(), folder->heightForWidth(folder->width()));
}

TEST(DlgAbout, ListsTheFrameworkAndEachSubsystemInLoadOrder)
{
    LoadEnglishTexts();
    CDlgAbout dialog({{QStringLiteral("Access"), QStringLiteral("2.2.9")}, {QStringLiteral("Attendance"), QStringLiteral("2.2.9")}});
    const QStringList lines = dialog.VersionList().split(u'\n');
    // The framework's line and the two subsystems.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Korvel ")));
    EXPECT_EQ(lines[1], QStringLiteral("Access 2.2.9"));
    EXPECT_EQ(lines[2], QStringLiteral("Attendance 2.2.9"));
    dialog.show();
    const QImage picture = QImage(SaveWidgetPicture(dialog, "about-dialog.png"));
    EXPECT_GT(picture.height(), 100);
    // A box: fixed, with no minimise nor maximise.
    EXPECT_TRUE(IsFixedBox(&dialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);

    // The link comes from an editable language file: only web addresses are opened.
    for (const char* target : {"file:///bin/sh", "calc.exe", "javascript:alert(1)", "/usr/bin/xterm"})
        EXPECT_FALSE(CDlgAbout::OpenLink(QString::fromLatin1(target))) << target;
}

} // namespace
