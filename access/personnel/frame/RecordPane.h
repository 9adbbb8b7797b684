#pragma once

// A record pane for one record type: the pane owns one heap record per tree item and runs the
// list and delete walks over them. A pane derives from RecordPane<Record> and fills in the
// record's text and the service's list and delete calls (see README.md).

#include "access/personnel/frame/RecordPaneBase.h"
#include "access/personnel/frame/RecordWalks.h"
#include "access/personnel/frame/PropertyPageBase.h"

#include <QTreeWidgetItem>

#include <map>

template <class Record>
class RecordPane : public RecordPaneBase {
public:
    // The service's list hands each row to it; a negative result ends the list.
    using RowFn = std::function<int(const Record&)>;

    using RecordPaneBase::RecordPaneBase;
    ~RecordPane() override { EndWorker(); }

    // ---- what a pane fills in -----------------------------------------------------------------
    virtual QString ItemText(const Record& record) const = 0;
    // The record's name in a save's lines and log, where its item shows more (the item's text by default).
    virtual QString RecordName(const Record& record) const { return ItemText(record); }
    // The texts of a row in the list-control form, one per column (the item's text by default).
    virtual QStringList RowTexts(const Record& record) const { return {ItemText(record)}; }
    virtual int ItemImage(const Record&) const { return Spec().recordImage; }
    // Never saved (its id is -1).
    virtual bool IsNew(const Record& record) const = 0;
    // The default record that Add appends, named name.
    virtual Record NewRecord(const QString&) const { return Record{}; }
    // A paged list's header record: true, with the page shown and the number of pages.
    virtual bool PageHeader(const Record&, int&, int&) const { return false; }
    // On the worker: the service's list (page and page size for paged panes) and delete, with
    // the pane's stop flag.
    virtual int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) = 0;
    virtual int DeleteRecord(std::atomic<int>* stop, const Record& record) = 0;
    // The key of a record's row (its id), -1 for none: the default ReadRowNow finds the row of
    // this key in the pane's list read again.
    virtual qint64 RowKey(const Record& /*record*/) const { return -1; }
    // On the worker, before a save writes a stored record: reads its row as it is now into
    // record, so that the save writes the page's changes over what is stored now rather than over
    // the copy the list read (a walk or another program may have written the row since). False
    // when the pane does not read its rows afresh or the row cannot be read: the copy is used.
    // By default an unpaged pane with row keys reads its list again; a paged pane reads its row
    // itself.
    virtual bool ReadRowNow(std::atomic<int>* stop, Record& record)
    {
        const qint64 key = RowKey(record);
        if (key < 0 || Spec().paged)
            return false;
        bool found = false;
        const RowFn take = [&](const Record& row) {
            if (!found && RowKey(row) == key) {
                record = row;
                found = true;
            }
            return 0;
        };
        return ListRecords(stop, 0, 0, take) >= 0 && found;
    }

    // ---- the records --------------------------------------------------------------------------
    Record* RecordOf(const QTreeWidgetItem* item) const
    {
        const auto it = m_records.find(item);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    size_t RecordCount() const { return m_records.size(); }
    bool HasRecord(const QTreeWidgetItem* item) const override { return RecordOf(item) != nullptr; }
    bool IsNewItem(const QTreeWidgetItem* item) const override
    {
        const Record* record = RecordOf(item);
        return record && IsNew(*record);
    }
    // Appends an item under the root for the record, which the pane then owns.
    QTreeWidgetItem* AppendRecord(std::unique_ptr<Record> record)
    {
        auto* item = new QTreeWidgetItem(Root(), RowTexts(*record));
        if (!IsListForm())
            item->setIcon(0, PaneImage(ItemImage(*record)));
        m_records.emplace(item, std::move(record));
        return item;
    }
    // A saved or changed record's values, and the item's texts (and image, in the tree form).
    void StoreRecord(QTreeWidgetItem* item, const Record& written)
    {
        if (Record* record = RecordOf(item)) {
            *record = written;
            const QStringList texts = RowTexts(written);
            for (int i = 0; i < texts.size(); ++i)
                item->setText(i, texts[i]);
            if (!IsListForm())
                item->setIcon(0, PaneImage(ItemImage(written)));
        }
    }

protected:
    void FreeRecord(QTreeWidgetItem* item) override { m_records.erase(item); }
    void FreeAllRecords() override { m_records.clear(); }
    QTreeWidgetItem* AppendNewRecord(const QString& name) override
    {
        return AppendRecord(std::make_unique<Record>(NewRecord(name)));
    }

    WorkerBody MakeListWorker() override
    {
        const int page = CurrentPage();
        const int pageSize = Spec().paged ? PageSize() : 0;
        std::atomic<int>* stop = Slot().stopFlag();
        return [this, page, pageSize, stop](record_frame::StatusSink& sink) {
            record_frame::RowSink<Record> rows(this, [this](std::vector<Record>&& batch) {
                for (Record& record : batch)
                    AppendRecord(std::make_unique<Record>(std::move(record)));
            });
            record_frame::runListWalk(ListTexts(), sink, [&] {
                const int r = ListRecords(stop, page, pageSize, [&](const Record& record) {
                    int current = 0;
                    int total = 0;
                    if (PageHeader(record, current, total))
                        RunOnUiThread(this, [&] { SetPageInfo(current, total); });
                    else
                        rows.add(record);
                    return 0;
                });
                rows.flush();
                return r;
            });
        };
    }

    WorkerBody MakeDeleteWorker() override
    {
        auto target = std::make_shared<DeleteTarget>(*this);
        for (QTreeWidgetItem* item : Selection())
            if (const Record* record = RecordOf(item))
                target->victims.push_back({item, *record});
        std::atomic<int>* stop = Slot().stopFlag();
        const record_frame::TextIds ids = DeleteTexts();
        return [target, stop, ids](record_frame::StatusSink& sink) {
            record_frame::runDeleteWalk(ids, *stop, sink, *target);
        };
    }

private:
    // The delete walk over a copy of the selection; items change on the user-interface thread.
    struct DeleteTarget : record_frame::DeleteWalkTarget {
        struct Victim {
            QTreeWidgetItem* item;
            Record record;
        };
        explicit DeleteTarget(RecordPane& pane) : pane(pane), stop(pane.Slot().stopFlag()) {}

        int count() const override { return int(victims.size()); }
        QString name(int index) const override { return pane.ItemText(victims[size_t(index)].record); }
        int remove(int index) override { return pane.DeleteRecord(stop, victims[size_t(index)].record); }
        void removed(int index) override { pane.RemoveItemFromWorker(victims[size_t(index)].item); }
        void removedRows(const std::vector<int>& indices) override
        {
            std::vector<QTreeWidgetItem*> items;
            for (int index : indices)
                items.push_back(victims[size_t(index)].item);
            pane.RemoveItemsFromWorker(items);
        }
        void focusItem(int index) override { pane.FocusItemFromWorker(victims[size_t(index)].item); }
        void pageCommit() override { pane.CommitPageFromWorker(); }
        void pageReselect() override { pane.ReselectPageFromWorker(); }

        RecordPane& pane;
        std::atomic<int>* stop;
        std::vector<Victim> victims;
    };

    std::map<const QTreeWidgetItem*, std::unique_ptr<Record>> m_records;
};

// A service's record callback that hands each row to the RowFn passed as its context.
template <class Record>
int ForwardRow(void* context, Record& record)
{
    return (*static_cast<const typename RecordPane<Record>::RowFn*>(context))(record);
}
