/*
 * Runs one SQL statement through QSqlQuery and serves its rows as a cursor. run() executes the
 * statement, records the name, table and origin of each column and steps onto the first row, so
 * positions and names have meaning only after it. SQLite's statement handle tells the origins
 * directly, while a server result that can move back is asked through catalog lookups. detach()
 * copies the rows into a TableResultSet when an SQLite statement is still holding a read.
 */
#include "core/db/SqlResultSet.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlResult>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// SQLite gives a null pointer where a column is an expression rather than a table's column. The
// empty string made of it is what columnOf() later takes as "no table".
QString Utf16(const void* text)
{
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

// The driver's handle is a QVariant holding a pointer under its type name. The name is compared
// before the cast, so another driver's handle gives null instead of being read as the wrong type.
sqlite3_stmt* SqliteStatement(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    return qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0 ? *static_cast<sqlite3_stmt* const*>(handle.data())
                                                            : nullptr;
}

PGresult* ServerResult(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    // PGresult is a typedef of struct pg_result, so the type may be registered under either name.
    const bool server = qstrcmp(handle.typeName(), "PGresult*") == 0 || qstrcmp(handle.typeName(), "pg_result*") == 0;
    return server ? *static_cast<PGresult* const*>(handle.data()) : nullptr;
}

} // namespace

bool ExecuteStatement(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    // SQLite prepares everything, and so reports placeholders left without a value.
    if (params.isEmpty() && query.driver() && query.driver()->dbmsType() != QSqlDriver::SQLite)
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : params)
        query.addBindValue(value);
    return query.exec();
}

SqlResultSet::SqlResultSet(QSqlQuery query, QString sql, QVariantList params, bool forwardOnly)
    : m_query(std::move(query)), m_sql(std::move(sql)), m_params(std::move(params)), m_forwardOnly(forwardOnly)
{
}

bool SqlResultSet::run()
{
    if (!ExecuteStatement(m_query, m_sql, m_params))
        return false;
    const QSqlRecord record = m_query.record();
    // rewind() can run the statement again, so the lists must not keep the columns of the run
    // before.
    m_names.clear();
    m_tables.clear();
    m_origins.clear();
    // SQLite tells the table and the column behind each result column, even under an alias.
    sqlite3_stmt* stmt = SqliteStatement(m_query);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        m_names << field.name();
        m_tables << (stmt ? Utf16(sqlite3_column_table_name16(stmt, i)) : field.tableName());
        m_origins << (stmt ? Utf16(sqlite3_column_origin_name16(stmt, i)) : field.name());
    }
    // A forward-only query may still be receiving its rows, so no lookup is put on its connection;
    // its columns keep what the driver told.
    if (!stmt && !m_query.isForwardOnly())
        readServerOrigins();
    // No first row means either an empty result or a failure while fetching; only the error tells
    // them apart.
    m_empty = !m_query.next();
    return !(m_empty && m_query.lastError().isValid());
}

bool SqlResultSet::atRow() const
{
    return m_query.isValid();
}

bool SqlResultSet::pastEnd() const
{
    return m_query.at() == QSql::AfterLastRow;
}

bool SqlResultSet::next()
{
    return m_query.next();
}

bool SqlResultSet::skip(int rows)
{
    if (rows < 0) {
        if (m_query.isForwardOnly())
            return false;
        // Positions count from 0. From beyond the end of 10 rows, a move of -1 gives 10 - 1 = 9,
        // the last row; a target before the first row is held at 0.
        const int target = pastEnd() ? count() + rows : m_query.at() + rows;
        return m_query.seek(std::max(0, target));
    }
    // Single steps also work on a forward-only query. Running off the end is no failure: the
    // result is true and pastEnd() tells.
    for (int i = 0; i < rows && !pastEnd(); ++i) {
        if (!m_query.next() && m_query.lastError().isValid())
            return false;
    }
    return true;
}

bool SqlResultSet::rewind()
{
    if (m_forwardOnly || m_query.isForwardOnly())
        return run();  // a forward-only cursor reads the rows again, as they are now
    // first() fails on a result without rows, which is no error here.
    return m_empty || m_query.first();
}

