// The profile loader: any bytes as profile.xml, loaded and read.
#include "core/PropertiesManager.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/korvel-fuzz-profile-%1.xml").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CPropertiesManager profile;
    profile.Initialize(path);
    if (profile.FindContainer(QStringLiteral("Options"), 0)) {
        QString value;
        profile.GetProperty(QStringLiteral("APCtrl"), value);
    }
    return 0;
}
