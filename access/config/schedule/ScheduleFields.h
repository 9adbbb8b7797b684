#pragma once

// What the week and holiday schedule pages share of a save: the fields of a schedule (its name,
// compared ignoring case, and its array of 16-bit values, one property id each) and what a save
// writes into each selected schedule.

#include "access/personnel/frame/FieldTable.h"

#include <QString>

#include <cstddef>

template <class Record, size_t N>
record_frame::FieldTable<Record, uint64_t> ScheduleFields(int nameId, QString Record::*name, int firstValueId,
                                                          quint16 (Record::*values)[N])
{
    std::vector<record_frame::FieldRow<Record>> rows;
    rows.push_back({nameId, record_frame::FieldCompare::NoCase, [name](const Record& r) { return QVariant(r.*name); },
                    [name](Record& r, const QVariant& v) { r.*name = v.toString(); }});
    for (size_t i = 0; i < N; ++i)
        rows.push_back({firstValueId + int(i), record_frame::FieldCompare::Exact,
                        [values, i](const Record& r) { return QVariant::fromValue((r.*values)[i]); },
                        [values, i](Record& r, const QVariant& v) { (r.*values)[i] = v.value<quint16>(); }});
    return record_frame::FieldTable<Record, uint64_t>(std::move(rows));
}

// What a save writes into each selected schedule. The page takes its modified mask when the save
// starts (on the user-interface thread); the save walk prepares and plans each record with it.
// A modified value is taken into every selected schedule, also where it equals the stored one:
// the change flag is then 1, so that the service raises the schedule's download mark. The name is
// taken when it differs other than in letter case. A single new schedule is added; another is
// updated when anything was taken, else left.
template <class Record>
class ScheduleSave {
public:
    ScheduleSave(QString Record::*name, int nameId) : m_name(name), m_nameBit(uint64_t(1) << (nameId % 64)) {}

    void Take(uint64_t modifiedMask)
    {
        m_valuesTaken = (modifiedMask & ~m_nameBit) != 0;
        m_nameEdited = (modifiedMask & m_nameBit) != 0;
    }

    // A schedule left unchanged is named as edited when the name was edited (a case-only rename).
    QString SkippedName(const Record& stored, const Record& edited) const
    {
        return m_nameEdited ? edited.*m_name : stored.*m_name;
    }

    void Prepare(const Record& stored, Record& written) const
    {
        if ((written.*m_name).compare(stored.*m_name, Qt::CaseInsensitive) == 0)
            written.*m_name = stored.*m_name;
        written.ChangeMask = m_valuesTaken ? 1 : 0;
    }

    record_frame::SaveKind Plan(const Record& stored, const Record& written, int count, bool isNew) const
    {
        if (count == 1 && isNew)
            return record_frame::SaveKind::Add;
        return written.ChangeMask != 0 || written.*m_name != stored.*m_name ? record_frame::SaveKind::Update
                                                                            : record_frame::SaveKind::Unchanged;
    }

private:
    QString Record::*m_name;
    uint64_t m_nameBit;
    bool m_valuesTaken = false;
    bool m_nameEdited = false;
};
