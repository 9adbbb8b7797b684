// Korvel: for now starts the framework library, lays out the program folder, creates or opens the
// database and reports what it did.
#include "ui/Harbix.h"
#include "core/ProgramFolder.h"
#include "core/db/DataBase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString kSystemDatabase = QStringLiteral("Property2.mdb");

bool LayOutFolders(QTextStream& out)
{
    const QString folder = ProgramFolder();
    for (const char* sub : {"Database", "Photos", "Snapshots", "Maps"}) {
        QDir dir(folder);
        const bool existed = dir.exists(QString::fromLatin1(sub));
        if (!existed && !dir.mkpath(QString::fromLatin1(sub))) {
            out << "Cannot create " << folder << sub << Qt::endl;
            return false;
        }
        out << (existed ? "Found " : "Created ") << folder << sub << Qt::endl;
    }
    return true;
}

bool OpenDatabase(QTextStream& out)
{
    const QString path = DatabaseFilePath(kSystemDatabase);
    const bool existed = QFileInfo::exists(path);
    CDataBase db;
    int rc = db.Open(kSystemDatabase, 1, DbKind::SystemFile);
    if (rc < 0) {
        out << "Cannot open database " << path << " (error " << rc << ")" << Qt::endl;
        return false;
    }
    rc = db.Query(QStringLiteral("SELECT COUNT(*) AS TotalNum FROM sqlite_master "
                                 "WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'"),
                  0, 1);
    const int tables = rc < 0 ? 0 : db.GetField(QStringLiteral("TotalNum")).toInt();
    out << (existed ? "Opened database " : "Created database ") << path << " (" << tables
        << (tables == 1 ? " table)" : " tables)") << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (!InitHarbix(kHarbixSkin | kHarbixProfile)) {
        out << "Cannot start: the language files, the skin picture or the profile in "
            << ProgramFolder() << " could not be loaded" << Qt::endl;
        UninitHarbix();
        return 1;
    }
    out << "Loaded languages, skin picture and profile from " << ProgramFolder() << Qt::endl;
    const bool ok = LayOutFolders(out) && OpenDatabase(out);
    UninitHarbix();
    return ok ? 0 : 1;
}
