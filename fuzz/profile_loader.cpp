// The profile loader: any bytes as profile.xml, loaded and read.
#include "core/PropertiesManager.h"

#include "fuzz/FuzzFile.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile("-profile.xml", data, size);
    if (path.isEmpty())
        return 0;
    CPropertiesManager profile;
    profile.Initialize(path);
    if (profile.FindContainer(QStringLiteral("Options"), 0)) {
        QString value;
        profile.GetProperty(QStringLiteral("APCtrl"), value);
    }
    return 0;
}
