/*
 * Holds the numbered rows of a live list for a table view. AddRow puts a row on top and drops the
 * oldest when full, whereas AppendRow fills downwards and refuses when full; both take their
 * number and padding from NumberedRow. Every change is wrapped in the model's begin and end calls,
 * which keep attached views in step.
 */
#include "access/monitor/live/LiveRecordModel.h"

// A capacity of zero or less falls back to kCapacity, so AddRow always has a row to drop when the
// list is full.
LiveRecordModel::LiveRecordModel(QStringList headers, QObject* parent, int capacity)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_capacity(capacity > 0 ? capacity : kCapacity)
{
}

int LiveRecordModel::AddRow(const QStringList& texts, const QColor& background)
{
    // Room is made before the insert, so the limit is never exceeded. With a capacity of 3 and
    // rows 3, 2, 1, the next row leaves 4, 3, 2.
    if (int(m_rows.size()) >= m_capacity) {
        const int last = int(m_rows.size()) - 1;
        beginRemoveRows(QModelIndex(), last, last);
        m_rows.pop_back();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_front(NumberedRow(texts, background));
    endInsertRows();
    return m_counter;
}

int LiveRecordModel::AppendRow(const QStringList& texts, const QColor& background)
{
    const int end = int(m_rows.size());
    // A refused row uses up no number; 0 tells the caller that nothing was added.
    if (end >= m_capacity)
        return 0;
    beginInsertRows(QModelIndex(), end, end);
    m_rows.push_back(NumberedRow(texts, background));
    endInsertRows();
    return m_counter;
}

LiveRecordModel::Row LiveRecordModel::NumberedRow(const QStringList& texts, const QColor& background)
{
    Row row;
    row.texts.reserve(m_headers.size());
    row.texts << QString::number(++m_counter) << texts;
    // Short rows are padded to the header count: five headers and two texts give the number, the
    // two texts and two empty cells.
    while (row.texts.size() < m_headers.size())
        row.texts << QString();
    row.background = background;
    return row;
}

void LiveRecordModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    // Numbering restarts with the emptied list, so the next row is number 1.
    m_counter = 0;
    endResetModel();
}

QString LiveRecordModel::Text(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_rows[size_t(row)].texts.size())
        return {};
    return m_rows[size_t(row)].texts[column];
}

QColor LiveRecordModel::Background(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].background : QColor();
}

int LiveRecordModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LiveRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant LiveRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    // A row without a colour of its own is drawn in the view's colours.
    const QColor background = Background(index.row());
    if (!background.isValid())
        return {};
    if (role == Qt::BackgroundRole)
        return background;
    // Its own background takes dark text, whatever the palette's text colour.
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

QVariant LiveRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return {};
}

#include "moc_LiveRecordModel.cpp"