void SqlResultSet::readServerOrigins()
{
    PGresult* result = ServerResult(m_query);
    if (!result || !m_query.driver())
        return;
    // The whole result is held by the client, so the same connection may answer a lookup now.
    QSqlQuery lookup(m_query.driver()->createResult());
    for (int i = 0; i < m_names.size(); ++i) {
        const Oid table = PQftable(result, i);
        const int column = PQftablecol(result, i);
        // Expressions have no table behind them and keep the values run() stored, as does a column
        // whose lookup fails.
        if (table == InvalidOid || column <= 0)
            continue;
        lookup.prepare(QStringLiteral("SELECT c.relname, a.attname FROM pg_class c JOIN pg_attribute a "
                                      "ON a.attrelid = c.oid WHERE c.oid = ? AND a.attnum = ?"));
        // An Oid is an unsigned 32-bit number, which an int cannot always hold.
        lookup.addBindValue(qlonglong(table));
        lookup.addBindValue(column);
        if (lookup.exec() && lookup.next()) {
            m_tables[i] = lookup.value(0).toString();
            m_origins[i] = lookup.value(1).toString();
        }
    }
}

QVector<QVariant> SqlResultSet::currentRow() const
{
    QVector<QVariant> row;
    row.reserve(m_names.size());
    for (int i = 0; i < m_names.size(); ++i)
        row << m_query.value(i);
    return row;
}

std::unique_ptr<ResultSet> SqlResultSet::detach()
{
    sqlite3_stmt* stmt = SqliteStatement(m_query);
    // A statement is busy once it has been stepped and neither run to its end nor reset; otherwise
    // it holds no read worth releasing.
    if (!stmt || !sqlite3_stmt_busy(stmt))
        return nullptr;
    QVector<QVector<QVariant>> rows;
    qsizetype at = 0;
    // Rows already passed cannot be fetched again, so the copy begins at the current row and
    // stands at 0. A query that can move back is copied whole: standing on position 2 of 5 rows,
    // it keeps 5 rows and position 2.
    if (m_query.isForwardOnly()) {
        for (bool more = atRow(); more; more = m_query.next())
            rows << currentRow();
    } else {
        const int current = m_query.at();
        for (bool more = m_query.first(); more; more = m_query.next())
            rows << currentRow();
        at = current == QSql::AfterLastRow ? rows.size() : std::max(current, 0);
    }
    if (m_query.lastError().isValid())
        return nullptr;  // the rows could not all be read: the result stays as it is
    m_query.finish();
    return std::make_unique<TableResultSet>(m_names, m_tables, m_origins, std::move(rows), m_forwardOnly, at, !m_empty);
}

int SqlResultSet::count()
{
    if (m_forwardOnly)
        return -1;
    // Counting moves the query to its last row, so the position is saved and put back. From beyond
    // the end, one next() after the last row gets there again.
    const int saved = m_query.at();
    if (!m_query.last())
        return 0;
    const int rows = m_query.at() + 1;
    if (saved >= 0)
        m_query.seek(saved);
    else if (saved == QSql::AfterLastRow)
        m_query.next();
    else
        m_query.seek(QSql::BeforeFirstRow);
    return rows;
}

int SqlResultSet::columnOf(const QString& name) const
{
    // Names equal but for case have the same length: most columns are passed over on their length.
    auto sameName = [](const QString& column, QStringView wanted) {
        return column.size() == wanted.size() && column.compare(wanted, Qt::CaseInsensitive) == 0;
    };
    // Whole names go first, so a column whose own name contains a dot is found before the name is
    // split.
    for (int i = 0; i < m_names.size(); ++i)
        if (sameName(m_names[i], name))
            return i;
    // "Table.Column" names the column of that table where a join has several of the same name.
    const qsizetype dot = name.lastIndexOf(u'.');
    // The last dot splits, so "a.b.c" means column "c" of table "a.b". A dot in first place leaves
    // no table name.
    if (dot <= 0)
        return -1;
    const QStringView table = QStringView(name).left(dot);
    const QStringView field = QStringView(name).mid(dot + 1);
    int only = -1;
    int matches = 0;
    for (int i = 0; i < m_names.size(); ++i) {
        if (!sameName(m_names[i], field))
            continue;
        if (m_tables.value(i).compare(table, Qt::CaseInsensitive) == 0)
            return i;
        // For "Orders.Total" with a single column "Total" computed by an expression, that column
        // is taken; with two such columns, or one from another table, the answer is -1.
        only = i;
        ++matches;
    }
    // Columns of expressions carry no table: take the column when the name alone is unambiguous.
    return matches == 1 && m_tables.value(only).isEmpty() ? only : -1;
}

QString SqlResultSet::tableOf(int column) const
{
    return m_tables.value(column);
}

QString SqlResultSet::originOf(int column) const
{
    return m_origins.value(column);
}

bool SqlResultSet::isNull(int column) const
{
    return !atRow() || column < 0 || column >= m_names.size() || m_query.isNull(column);
}

QVariant SqlResultSet::value(int column) const
{
    if (!atRow() || column < 0 || column >= m_names.size())
        return {};
    return m_query.value(column);
}
