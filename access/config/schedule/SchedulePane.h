#pragma once

// The list pane shared by the week and holiday schedule sites: schedules under one root, Add
// and Add Special (an id of 1000 or more, its own image), and the built-in flag the page sets
// while it shows a built-in schedule, which keeps Delete and Save away.

#include "access/personnel/frame/RecordPane.h"

template <class Record>
class SchedulePane : public RecordPane<Record> {
public:
    static constexpr unsigned kCmdAddSpecial = 32858;
    static constexpr int kNewId = -1;
    static constexpr int kNewSpecialId = -2;
    static constexpr int kFirstSpecialId = 1000;

    SchedulePane(record_frame::RecordPaneSpec spec, int specialImage, record_frame::TextRef specialName)
        : RecordPane<Record>(std::move(spec)), m_specialImage(specialImage), m_specialName(specialName)
    {
        this->AddCommand(kCmdAddSpecial, [this] { AddSpecial(); });
        this->AddUpdate(kCmdAddSpecial, [](CCmdUI& ui) { ui.Enable(1); });
    }

    // The record's id and a new record of an id and a name.
    virtual int IdOf(const Record& record) const = 0;
    virtual Record MakeRecord(int id, const QString& name) const = 0;

    bool IsNew(const Record& record) const override { return IdOf(record) < 0; }
    qint64 RowKey(const Record& record) const override { return IdOf(record); }
    int ItemImage(const Record& record) const override
    {
        const int id = IdOf(record);
        return id == kNewSpecialId || id >= kFirstSpecialId ? m_specialImage : this->Spec().recordImage;
    }
    Record NewRecord(const QString& name) const override
    {
        return m_addingSpecial ? MakeRecord(kNewSpecialId, RecordPaneBase::TextOf(m_specialName))
                               : MakeRecord(kNewId, name);
    }
    bool DeleteEnabled() const override { return this->SelectedCount() > 0 && !m_builtInShown; }

    // A new special schedule in place, selected alone.
    bool AddSpecial()
    {
        m_addingSpecial = true;
        const bool added = this->AddRecord();
        m_addingSpecial = false;
        return added;
    }

    // Set by the page while the records it shows include a built-in schedule.
    bool BuiltInShown() const { return m_builtInShown; }
    void SetBuiltInShown(bool shown) { m_builtInShown = shown; }

private:
    int m_specialImage;
    record_frame::TextRef m_specialName;
    bool m_addingSpecial = false;
    bool m_builtInShown = false;
};
