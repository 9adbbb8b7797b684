#pragma once

// The alarm page's save on the pane's worker: for each selected controller, in order, its row as
// stored now with the edited cells merged in, written when anything changed (a name-only change
// with mark 0). The pane and the page take the written records on the user-interface thread
// through the callbacks.

#include "access/config/alarm/AlarmRules.h"
#include "access/personnel/frame/RecordWalks.h"

#include <atomic>
#include <functional>
#include <vector>

namespace alarm_save {

constexpr unsigned kSection = 0xD0000009;
constexpr unsigned kLogChanged = 29;

// The save's texts: 10..15 of the command section, log (0, 3, 29).
record_frame::TextIds SaveIds();

class AlarmSaveTarget : public record_frame::SaveWalkTarget {
public:
    using Saved = std::function<void(int index, const CAlarmData& written)>;
    using Commit = std::function<void()>;

    AlarmSaveTarget(std::vector<CAlarmData> stored, CAlarmData edit, std::vector<alarm_grid::Cell> modified,
                    std::atomic<int>* stop, Saved saved = {}, Commit commit = {});

    int count() const override { return int(m_entries.size()); }
    record_frame::SaveKind prepare(int index) override;
    QString storedName(int index) const override { return m_entries[size_t(index)].stored.CtrlName; }
    QString writtenName(int index) const override { return m_entries[size_t(index)].written.CtrlName; }
    int write(int index, record_frame::SaveKind kind, uint32_t& errorFlags) override;
    void saved(int index, record_frame::SaveKind kind) override;
    void pageCommit() override;
    // The update has no refusal of its own.
    void showRefusal(int, uint32_t) override {}

private:
    struct Entry {
        CAlarmData stored;   // as stored when the save read it
        CAlarmData written;
        int readError = 0;   // the read of the stored row failed: nothing is written
    };
    std::vector<Entry> m_entries;
    CAlarmData m_edit;
    std::vector<alarm_grid::Cell> m_modified;
    std::atomic<int>* m_stop;
    Saved m_saved;
    Commit m_commit;
};

} // namespace alarm_save
