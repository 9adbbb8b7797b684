// Alarm upload: the controllers' alarm memories into table AlarmRecord.
#include "access/service/AcServer.h"
#include "access/service/ControllerLink.h"
#include "access/service/EventUpload.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"

namespace {

// What an alarm type concerns.
enum class AlarmPoint { Door, Input, ExtendedInput };

// Types other than 0, 2 and 3, unknown ones included, count as ordinary inputs.
AlarmPoint AlarmPointOf(int type)
{
    if (type == 0 || type == 2)
        return AlarmPoint::Door;
    return type == 3 ? AlarmPoint::ExtendedInput : AlarmPoint::Input;
}

// The Alarm row's name columns: NameIn1.. and NameInEx1..
constexpr int kNamedInputs = 4;

} // namespace

// The column order here fixes the order of the values Store passes to m_rows.Add.
AlarmStore::AlarmStore(CDataBase& db, const CControllerData& controller)
    : m_db(db), m_ctrlId(controller.CtrlID), m_ctrlName(controller.CtrlName),
      m_rows(QStringLiteral("AlarmRecord"), {QStringLiteral("AlarmType"), QStringLiteral("CtrlID"), QStringLiteral("AriseTime"),
                                             QStringLiteral("Ordinal"), QStringLiteral("State")})
{
}

// Drops the cached names, so that later lookups read the current ones from the database.
int AlarmStore::Begin()
{
    m_pointNames.clear();
    return 0;
}

int AlarmStore::PointName(const CtrlAlarmRecord& a, QString& name)
{
    const AlarmPoint point = AlarmPointOf(a.type);
    // The point kind fills the upper 32 bits and the index the lower: extended input 1 gives
    // 0x200000001. The quint32 cast keeps the sign bits of a negative index out of the kind.
    const qint64 key = qint64(point) << 32 | quint32(a.index);
    if (auto it = m_pointNames.constFind(key); it != m_pointNames.constEnd()) {
        name = it.value();
        return 0;
    }
    name.clear();
    int r = 0;
    if (point == AlarmPoint::Door) {
        r = m_db.Query(QStringLiteral("SELECT DoorName FROM Door WHERE CtrlID = ? AND Ordinal = ?"), {m_ctrlId, a.index});
        if (r >= 0 && m_db.HasData())
            name = m_db.GetField(0).toString();
    } else {
        // Only indexes 0 to 3 have a name column; index 5 skips the query and is named "6" below.
        // An unnamed door, by contrast, keeps an empty name.
        if (a.index >= 0 && a.index < kNamedInputs) {
            // The column name is chosen here from the type and the index, never from the record's bytes.
            const QString column = QStringLiteral("%1%2")
                                       .arg(point == AlarmPoint::ExtendedInput ? QStringLiteral("NameInEx") : QStringLiteral("NameIn"))
                                       .arg(a.index + 1);
            r = m_db.Query(QStringLiteral("SELECT %1 FROM Alarm WHERE CtrlID = ?").arg(column), {m_ctrlId});
            if (r >= 0 && m_db.HasData())
                name = m_db.GetField(0).toString();
        }
        if (name.isEmpty())
            name = QString::number(a.index + 1);
    }
    // A failed query leaves before the insert, so its fallback name is never cached.
    if (r < 0)
        return r;
    m_pointNames.insert(key, name);
    return 0;
}

// Builds the key from the same time text and low state byte that Store writes to the row.
QString AlarmStore::Prepare(CtrlAlarmRecord& a)
{
    return RecordKey(RecordTimeText(a.time), {a.type, a.index, a.state & 0xFF});
}

// Adds the row first, then looks up the name; shown is filled only when both succeed.
int AlarmStore::Store(const CtrlAlarmRecord& a, CAlarmRecordData& shown)
{
    const QString time = RecordTimeText(a.time);
    const int state = a.state & 0xFF;
    int r = m_rows.Add(m_db, {a.type, m_ctrlId, time, a.index, state});
    if (r < 0)
        return r;
    QString point;
    if ((r = PointName(a, point)) < 0)
        return r;
    shown.AlarmType = a.type;
    shown.TimeText = time;
    shown.CtrlName = m_ctrlName;
    shown.PointName = point;
    // The full state is shown, not the stored byte: -1 is stored as 255 but still shows as -1,
    // none.
    shown.State = a.state;
    return 0;
}

int CAcServer::AlarmUpload(int ctrlId, RecordCallback<CAlarmRecordData> callback, void* context)
{
    // The lambda captures by reference, so it must run before AlarmUpload returns.
    return UploadFromController(ctrlId, [&](CDataBase& db, const CControllerData& controller, OpenedController& device) {
        AlarmStore store(db, controller);
        return UploadThrough(device, db, controller, store, StopFlag(), callback, context);
    });
}
