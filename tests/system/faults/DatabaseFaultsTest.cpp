// A system database the program cannot use, or can only read, at start: the operator is shown
// which file and why, standard error says the same, and the file is left exactly as it was.
#include "tests/system/faults/RecordingRuntime.h"

#include "shell/app/KorvelApp.h"

#include "core/db/DataBase.h"
#include "tests/support/FileFaults.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

void Overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(DatabaseFaults, StartNamesTheFileAndTheCauseOnScreenAndOnStandardErrorAndLeavesTheFile)
{
    using Damage = std::function<void(const QString& file)>;
    using During = std::function<std::shared_ptr<void>(const QString& folder)>;
    struct Case {
        const char* name;
        Damage damage;
        During during;
        const char* cause;  // the words of the cause in the English texts
        bool goesOn;        // the database can be read: a warning, and the start goes on to the login
    };
    const Damage none = [](const QString&) {};
    const During nothing = [](const QString&) { return std::shared_ptr<void>(); };
    const Case cases[] = {
        {"read-only file", none,
         [](const QString& folder) {
             return std::make_shared<SqliteFolderFault>(folder, SqliteFolderFault::Kind::ReadOnlyFile);
         },
         "can only be read", true},
        {"read-only folder", none,
         [](const QString& folder) {
             return std::make_shared<SqliteFolderFault>(folder, SqliteFolderFault::Kind::ReadOnlyFolder);
         },
         "allows no changes", false},
        // Too full for the files SQLite keeps beside the database while it reads it.
        {"full disk", none, [](const QString&) { return std::make_shared<FileSizeLimit>(16 * 1024); }, "is full",
         false},
        {"garbage", [](const QString& file) { Overwrite(file, QByteArray(5000, '\x5A')); }, nothing,
         "is not a database", false},
        {"0-byte file", [](const QString& file) { Overwrite(file, QByteArray()); }, nothing, "is empty", false},
        {"half a file", [](const QString& file) { Overwrite(file, FileBytes(file).left(int(QFileInfo(file).size() / 2))); },
         nothing, "is damaged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellProgramFolder folder;
        ASSERT_TRUE(CopyFrameworkFiles(folder.Path()));
        {
            CDataBase made;
            ASSERT_EQ(made.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile), 0);
        }
        const QString file = DatabaseFilePath(QStringLiteral("Property2.mdb"));
        c.damage(file);
        const QByteArray before = FileBytes(file);

        RecordingRuntime runtime;
        CKorvelApp app(runtime, {}, folder.Path());
        testing::internal::CaptureStderr();
        int started = -1;
        {
            const std::shared_ptr<void> fault = c.during(QFileInfo(file).absolutePath());
            started = app.InitInstance();
        }
        const QString errors = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
        app.ExitInstance();

        EXPECT_EQ(started, 0);
        ASSERT_EQ(runtime.shown.size(), 1) << runtime.shown.join(u'|').toStdString();
        const QString shown = runtime.shown.front();
        const QString native = QDir::toNativeSeparators(file);
        EXPECT_TRUE(shown.contains(native) && shown.contains(QLatin1String(c.cause))) << shown.toStdString();
        if (!c.goesOn) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("The database could not be opened. "))) << shown.toStdString();
        }
        EXPECT_TRUE(errors.contains(QStringLiteral("Korvel: ") + shown)) << errors.toStdString();
        EXPECT_TRUE(FileBytes(file) == before) << "the database file changed";
    }
}

} // namespace
