#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {
std::mutex g_folderLock;
QString g_folder;

QString WithTrailingSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ExecutableFolder()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}
} // namespace

QString ProgramFolder()
{
    std::lock_guard lock(g_folderLock);
    if (g_folder.isEmpty())
        g_folder = WithTrailingSlash(ExecutableFolder());
    return g_folder;
}

void SetProgramFolder(const QString& folder)
{
    std::lock_guard lock(g_folderLock);
    g_folder = folder.isEmpty() ? QString() : WithTrailingSlash(QDir(folder).absolutePath());
}
