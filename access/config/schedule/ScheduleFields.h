#pragma once

// What the week and holiday schedule pages share of a save: the fields of a schedule (its name,
// compared ignoring case, and its array of 16-bit values, one property id each) and the record
// a save writes (a rename in letter case only is none; the change flag says whether any value
// changed, so that the controllers get the schedule again).

#include "access/personnel/frame/FieldTable.h"

#include <QString>

#include <algorithm>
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

template <class Record, size_t N>
void PrepareScheduleWrite(const Record& stored, Record& written, QString Record::*name, quint16 (Record::*values)[N])
{
    if ((written.*name).compare(stored.*name, Qt::CaseInsensitive) == 0)
        written.*name = stored.*name;
    written.ChangeMask = std::equal(std::begin(stored.*values), std::end(stored.*values), std::begin(written.*values)) ? 0 : 1;
}
