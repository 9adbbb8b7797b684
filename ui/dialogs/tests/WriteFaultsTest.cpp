// The files the program replaces (the profile, the text and workbook exports, the database
// backup) under the faults a full disk or a read-only folder bring: the writer reports the
// failure, and the file it was to replace stays byte for byte as it was, with nothing left beside.
#include "DialogTestSupport.h"

#include "core/PropertiesManager.h"
#include "core/XlsWriter.h"
#include "tests/support/FileFaults.h"
#include "ui/dialogs/DatabaseMaintenance.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// Files may not grow past this while the disk is "full"; every second write is larger.
constexpr rlim_t kFullDiskBytes = 64 * 1024;

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

unsigned Mode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Text that does not compress, so that a workbook grows as its cells do.
QString Noise(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return text;
}

class WriteFaults : public DialogTest {
protected:
    // A writer: the file it replaces, and a write of it; `large` writes well past kFullDiskBytes.
    // `grow` changes what the next write writes, where the writer takes its content from elsewhere.
    struct Writer {
        const char* name;
        QString target;
        std::function<bool(bool large)> write;
        std::function<void()> grow;
    };

    std::vector<Writer> Writers()
    {
        const QString profile = Path(QStringLiteral("profile.xml"));
        const QString text = Path(QStringLiteral("export.csv"));
        const QString workbook = Path(QStringLiteral("export.xlsx"));
        const QString backups = Path(QStringLiteral("backups/2024-05-09"));
        return {
            {"profile", profile,
             [profile](bool large) {
                 CPropertiesManager p;
                 p.Initialize(profile);
                 p.FindContainer(QStringLiteral("Layout"), 1);
                 for (int i = 0; i < (large ? 2000 : 3); ++i)
                     p.SetProperty(QStringLiteral("k%1").arg(i), QString(40, u'x'));
                 return p.Flush() == 1;
             },
             {}},
            {"text export", text,
             [text](bool large) {
                 CXlsWriter w(text, QStringLiteral(","), false);
                 bool ok = w.SetHeaderRow({QStringLiteral("Name"), QStringLiteral("Note")});
                 for (int i = 0; ok && i < (large ? 60 : 2); ++i)
                     ok = w.AppendRow({QStringLiteral("row %1").arg(i), QString(1000, u'n')});
                 return ok && w.Save();
             },
             {}},
            {"workbook export", workbook,
             [workbook](bool large) {
                 CXlsWriter w(workbook, QStringLiteral("Sheet1"), true);
                 QStringList header;
                 for (int c = 0; c < 10; ++c)
                     header << QStringLiteral("C%1").arg(c);
                 bool ok = w.SetHeaderRow(header);
                 for (int r = 0; ok && r < (large ? 200 : 2); ++r) {
                     QStringList row;
                     for (int c = 0; c < 10; ++c)
                         row << Noise(100);
                     ok = w.AppendRow(row);
                 }
                 return ok && w.Save();
             },
             {}},
            {"database backup", backups + QStringLiteral("/Property2.mdb"),
             [backups](bool) { return BackupDatabaseTo(backups) == 1; },
             [this] {
                 Exec(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (1, '2024-05-09 08:00:00', ?)"),
                      {Noise(250)});
             }},
        };
    }
};

TEST_F(WriteFaults, AFailedWriteIsReportedAndTheFileItWasToReplaceStaysWhole)
{
    struct Fault {
        const char* name;
        std::function<std::shared_ptr<void>()> start;
    };
    const Fault faults[] = {
        {"disk full while writing", [] { return std::make_shared<FileSizeLimit>(kFullDiskBytes); }},
        {"disk full at the flush", [] { return std::make_shared<SafeWriteStepFault>(SafeWriteStep::Flush, ENOSPC); }},
        {"read-only folder", [] { return std::make_shared<SafeWriteStepFault>(SafeWriteStep::Begin, EACCES); }},
    };
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("backups/2024-05-09"))));
    // A database larger than the full disk allows, so that its copy fails while it is written.
    for (int i = 0; i < 300; ++i)
        Exec(QStringLiteral("INSERT INTO Log (UserID, LogTime, LogContent) VALUES (1, '2024-05-09 08:00:00', ?)"),
             {Noise(250)});
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        ASSERT_TRUE(writer.write(false));
        const QByteArray before = Bytes(writer.target);
        const QString folder = QFileInfo(writer.target).absolutePath();
        const QStringList entries = Entries(folder);
        for (const Fault& fault : faults) {
            SCOPED_TRACE(fault.name);
            if (writer.grow)
                writer.grow();
            bool written = true;
            {
                const std::shared_ptr<void> active = fault.start();
                written = writer.write(true);
            }
            EXPECT_FALSE(written);
            EXPECT_TRUE(Bytes(writer.target) == before) << "the previous file changed";
            EXPECT_EQ(Entries(folder), entries);
        }
        // Without the fault the same write goes through.
        if (writer.grow)
            writer.grow();
        EXPECT_TRUE(writer.write(true));
        EXPECT_NE(Bytes(writer.target), before);
    }
}

TEST(SafeFileWrite, ANewFileIsMadeOnceAndAnExistingOneKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key.bin"));
    SafeFileWrite first(path, 0600);
    ASSERT_TRUE(first.Begin() && first.Write(QByteArray("one")) && first.Commit(SafeFileWrite::Existing::Keep));
    EXPECT_EQ(Mode(path), 0600u);

    SafeFileWrite second(path);
    ASSERT_TRUE(second.Begin() && second.Write(QByteArray("two")));
    EXPECT_FALSE(second.Commit(SafeFileWrite::Existing::Keep));
    EXPECT_EQ(second.ErrorNumber(), EEXIST);
    EXPECT_EQ(Bytes(path), QByteArray("one"));

    ASSERT_TRUE(WriteFileSafely(path, QByteArray("three")));
    EXPECT_EQ(Bytes(path), QByteArray("three"));
    EXPECT_EQ(Mode(path), 0600u) << "a replaced file keeps the permissions it had";
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("key.bin")});
}

} // namespace
