// Korvel: for now lays out the program folder and reports what it did.
#include "core/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString folder = ProgramFolder();
    for (const char* sub : {"Database", "Photos", "Snapshots", "Maps"}) {
        QDir dir(folder);
        const bool existed = dir.exists(QString::fromLatin1(sub));
        if (!existed && !dir.mkpath(QString::fromLatin1(sub))) {
            out << "Cannot create " << folder << sub << Qt::endl;
            return 1;
        }
        out << (existed ? "Found " : "Created ") << folder << sub << Qt::endl;
    }
    return 0;
}
