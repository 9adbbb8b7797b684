/*
 * Holds the decisions behind the map dialogs and hands back rows or a DlgMessage for a dialog to
 * show. Name checks go through a replaceable function, while lists are read afresh from the
 * database on each load. In the point editor, LoadControllers supplies the ids that LoadPoints
 * takes, and the rows of LoadPoints are what SetChecked expects back. The map window holds the
 * truth about which points are placed: check marks are read from it and changes go straight to it.
 * Failures carry a text id and an error code, which MapMessageText joins into one string.
 */
#include "access/monitor/map/MapPresenters.h"

#include "access/monitor/map/MapQuestions.h"
#include "access/monitor/map/MapWnd.h"
#include "access/service/AcServer.h"
#include "controller/ControllerFactory.h"
#include "controller/CtrlTypeInfo.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/db/DataBase.h"
#include "ui/FrameworkMessages.h"

namespace {

constexpr unsigned kTextEmptyName = 7;
constexpr unsigned kTextNameTaken = 8;
constexpr unsigned kTextNameCheckFailed = 9;
constexpr unsigned kTextDatabaseFailed = 24;
constexpr unsigned kTextSerialPort = 25;
constexpr unsigned kFirstKindText = 30;  // the kind names follow the element types
constexpr unsigned kRecorderRowText = 0;

constexpr quint32 kFirstTypeWithOutputs = 0x10216;
constexpr quint32 kLastTypeWithOutputs = 0x10310;

// The text id is the element type added to the first kind text: kElemRelay, type 7, gives text 37.
// Renumbering MapElementType would therefore shift the names shown.
QString KindText(int type)
{
    return LangText(1, kMapTexts, kFirstKindText + unsigned(type));
}

// The name is passed separately because an alarm point's record carries the controller name in
// front, while the list shows the point's own name. The number shown counts from 1, so ordinal 0
// appears as 1.
PointListRow RowOf(const MapPointRecord& point, const QString& name)
{
    PointListRow row;
    row.point = point;
    row.name = name;
    row.kind = KindText(point.type);
    row.number = point.ordinal + 1;
    return row;
}

} // namespace

DlgMessage MapFailure(unsigned textId, int error)
{
    DlgMessage m = DlgMessage::Text(1, kMapTexts, textId, MB_ICONERROR);
    m.errorCode = error;
    return m;
}

QString MapMessageText(const DlgMessage& message)
{
    QString text = message.Render();
    // The error's text goes on a second line, and only for a language text with a nonzero code;
    // other messages stay as rendered.
    if (message.kind == DlgMessage::Kind::Text && message.errorCode != 0)
        text += QLatin1Char('\n') + HarbixGetErrorMessage(message.errorCode);
    return text;
}

// ---- the map name ----

MapNamePresenter::MapNamePresenter(int excludedMapId, NameCheck nameCheck)
    : m_excluded(excludedMapId), m_check(std::move(nameCheck))
{
    // Calling an empty std::function would throw in Accept, so a missing check is replaced here by
    // the data service's.
    if (!m_check)
        m_check = [](int mapId, const QString& name) { return CAcServer().MapNameIsExist(mapId, name); };
}

DlgMessage MapNamePresenter::Accept(const QString& typed) const
{
    if (typed.isEmpty())
        return DlgMessage::Text(1, kMapTexts, kTextEmptyName, MB_ICONERROR);
    // The sign carries the meaning: above 0 the name is taken, below 0 the check itself failed,
    // and 0 falls through to the empty message that lets the dialog close.
    const int taken = m_check(m_excluded, typed);
    if (taken > 0)
        return DlgMessage::Text(1, kMapTexts, kTextNameTaken, MB_ICONERROR);
    if (taken < 0)
        return MapFailure(kTextNameCheckFailed, taken);
    return {};
}

// ---- the map choice ----

bool MapSelectPresenter::Load(std::vector<MapListEntry>& maps, DlgMessage& failure) const
{
    const int result = MapStore().List(maps);
    if (result < 0) {
        failure = MapFailure(kTextDatabaseFailed, result);
        return false;
    }
    return true;
}

// ---- the point editor ----

EditPointPresenter::EditPointPresenter(CMapWnd& window, Video video) : m_window(window), m_video(std::move(video)) {}

bool EditPointPresenter::TypeHasOutputs(quint32 ctrlType)
{
    // Both ends belong to the range: 0x10216 and 0x10310 have outputs, 0x10311 does not.
    return ctrlType >= kFirstTypeWithOutputs && ctrlType <= kLastTypeWithOutputs;
}

