/*
 * Builds the stored file name of an employee's photo from the id, and turns a stored name into a
 * full path only when it cannot lead out of the photo folder.
 */
#include "access/service/PhotoFiles.h"

#include "core/ProgramFolder.h"

#include <QFileInfo>
#include <QRegularExpression>

QString PhotoNameFor(int employeeId, const QString& givenPath)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString suffix = QFileInfo(givenPath).suffix();
    // Id 255 gives 000000ff. The cast to quint32 keeps a negative id at eight digits: -1 gives
    // ffffffff.
    const QString name = QStringLiteral("%1").arg(quint32(employeeId), 8, 16, QLatin1Char('0'));
    return plain.match(suffix).hasMatch() ? name + u'.' + suffix : name;
}

QString PhotoPath(const QString& storedName)
{
    if (storedName.isEmpty() || storedName == QLatin1String(".") || storedName == QLatin1String("..")
        || storedName.contains(u'/') || storedName.contains(u'\\') || storedName.contains(u':'))
        return {};
    for (QChar c : storedName)
        if (c.unicode() < 0x20)
            return {};
    return ProgramFolder() + QStringLiteral("Photos/") + storedName;
}
