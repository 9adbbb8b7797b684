#pragma once

// Snapshot names: "yymmddhhmmssN.CCl" names a recorder clip of camera channel CC around an event,
// "yymmddhhmmssN.jpg" a stored picture (N: one hexadecimal digit, 1..15). Stored in the record
// tables and turned into files under "Snapshots/yymmdd/". One builder and one parser serve every
// caller.

#include <QDateTime>
#include <QString>

// The clip name of an event at time with number n on a camera channel.
QString RecorderSnapshotName(const QDateTime& time, int n, int channel);
// The picture name of an event at time with number n.
QString PictureSnapshotName(const QDateTime& time, int n);

// Whether name ends in "l" (a recorder clip rather than a picture).
bool IsRecorderSnapshot(const QString& name);

struct SnapshotClip {
    QDateTime start;
    int channel = -1;
};
// The moment and channel of a clip name; the two-digit year takes the century of currentYear. The
// channel is what stands between the '.' and the final "l", so names without the N digit read
// the same. False when the name is not a clip name.
bool ParseRecorderSnapshot(const QString& name, int currentYear, SnapshotClip& clip);

// Whether a name (from the database or a device) is a bare snapshot name that may become a path:
// twelve digits, an optional hexadecimal digit, then ".jpg" or two or more digits and "l".
bool IsBareSnapshotName(const QString& name);
// The file of a picture name under folder (ending in '/'): folder + "Snapshots/yymmdd/" + name;
// empty for a name that is not bare.
QString SnapshotFilePath(const QString& folder, const QString& name);
