#pragma once

// The property page for one record type: it shows the pane's selection (the first record's
// values, mixed marks where the records differ) and saves the modified fields into every
// selected record on the pane's worker. A page derives from PropertyPage<Record> and fills in
// its rows and the service's add and update (see README.md).

#include "access/personnel/frame/FieldTable.h"
#include "access/personnel/frame/PropertyPageBase.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/personnel/frame/RecordWalks.h"
#include "core/ErrorMessage.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DlgBase.h"

#include <memory>
#include <vector>

// Base is PropertyPageBase, or a class derived from it that takes the page settings
// (PropertyPageSpec) first and then further arguments (GridPageBase: a page with a list grid under its property grid).
template <class Record, class Mask = uint32_t, class Base = PropertyPageBase>
class PropertyPage : public Base {
public:
    using Fields = record_frame::FieldTable<Record, Mask>;

    template <class... More>
    PropertyPage(record_frame::PropertyPageSpec spec, const Fields& fields, More&&... more)
        : Base(std::move(spec), std::forward<More>(more)...), m_fields(fields) {}

    using Base::MarkAllModified;
    using Base::PageSpec;
    using Base::Pane;

    // ---- what a page fills in -----------------------------------------------------------------
    // Shows the selection: the first record's values (a default record when count is 0), the
    // fields in which the selected records differ, and how many are selected. Rows are created
    // on first use, then shown or hidden.
    virtual void ShowRecords(const Record& shown, Mask mixed, int count) = 0;
    // The page's values: the shown record with the grid's current values of modified rows.
    virtual Record PageValues() const = 0;
    // The page's own rules before a save; false refuses it (the page told the operator).
    virtual bool CheckBeforeSave(const Record&) { return true; }
    // On the worker: the service's add or update of the record to write; errorFlags receives
    // the record's flags of a refusal.
    virtual int WriteRecord(std::atomic<int>* stop, Record& written, record_frame::SaveKind kind,
                            uint32_t& errorFlags) = 0;
    // What the save does with one selected record: a single new one is added; another is
    // updated when the modified fields change it, else left.
    virtual record_frame::SaveKind PlanSave(const Record& stored, const Record& written, int count) const
    {
        return record_frame::planSave(m_fields, stored, written, count, TypedPane()->IsNew(stored));
    }
    // On the worker, before PlanSave: a page that tells the service what changed marks it in
    // the record to write.
    virtual void PrepareWrite(const Record& /*stored*/, Record& /*written*/, int /*count*/) const {}
    // The name in the line of a record the save left unchanged: its stored name, or what the page
    // says of the edited values.
    virtual QString SkippedName(const Record& stored, const Record& /*edited*/) const
    {
        return TypedPane()->RecordName(stored);
    }
    // On the user-interface thread: a record was written and its item shows it.
    virtual void RecordSaved(QTreeWidgetItem* /*item*/, const Record& /*written*/, int /*count*/) {}
    // On the user-interface thread: the save went well for every record, before the grid commits.
    virtual void SaveCompleted() {}

    // ---- the selection ------------------------------------------------------------------------
    RecordPane<Record>* TypedPane() const { return static_cast<RecordPane<Record>*>(Pane()); }
    const Record& Shown() const { return m_shown; }
    int ShownCount() const { return m_count; }
    const Fields& FieldRows() const { return m_fields; }
    Mask Modified() const { return Mask(m_modifiedMask); }
    int MaskBits() const override { return int(sizeof(Mask) * 8); }

    // Shows the pane's selection (the page's side of -451): the first record's values, mixed
    // marks where the records differ. -1 when the lists the rows choose from cannot be read:
    // the page shows nothing and the selection counts none until the next change; else 0.
    int ChangeItem(CMultiTree*, QTreeWidgetItem*) override
    {
        RecordPane<Record>* pane = TypedPane();
        if (!pane || !pane->IsBuilt())
            return 0;
        CWaitCursor wait;
        if (!ReadChoices()) {
            m_count = 0;
            pane->SetSelection({});
            return -1;
        }
        std::deque<QTreeWidgetItem*> queue = pane->SelectedRecordItems();
        std::vector<const Record*> selected;
        for (QTreeWidgetItem* item : queue)
            selected.push_back(pane->RecordOf(item));
        m_count = int(selected.size());
        m_shown = selected.empty() ? Record{} : *selected.front();
        pane->SetSelection(std::move(queue));
        if (m_count == 1 && pane->IsNew(m_shown))
            MarkAllModified();
        ShowRecords(m_shown, m_fields.mixedMarks(selected), m_count);
        return 0;
    }