bool EditPointPresenter::LoadControllers(std::vector<PointControllerRow>& rows, DlgMessage& failure) const
{
    rows.clear();
    CDataBase db;
    int result = OpenServiceDatabase(db);
    if (result >= 0)
        result = db.Query(QStringLiteral("SELECT CtrlID, CtrlName, CommMode, CommString, CommData1, CommData2, "
                                         "CommAddress FROM Controller ORDER BY CtrlName"));
    // A failed open skips both the query and this loop, and a failing MoveNext leaves it with a
    // negative result, so the single test below covers all three steps.
    for (; result >= 0 && db.HasData(); result = db.MoveNext()) {
        PointControllerRow row;
        row.ctrlId = db.GetField(0).toInt();
        row.name = db.GetField(1).toString();
        // Mode 1 shows CommString and CommData2 as text:number. Other modes show a serial port
        // from CommData1, which counts from 0, so a stored 0 is displayed as port 1.
        if (db.GetField(2).toInt() == 1)
            row.link = QStringLiteral("%1:%2").arg(db.GetField(3).toString()).arg(db.GetField(5).toInt());
        else
            row.link = FormatLangText(1, kMapTexts, kTextSerialPort, {QString::number(db.GetField(4).toInt() + 1)});
        row.address = QString::number(db.GetField(6).toInt());
        rows.push_back(std::move(row));
    }
    if (result < 0) {
        failure = MapFailure(kTextDatabaseFailed, result);
        return false;
    }
    // Added after the query so that the recorder stands last, outside the name order. Its address
    // column stays empty.
    if (m_video.channelCount > 0) {
        PointControllerRow recorder;
        recorder.ctrlId = kRecorderRowText;
        recorder.name = QStringLiteral("NVR/DVR");
        recorder.link = QStringLiteral("%1:%2").arg(m_video.address).arg(m_video.port);
        rows.push_back(std::move(recorder));
    }
    return true;
}

// Appends the doors first, then the inputs and outputs named in the controller's Alarm row. On
// false, error holds the negative database result and rows may already contain the doors, so the
// caller has to clear them.
bool EditPointPresenter::LoadControllerPoints(int ctrlId, std::vector<PointListRow>& rows, int& error) const
{
    CDataBase db;
    if ((error = OpenServiceDatabase(db)) < 0)
        return false;
    std::vector<MapDoorRow> doors;
    if ((error = ReadControllerDoors(db, ctrlId, doors)) < 0)
        return false;
    for (const MapDoorRow& door : doors)
        rows.push_back(RowOf(DoorPointRecord(door), door.name));

    error = db.Query(QStringLiteral("SELECT Alarm.*, Controller.CtrlType, Controller.CtrlName FROM Alarm "
                                    "LEFT JOIN Controller ON Alarm.CtrlID = Controller.CtrlID WHERE Alarm.CtrlID = ?"),
                     {ctrlId});
    if (error < 0)
        return false;
    // Drops any positive query result, so each return of true from here on leaves error at 0.
    error = 0;
    // Without an Alarm row, or with one whose controller is gone (the LEFT JOIN then gives a null
    // CtrlType), the doors alone are a valid answer. The same holds for a type without type
    // information below.
    if (!db.HasData() || db.IsNullField(QStringLiteral("CtrlType")))
        return true;
    const quint32 ctrlType = db.GetField(QStringLiteral("CtrlType")).toUInt();
    _tagCtrlTypeInfo info{};
    if (!GetControllerTypeInfo(ctrlType, info, 0))
        return true;
    const QString ctrlName = db.GetField(QStringLiteral("CtrlName")).toString();
    struct Kind {
        int type;
        quint32 count;
        bool output;
    };
    const Kind kinds[] = {{kElemAlarmInput, info.alarmInputs, false},
                          {kElemExtAlarmInput, info.extInputs, false},
                          {kElemRelay, info.relays, true},
                          {kElemExtRelay, info.extOutputs, true}};
    const bool outputs = TypeHasOutputs(ctrlType);
    for (const Kind& kind : kinds) {
        if (kind.output && !outputs)
            continue;
        // The smaller of what the controller type offers and what the Alarm row can name. Going
        // past the second limit would make AlarmNameColumn return an empty column name.
        const int count = std::min(int(kind.count), AlarmColumnCount(kind.type));
        for (int n = 0; n < count; ++n) {
            const QString name = db.GetField(AlarmNameColumn(kind.type, n)).toString();
            rows.push_back(RowOf(AlarmPointRecord(kind.type, ctrlId, n, ctrlName, name), name));
        }
    }
    return true;
}

bool EditPointPresenter::LoadPoints(int ctrlId, std::vector<PointListRow>& rows, DlgMessage& failure) const
{
    rows.clear();
    if (ctrlId == kRecorderRowText) {
        for (int channel = 0; channel < m_video.channelCount; ++channel) {
            // The name function is optional; without it the channels are still listed, with empty
            // names.
            const QString name = m_video.channelName ? m_video.channelName(channel) : QString();
            rows.push_back(RowOf(CameraPointRecord(channel, name), name));
        }
    } else {
        int error = 0;
        if (!LoadControllerPoints(ctrlId, rows, error)) {
            // Doors may have been appended before the Alarm query failed, so the partial list is
            // dropped.
            rows.clear();
            failure = MapFailure(kTextDatabaseFailed, error);
            return false;
        }
    }
    // A point is checked when it is on the map, whatever row it happens to be in.
    for (PointListRow& row : rows)
        row.checked = m_window.HasElement(row.point.type, row.point.ctrlId, row.point.ordinal);
    return true;
}

void EditPointPresenter::SetChecked(const PointListRow& row, bool checked)
{
    const MapPointRecord& p = row.point;
    // Does nothing when the map already agrees with the check box, so a repeated notification
    // neither adds a point twice nor marks a change.
    if (checked == m_window.HasElement(p.type, p.ctrlId, p.ordinal))
        return;
    // Stays set for the presenter's lifetime: checking a point and unchecking it again still
    // counts as changed.
    m_changed = true;
    if (checked)
        m_window.AddPoint(p);
    else
        m_window.RemoveElement(p.type, p.ctrlId, p.ordinal);
}
