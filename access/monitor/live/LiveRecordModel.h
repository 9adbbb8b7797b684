#pragma once

// The rows of a live event or alarm list: newest first, numbered as they come, each with its
// background (an invalid colour: the view's own). The list keeps its newest kCapacity rows; older ones stay in the database and in
// the record queries, so a station that monitors for weeks does not grow without bound.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <deque>

class LiveRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kCapacity = 10000;

    explicit LiveRecordModel(QStringList headers, QObject* parent = nullptr, int capacity = kCapacity);

    // Adds a row on top: column 0 becomes the running number; texts fill columns 1 onwards.
    // The row's number.
    int AddRow(const QStringList& texts, const QColor& background);
    // Adds a row at the bottom, numbered as AddRow numbers, for a list filled in the order it
    // shows; a full list takes no more rows (0).
    int AppendRow(const QStringList& texts, const QColor& background);
    // Deletes every row and starts the numbers again.
    void Clear();
    int Count() const { return int(m_rows.size()); }
    int LastNumber() const { return m_counter; }
    QString Text(int row, int column) const;
    QColor Background(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QStringList texts;
        QColor background;
    };
    // The next number in column 0, the texts after it, padded to the columns.
    Row NumberedRow(const QStringList& texts, const QColor& background);

    QStringList m_headers;
    int m_capacity;
    int m_counter = 0;
    std::deque<Row> m_rows;
};
