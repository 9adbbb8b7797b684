/*
 * Gives the event and alarm result pages their columns and turns one uploaded record into the
 * texts of its row. Columns and row texts are matched by position alone, nine for events and five
 * for alarms, so a change to one list needs the same change in the other. Texts that depend on a
 * code are looked up by a fixed base plus that code.
 */
#include "access/transfer/UploadRows.h"

#include "access/personnel/frame/RecordPaneBase.h"

namespace {

constexpr unsigned kRowEventSection = 0xD0000018;
constexpr unsigned kRowAlarmSection = 0xD0000019;
constexpr unsigned kTypeTextBase = 10;
constexpr unsigned kResultTextBase = 40;
constexpr int kNoResult = -1;

QString SectionText(unsigned section, int id)
{
    return RecordPaneBase::TextOf({1, section, unsigned(id)});
}

} // namespace

const std::vector<UploadColumn>& UploadColumns(TransferKind kind)
{
    using record_frame::TextRef;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<UploadColumn> events = {
        {TextRef{0, 0, 16}, 45},           {TextRef{1, kRowEventSection, 2}, 85}, {TextRef{1, kRowEventSection, 3}, 90},
        {TextRef{1, kRowEventSection, 4}, 90}, {TextRef{1, 0xD0000015, 3}, 90},   {TextRef{0, 0, 17}, 130},
        {TextRef{1, kRowEventSection, 5}, 90}, {TextRef{1, kRowEventSection, 6}, 90}, {TextRef{1, kRowEventSection, 7}, 90},
    };
    static const std::vector<UploadColumn> alarms = {
        {TextRef{0, 0, 16}, 45},   {TextRef{1, kRowAlarmSection, 2}, 110}, {TextRef{0, 0, 17}, 130},
        {TextRef{1, kRowAlarmSection, 3}, 90}, {TextRef{1, kRowAlarmSection, 4}, 110},
    };
    static const std::vector<UploadColumn> none;
    switch (kind) {
    case TransferKind::EventUpload: return events;
    case TransferKind::AlarmUpload: return alarms;
    case TransferKind::Download: break;
    }
    return none;
}

QStringList EventRowTexts(int number, const CEventRecordData& r)
{
    return {QString::number(number), SectionText(kRowEventSection, r.Type + int(kTypeTextBase)), r.CardText,
            r.EmployeeName,           r.Code,
            r.TimeText,               r.CtrlName,
            r.DoorName,               r.ReaderName};
}

QStringList AlarmRowTexts(int number, const CAlarmRecordData& r)
{
    QString type = SectionText(kRowAlarmSection, r.AlarmType + int(kTypeTextBase));
    // AlarmType 4 with State 0 gives text 14 followed directly by text 40; State -1 adds nothing.
    if (r.State != kNoResult)
        type += SectionText(kRowAlarmSection, r.State + int(kResultTextBase));
    return {QString::number(number), type, r.TimeText, r.CtrlName, r.PointName};
}
