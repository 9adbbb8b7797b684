#include "shell/app/PluginLoader.h"

#include "ui/frame/SubSystem.h"
#include "ui/frame/SubSystemVersion.h"

#include <QDir>
#include <QFileInfo>

QString PluginLibraryPath(const QString& folder, const QString& fileName)
{
    // A plug-in name is a bare file name; anything with a path in it is not looked up.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName.startsWith(u'.'))
        return {};
    const QDir dir(folder);
    for (const QString& candidate : {QStringLiteral("lib%1.so").arg(fileName), QStringLiteral("%1.so").arg(fileName)}) {
        const QFileInfo info(dir.filePath(candidate));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

int LoadPlugin(const QString& folder, const QString& fileName, LoadedPlugin& plugin)
{
    plugin = LoadedPlugin();
    plugin.fileName = fileName;
    auto fail = [&plugin](int result, const QString& reason) {
        plugin.result = result;
        plugin.reason = reason;
        return result;
    };
    const QString path = PluginLibraryPath(folder, fileName);
    if (path.isEmpty())
        return fail(kPluginMissing, QStringLiteral("no library %1 in %2").arg(fileName, folder));
    // Symbols resolved now and kept local, so that two plug-ins with shared sources stay apart.
    // The code stays mapped after the shell unloads the plug-in: the Qt libraries a plug-in brings
    // in (Qt Network, Qt Multimedia) leave clean-ups with the application object, which run only
    // at the program's very end.
    plugin.library = std::make_unique<QLibrary>(path);
    plugin.library->setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!plugin.library->load())
        return fail(kPluginLoadFailed, plugin.library->errorString());
    // The interface version is checked before anything of the plug-in runs: a GetSubSystem built
    // against another layout of CSubSystem cannot be called safely.
    auto getVersion = reinterpret_cast<GetSubSystemVersionFn>(plugin.library->resolve(kGetSubSystemVersionEntry));
    std::string message;
    if (CheckSubSystemVersion(path.toStdString(), getVersion ? getVersion() : kSubSystemNoVersion, message)
        != kSubSystemVersionOk)
        return fail(kPluginWrongVersion, QString::fromStdString(message));
    auto getSubSystem = reinterpret_cast<GetSubSystemFn>(plugin.library->resolve(kGetSubSystemEntry));
    if (!getSubSystem)
        return fail(kPluginNoEntry, QStringLiteral("%1 exports no %2").arg(path, QLatin1String(kGetSubSystemEntry)));
    plugin.startupHandler = reinterpret_cast<StartupHandlerFn>(plugin.library->resolve(kStartupHandlerEntry));
    CSubSystem* subsystem = getSubSystem();
    if (!subsystem)
        return fail(kPluginNoObject, QStringLiteral("%1 gave no subsystem").arg(path));
    plugin.subsystem = subsystem;
    plugin.result = kPluginAccepted;
    return kPluginAccepted;
}
