#pragma once

// A tree of records under one root item, as the attendance panes list them (the count pane's
// departments, the pattern pane's day rules): the pane owns a copy of each record, the rows come
// from the pane's worker in batches, and the load ends with the lines every such list reports.

#include "access/personnel/frame/WorkerSinks.h"
#include "attendance/ui/CountRules.h"

#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

template <class Record>
class AtRecordTree {
public:
    // Empties the tree and the records, then puts the expanded root item in.
    QTreeWidgetItem* Reset(QTreeWidget& tree, const QString& rootText, const QIcon& rootImage)
    {
        Clear(tree);
        m_root = new QTreeWidgetItem(&tree);
        m_root->setText(0, rootText);
        m_root->setIcon(0, rootImage);
        m_root->setExpanded(true);
        return m_root;
    }
    void Clear(QTreeWidget& tree)
    {
        tree.clear();
        m_root = nullptr;
        m_records.clear();
    }
    // Appends an item under the root for each record, with its text and image.
    void Add(std::vector<Record>&& batch, const std::function<QString(const Record&)>& text, const QIcon& image)
    {
        if (!m_root)
            return;
        for (Record& record : batch) {
            auto* item = new QTreeWidgetItem(m_root);
            item->setText(0, text(record));
            item->setIcon(0, image);
            m_records[item] = std::make_unique<Record>(std::move(record));
        }
    }
    const Record* Of(QTreeWidgetItem* item) const
    {
        const auto it = m_records.find(item);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    QTreeWidgetItem* Root() const { return m_root; }

private:
    QTreeWidgetItem* m_root = nullptr;
    std::map<QTreeWidgetItem*, std::unique_ptr<Record>> m_records;
};

// On a worker: runs a service's list (list(callback, context)) into rows, which hand the records
// to the user-interface thread in batches. The list's result.
template <class Record, class List>
int ListIntoTree(record_frame::RowSink<Record>& rows, List list)
{
    const int result = list(
        [](void* sink, Record& record) {
            static_cast<record_frame::RowSink<Record>*>(sink)->add(record);
            return 0;
        },
        &rows);
    rows.flush();
    return result;
}

// The lines that end a list's load: its error's text and then the stop line or `failed`, in
// red; or `loaded`.
std::vector<count_pane::ReportLine> ListEndLines(int result, const QString& loaded, const QString& failed);
