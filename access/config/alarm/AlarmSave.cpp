#include "access/config/alarm/AlarmSave.h"

#include "access/service/AcServer.h"

namespace alarm_save {

record_frame::TextIds SaveIds()
{
    return record_frame::SaveTextIds(kSection, 0, kLogChanged);
}

AlarmSaveTarget::AlarmSaveTarget(std::vector<CAlarmData> stored, CAlarmData edit, std::vector<alarm_grid::Cell> modified,
                                 std::atomic<int>* stop, Saved saved, Commit commit)
    : m_edit(std::move(edit)), m_modified(std::move(modified)), m_stop(stop), m_saved(std::move(saved)),
      m_commit(std::move(commit))
{
    for (CAlarmData& record : stored)
        m_entries.push_back({record, record});
}

namespace {

// The controller's alarm row as stored now; `row` keeps its values when the row is gone.
int ReadStoredRow(std::atomic<int>* stop, CAlarmData& row)
{
    struct Found {
        int ctrlId;
        CAlarmData* row;
    } found{row.CtrlID, &row};
    CAcServer server(stop);
    return server.AlarmList(
        [](void* context, CAlarmData& listed) {
            auto* f = static_cast<Found*>(context);
            if (listed.CtrlID == f->ctrlId)
                *f->row = listed;
            return 0;
        },
        &found);
}

} // namespace

record_frame::SaveKind AlarmSaveTarget::prepare(int index)
{
    Entry& e = m_entries[size_t(index)];
    // The edited cells go over what is stored now, not over the row as the pane read it: another
    // program may have changed other cells since. A failed read writes nothing.
    e.readError = ReadStoredRow(m_stop, e.stored);
    if (e.readError < 0) {
        e.written = e.stored;
        return record_frame::SaveKind::Update;
    }
    alarm_grid::AlarmMerge merge = alarm_grid::MergeAlarmCells(e.stored, m_edit, m_modified);
    e.written = merge.record;
    return merge.changed ? record_frame::SaveKind::Update : record_frame::SaveKind::Unchanged;
}

int AlarmSaveTarget::write(int index, record_frame::SaveKind, uint32_t&)
{
    if (m_entries[size_t(index)].readError < 0)
        return m_entries[size_t(index)].readError;
    CAcServer server(m_stop);
    return server.AlarmUpdate(m_entries[size_t(index)].written);
}

void AlarmSaveTarget::saved(int index, record_frame::SaveKind)
{
    Entry& e = m_entries[size_t(index)];
    e.stored = e.written;
    if (m_saved)
        m_saved(index, e.written);
}

void AlarmSaveTarget::pageCommit()
{
    if (m_commit)
        m_commit();
}

} // namespace alarm_save