    void OnSave() override
    {
        RecordPane<Record>* pane = TypedPane();
        if (!pane)
            return;
        const Record page = PageValues();
        if (!CheckBeforeSave(page))
            return;
        auto target = std::make_shared<SaveTarget>(*this, page);
        for (QTreeWidgetItem* item : pane->Selection())
            if (const Record* record = pane->RecordOf(item))
                target->records.push_back({item, *record, *record});
        // No record selected: nothing to write, and no line that says it was saved.
        if (target->records.empty())
            return;
        std::atomic<int>* stop = pane->Slot().stopFlag();
        const record_frame::TextIds ids = PageSpec().save;
        pane->StartSinkWorker([target, stop, ids](record_frame::StatusSink& sink) {
            record_frame::runSaveWalk(ids, *stop, sink, *target);
        });
    }

protected:
    using Base::m_modifiedMask;

    // Reads the lists the page's rows choose from (departments, groups), where it has any and
    // has not read them yet; false when they cannot be read (the page reported it).
    virtual bool ReadChoices() { return true; }
    void ShowSelection() override
    {
        if (RecordPane<Record>* pane = TypedPane(); pane && pane->IsBuilt())
            ChangeItem(&pane->Tree(), nullptr);
    }
    bool ShowsOneNewRecord() const override
    {
        return m_count == 1 && TypedPane() && TypedPane()->IsNew(m_shown);
    }
    void SetPendingRemoval() override
    {
        if (RecordPane<Record>* pane = TypedPane(); pane && !pane->Selection().empty())
            pane->SetPendingRemoval(pane->Selection().front());
    }
    void RemovePending() override
    {
        if (RecordPane<Record>* pane = TypedPane())
            pane->RemovePending();
    }

private:
    // The save walk over a copy of the selection; the pane and the page take the written
    // values on the user-interface thread.
    struct SaveTarget : record_frame::SaveWalkTarget {
        struct Entry {
            QTreeWidgetItem* item;
            Record stored;
            Record written;
        };
        SaveTarget(PropertyPage& page, Record values)
            : page(page), values(std::move(values)), mask(page.Modified()),
              stop(page.TypedPane()->Slot().stopFlag()) {}

        int count() const override { return int(records.size()); }
        record_frame::SaveKind prepare(int index) override
        {
            Entry& e = records[size_t(index)];
            RecordPane<Record>* pane = page.TypedPane();
            // The changes go over the row as it is now; the item shows it too.
            if (Record now = e.stored; !pane->IsNew(e.stored) && pane->ReadRowNow(stop, now)) {
                if (page.m_fields.mixedMarks({&e.stored, &now}) != 0)
                    changedBehind = true;
                e.stored = now;
                RunOnUiThread(&page, [pane, &e] { pane->StoreRecord(e.item, e.stored); });
            }
            e.written = page.m_fields.recordToWrite(e.stored, values, mask);
            page.PrepareWrite(e.stored, e.written, count());
            return page.PlanSave(e.stored, e.written, count());
        }
        QString storedName(int index) const override
        {
            return page.TypedPane()->RecordName(records[size_t(index)].stored);
        }
        QString writtenName(int index) const override
        {
            return page.TypedPane()->RecordName(records[size_t(index)].written);
        }
        QString skippedName(int index) const override { return page.SkippedName(records[size_t(index)].stored, values); }
        QString writtenLabel(int index) const override
        {
            return page.TypedPane()->ItemText(records[size_t(index)].written);
        }
        int write(int index, record_frame::SaveKind kind, uint32_t& errorFlags) override
        {
            return page.WriteRecord(stop, records[size_t(index)].written, kind, errorFlags);
        }
        void saved(int index, record_frame::SaveKind) override
        {
            Entry& e = records[size_t(index)];
            e.stored = e.written;
            RunOnUiThread(&page, [this, &e] {
                page.TypedPane()->StoreRecord(e.item, e.written);
                page.RecordSaved(e.item, e.written, count());
            });
        }
        void pageCommit() override
        {
            RunOnUiThread(&page, [this] {
                page.SaveCompleted();
                if (!records.empty())
                    page.m_shown = records.front().stored;
                page.OnCommitModified();
                // A row written behind the pane: the page shows what is stored now.
                if (changedBehind)
                    page.ShowSelection();
            });
        }
        void showRefusal(int code, uint32_t errorFlags) override
        {
            RunOnUiThread(&page, [code, errorFlags] { ExMessageBox(HarbixGetErrorMessage(code, errorFlags), MB_OK); });
        }

        PropertyPage& page;
        Record values;
        Mask mask;
        std::atomic<int>* stop;
        std::vector<Entry> records;
        bool changedBehind = false;   // a row read afresh differed from the pane's copy
    };

    const Fields& m_fields;
    Record m_shown{};
    int m_count = 0;
};
