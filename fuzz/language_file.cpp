// The language files, read through a program folder of the target's own: any bytes as a
// language's string file (first byte even) or as the language index (odd), then looked up.
#include "FuzzInput.h"

#include "core/Language.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

namespace {
bool WriteFile(const QString& path, std::span<const uint8_t> bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString folder = QDir::tempPath() + QStringLiteral("/korvel-fuzz-language-%1/").arg(getpid());
    static const QString index = folder + QStringLiteral("Languages/languages.ini");
    static const QString strings = folder + QStringLiteral("Languages/L/BaseString.txt");
    static const bool made = QDir().mkpath(folder + QStringLiteral("Languages/L"));
    if (!made)
        return 0;
    // The fixed other file of each run, so that no run depends on the one before.
    static const uint8_t kIndex[] = "[Languages]\nL=L\n";
    static const uint8_t kStrings[] = "[MAINID=1]\n1=one\n";
    FuzzInput in(data, size);
    const bool fuzzIndex = in.Byte() & 1;
    const auto rest = in.Rest();
    const bool written = fuzzIndex ? WriteFile(index, rest) && WriteFile(strings, {kStrings, sizeof kStrings - 1})
                                   : WriteFile(strings, rest) && WriteFile(index, {kIndex, sizeof kIndex - 1});
    if (!written)
        return 0;

    SetProgramFolder(folder);
    CLanguage language;
    if (language.Initialize() == 1) {
        QString text;
        for (int type = 0; type < 4; ++type)
            language.GetString(type, 1, 1, text);
        for (int n = 0; n < language.GetLanguageCount(); ++n)
            language.GetLanguageName(n, text);
        language.GetSkin();
        language.GetFontHeight();
    }
    SetProgramFolder(QString());
    return 0;
}
