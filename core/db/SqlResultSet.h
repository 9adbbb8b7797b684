#pragma once

#include "core/db/ResultSet.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Runs a statement, with its values bound to its '?' placeholders in order when there are any.
// Without values a server gets the text as it is (a server cannot prepare every statement).
bool ExecuteStatement(QSqlQuery& query, const QString& sql, const QVariantList& params);

// A database result over QSqlQuery, standing on its first row once run.
class SqlResultSet final : public ResultSet {
public:
    // forwardOnly: the cursor the caller asked for, which counts no rows; the query itself may move
    // back (a server's query whose rows may be changed: only such a result tells its tables).
    SqlResultSet(QSqlQuery query, QString sql, QVariantList params, bool forwardOnly);

    // Runs the statement and moves to the first row; false with error() on failure.
    bool run();

    bool atRow() const override;
    bool pastEnd() const override;
    bool empty() const override { return m_empty; }
    bool next() override;
    bool skip(int rows) override;
    bool rewind() override;
    int count() override;
    int columnCount() const override { return int(m_names.size()); }
    int columnOf(const QString& name) const override;
    QString tableOf(int column) const override;
    QString nameOf(int column) const override { return m_names.value(column); }
    QString originOf(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;
    QSqlError error() const override { return m_query.lastError(); }
    std::unique_ptr<ResultSet> detach() override;

private:
    // The table and the table's column behind each column of a server's result, where the server
    // tells them.
    void readServerOrigins();
    QVector<QVariant> currentRow() const;

    QSqlQuery m_query;
    QString m_sql;
    QVariantList m_params;
    // The column names, read once: a row's cells are looked up by name, many times a row.
    QStringList m_names;
    QStringList m_tables;
    QStringList m_origins;
    bool m_forwardOnly;
    bool m_empty = true;
};
