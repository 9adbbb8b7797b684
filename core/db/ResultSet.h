#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <memory>

// The current result of a CDataBase: a cursor over rows, from the database or from a workbook.
class ResultSet {
public:
    virtual ~ResultSet() = default;

    virtual bool atRow() const = 0;      // a current row (neither before the first nor after the last)
    virtual bool pastEnd() const = 0;    // moved beyond the last row
    virtual bool empty() const = 0;      // the result had no row at all
    virtual bool next() = 0;             // false at the end, or on failure with error() set
    virtual bool skip(int rows) = 0;     // relative move from the current row
    virtual bool rewind() = 0;           // back to the first row
    virtual int count() = 0;             // number of rows; -1 when a forward-only cursor cannot tell
    virtual int columnCount() const = 0;
    virtual int columnOf(const QString& name) const = 0;  // -1 when unknown
    virtual QString tableOf(int column) const = 0;         // the table a column comes from, if known
    virtual QString nameOf(int column) const = 0;
    virtual QString originOf(int column) const = 0;        // the table's own name of a column
    virtual bool isNull(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    virtual QSqlError error() const = 0;
    // The rows from the current one on (every row where the result can move back) kept in memory,
    // standing where this one stands, and the database's statement let go, so that the result no
    // longer holds a read; null where this one holds none.
    virtual std::unique_ptr<ResultSet> detach() { return nullptr; }
};

// Rows held in memory (workbook cells, counts, a result that let its statement go).
class TableResultSet final : public ResultSet {
public:
    TableResultSet(QStringList names, QVector<QVector<QVariant>> rows, bool forwardOnly)
        : m_names(std::move(names)), m_rows(std::move(rows)), m_forwardOnly(forwardOnly), m_hadRows(!m_rows.isEmpty())
    {
    }
    // Rows of a database result: the table and the column behind each result column, the row it
    // stands on, and whether the result had any row (a forward-only one may keep none of them).
    TableResultSet(QStringList names, QStringList tables, QStringList origins, QVector<QVector<QVariant>> rows,
                   bool forwardOnly, qsizetype at, bool hadRows)
        : m_names(std::move(names)), m_tables(std::move(tables)), m_origins(std::move(origins)), m_rows(std::move(rows)),
          m_forwardOnly(forwardOnly), m_hadRows(hadRows), m_at(std::clamp<qsizetype>(at, 0, m_rows.size()))
    {
    }

    bool atRow() const override { return m_at >= 0 && m_at < m_rows.size(); }
    bool pastEnd() const override { return m_at >= m_rows.size(); }
    bool empty() const override { return !m_hadRows; }
    bool next() override
    {
        if (m_at < m_rows.size())
            ++m_at;
        return atRow();
    }
    bool skip(int rows) override
    {
        if (rows < 0 && m_forwardOnly)
            return false;
        m_at = std::clamp<qsizetype>(m_at + rows, 0, m_rows.size());
        return true;
    }
    bool rewind() override
    {
        m_at = 0;
        return true;
    }
    int count() override { return m_forwardOnly ? -1 : int(m_rows.size()); }
    int columnCount() const override { return int(m_names.size()); }
    int columnOf(const QString& name) const override
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QString tableOf(int column) const override { return m_tables.value(column); }
    QString nameOf(int column) const override { return m_names.value(column); }
    QString originOf(int column) const override { return m_origins.isEmpty() ? nameOf(column) : m_origins.value(column); }
    bool isNull(int column) const override { return !atRow() || value(column).isNull(); }
    QVariant value(int column) const override
    {
        if (!atRow() || column < 0 || column >= m_rows[m_at].size())
            return {};
        return m_rows[m_at][column];
    }
    QSqlError error() const override { return {}; }

private:
    QStringList m_names;
    QStringList m_tables;
    QStringList m_origins;
    QVector<QVector<QVariant>> m_rows;
    bool m_forwardOnly;
    bool m_hadRows;
    qsizetype m_at = 0;
};
