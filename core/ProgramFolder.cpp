/*
 * Works out the folder from the executable's link on first request and caches it under one mutex,
 * which the two setters take as well.
 */
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {
constexpr char kSelfLink[] = "/proc/self/exe";

std::mutex g_folderLock;
QString g_folder;
QString g_executableLink;  // empty: kSelfLink

QString WithTrailingSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Empty when the link cannot be read: the current folder is no stand-in for the program's.
QString ExecutableFolder(const QString& link)
{
    const QString target = QFileInfo(link).symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}
} // namespace

QString ProgramFolder()
{
    std::lock_guard lock(g_folderLock);
    if (g_folder.isEmpty()) {
        const QString link = g_executableLink.isEmpty() ? QString::fromLatin1(kSelfLink) : g_executableLink;
        // A failed lookup is not cached, so the next call tries again.
        if (const QString folder = ExecutableFolder(link); !folder.isEmpty())
            g_folder = WithTrailingSlash(folder);
    }
    return g_folder;
}

void SetProgramFolder(const QString& folder)
{
    std::lock_guard lock(g_folderLock);
    // An empty folder drops the cached value, so the next ProgramFolder call looks it up afresh; a
    // relative one is resolved against the current directory.
    g_folder = folder.isEmpty() ? QString() : WithTrailingSlash(QDir(folder).absolutePath());
}

void SetExecutableLink(const QString& link)
{
    std::lock_guard lock(g_folderLock);
    g_executableLink = link;
    g_folder.clear();
}
