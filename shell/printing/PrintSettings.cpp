#include "shell/printing/PrintSettings.h"

#include "core/PropertiesManager.h"

#include <algorithm>

namespace {

void ReadClamped(CPropertiesManager& profile, const char* key, int low, int high, int& value)
{
    int read = 0;
    if (profile.GetProperty(QString::fromLatin1(key), read))
        value = std::clamp(read, low, high);
}

void ReadMargin(CPropertiesManager& profile, const char* key, int& tenths)
{
    int millimetres = tenths / 10;
    ReadClamped(profile, key, 0, 999, millimetres);
    tenths = millimetres * 10;
}

void ReadFlag(CPropertiesManager& profile, const char* key, bool& flag)
{
    int value = 0;
    if (profile.GetProperty(QString::fromLatin1(key), value))
        flag = value >= 1;
}

void ReadText(CPropertiesManager& profile, const char* key, QString& text)
{
    profile.GetProperty(QString::fromLatin1(key), text);
}

} // namespace

PrintSettings ReadPrintSettings(CPropertiesManager& profile, const QString& defaultFace)
{
    PrintSettings s;
    s.header.face = s.footer.face = s.content.face = defaultFace;
    profile.FindContainer(QStringLiteral("PrintParam"), 1);
    ReadMargin(profile, "UpMargin", s.top);
    ReadMargin(profile, "DownMargin", s.bottom);
    ReadMargin(profile, "LeftMargin", s.left);
    ReadMargin(profile, "RightMargin", s.right);
    uint32_t options = s.options;
    if (profile.GetProperty(QStringLiteral("MultiOption"), options))
        s.options = options;
    ReadText(profile, "HeaderFont", s.header.face);
    ReadText(profile, "FootFont", s.footer.face);
    ReadText(profile, "ContentFont", s.content.face);
    ReadClamped(profile, "HeaderSize", 4, 999, s.header.height);
    ReadClamped(profile, "FootSize", 4, 999, s.footer.height);
    ReadClamped(profile, "ContentSize", 4, 999, s.content.height);
    ReadClamped(profile, "HeaderWeight", 0, 900, s.header.weight);
    ReadClamped(profile, "FontWeight", 0, 900, s.content.weight);
    ReadFlag(profile, "HeaderItalic", s.header.italic);
    ReadFlag(profile, "FontItalic", s.content.italic);
    ReadText(profile, "LeftHeader", s.leftHeader);
    ReadText(profile, "RightHeader", s.rightHeader);
    return s;
}
