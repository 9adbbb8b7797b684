/*
 * Builds snapshot names from an event's time, number and channel, and reads them back. Both
 * builders share one time stamp and differ in the ending. The parser and the path builder first
 * check the name against one strict pattern, so their fixed digit positions hold and no folder
 * part gets into a path.
 */
#include "access/monitor/video/SnapshotName.h"

#include <QRegularExpression>

namespace {

QString StampOf(const QDateTime& time, int n)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Only the low four bits of n are kept, as one hexadecimal digit. 5 March 2024, 14:07:09 with
    // n = 11 gives "240305140709B".
    return QString::asprintf("%02d%02d%02d%02d%02d%02d%1X", d.year() % 100, d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), unsigned(n) & 0xFu);
}

const QRegularExpression& BareName()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{12}[0-9A-Fa-f]?\\.([0-9]{2,}l|jpg)$"));
    return re;
}

} // namespace

QString RecorderSnapshotName(const QDateTime& time, int n, int channel)
{
    // Two digits are the least, not the most: channel 3 gives ".03l" and channel 120 gives
    // ".120l".
    return StampOf(time, n) + QString::asprintf(".%02dl", channel);
}

QString PictureSnapshotName(const QDateTime& time, int n)
{
    return StampOf(time, n) + QStringLiteral(".jpg");
}

bool IsRecorderSnapshot(const QString& name)
{
    return name.endsWith(QLatin1Char('l'));
}

bool ParseRecorderSnapshot(const QString& name, int currentYear, SnapshotClip& clip)
{
    if (!IsBareSnapshotName(name) || !IsRecorderSnapshot(name))
        return false;
    auto two = [&name](int at) { return name.mid(at, 2).toInt(); };
    const int year = currentYear / 100 * 100 + two(0);
    const QDate date(year, two(2), two(4));
    const QTime time(two(6), two(8), two(10));
    // The pattern checks digits only, so a month 13 or an hour 24 is refused here. clip is still
    // untouched at this point.
    if (!date.isValid() || !time.isValid())
        return false;
    const int dot = name.indexOf(QLatin1Char('.'));
    clip.start = QDateTime(date, time);
    // Takes what lies between the dot and the final letter. In "240305140709B.03l" the dot is at
    // 13 and the size is 17, so two characters from 14 on give channel 3.
    clip.channel = name.mid(dot + 1, name.size() - dot - 2).toInt();
    return true;
}

bool IsBareSnapshotName(const QString& name)
{
    return !name.contains(QStringLiteral("..")) && BareName().match(name).hasMatch();
}

QString SnapshotFilePath(const QString& folder, const QString& name)
{
    if (!IsBareSnapshotName(name))
        return {};
    return folder + QStringLiteral("Snapshots/") + name.left(6) + QLatin1Char('/') + name;
}
