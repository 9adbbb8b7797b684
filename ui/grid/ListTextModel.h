/*
 * Holds the titles and row texts of a flat table and tells attached views about changes through
 * the Qt model signals. The titles decide the number of columns; a row may store fewer cells, and
 * the missing ones read as empty text. The edits check or clamp their position first and then
 * change the data between the matching begin and end calls. Sort reorders whole rows, so the
 * caller's value travels with its texts, and it remaps persistent indexes.
 */
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

// The texts of a report list: column titles and rows of cell texts.
class ListTextModel : public QAbstractTableModel {
public:
    explicit ListTextModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A valid parent is a cell, and cells of a flat table have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_titles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return Text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
            return m_titles[section];
        return {};
    }

    QString Text(int row, int column) const
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0)
            return {};
        // value() returns an empty string for a cell the row does not store.
        return m_rows[size_t(row)].cells.value(column);
    }
    bool SetText(int row, int column, const QString& text)
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_titles.size())
            return false;
        QStringList& cells = m_rows[size_t(row)].cells;
        // Fills a short row up to the column: writing column 3 of a row with one cell makes it
        // four cells long.
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = text;
        emit dataChanged(index(row, column), index(row, column));
        return true;
    }
    int InsertColumn(int column, const QString& title)
    {
        column = std::clamp(column, 0, int(m_titles.size()));
        beginInsertColumns({}, column, column);
        m_titles.insert(column, title);
        // A row that ends before the new column needs no cell, as it already reads empty there. A
        // row with exactly `column` cells gets an empty one at its end.
        for (Row& r : m_rows)
            if (r.cells.size() >= column)
                r.cells.insert(column, QString());
        endInsertColumns();
        return column;
    }
    bool DeleteColumn(int column)
    {
        if (column < 0 || column >= m_titles.size())
            return false;
        beginRemoveColumns({}, column, column);
        m_titles.removeAt(column);
        // Rows too short to reach the column store nothing for it and stay as they are.
        for (Row& r : m_rows)
            if (r.cells.size() > column)
                r.cells.removeAt(column);
        endRemoveColumns();
        return true;
    }
    int InsertRow(int row, const QString& text)
    {
        row = std::clamp(row, 0, int(m_rows.size()));
        beginInsertRows({}, row, row);
        // The text fills column 0 and the row's value starts at 0; SetText and SetData supply the
        // rest.
        m_rows.insert(m_rows.begin() + row, Row{QStringList{text}, 0});
        endInsertRows();
        return row;
    }
    bool DeleteRow(int row)
    {
        if (row < 0 || row >= int(m_rows.size()))
            return false;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        return true;
    }
    void Clear()
    {
        // Removes the rows but keeps the titles, so the columns remain.
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    // Sorts the rows; selection and current row move with their rows.
    void Sort(int column, const std::function<bool(const QString&, const QString&)>& before)
    {
        // Has to be sent before the rows move, so that views can save what they hold as persistent
        // indexes.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts row numbers instead of rows, because the old positions are needed afterwards.
        // `before` must be a strict ordering that returns false for equal texts; such rows then
        // keep their relative order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return before(m_rows[size_t(a)].cells.value(column), m_rows[size_t(b)].cells.value(column));
        });
        std::vector<Row> sorted;
        sorted.reserve(m_rows.size());
        std::vector<int> newRow(m_rows.size());
        // order[i] is the old row that goes to place i, and newRow is its inverse. Order 2, 0, 1
        // gives newRow[2] = 0, newRow[0] = 1 and newRow[1] = 2.
        for (size_t i = 0; i < order.size(); ++i) {
            newRow[size_t(order[i])] = int(i);
            sorted.push_back(std::move(m_rows[size_t(order[i])]));
        }
        m_rows = std::move(sorted);
        const QModelIndexList oldIndexes = persistentIndexList();
        QModelIndexList newIndexes;
        newIndexes.reserve(oldIndexes.size());
        // Builds the new list in the same sequence as the old one, because
        // changePersistentIndexList pairs them by place.
        for (const QModelIndex& old : oldIndexes)
            newIndexes.append(index(newRow[size_t(old.row())], old.column()));
        changePersistentIndexList(oldIndexes, newIndexes);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    QString Title(int column) const { return m_titles.value(column); }
    bool SetData(int row, uint64_t data)
    {
        if (row < 0 || row >= int(m_rows.size()))
            return false;
        m_rows[size_t(row)].data = data;
        return true;
    }
    // A missing row gives 0, the same as a row whose value was not set.
    uint64_t Data(int row) const { return row < 0 || row >= int(m_rows.size()) ? 0 : m_rows[size_t(row)].data; }

private:
    struct Row {
        QStringList cells;
        uint64_t data = 0;  // the caller's value kept with the row
    };
    QStringList m_titles;
    std::vector<Row> m_rows;
};
