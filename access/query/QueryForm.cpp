/*
 * Turns filter values into SQL conditions with bound values, assembles the count, row and key-seek
 * statements of a query, and runs one page of it into a sink. A form's builder fills a
 * QueryStatement, Paged() derives the SQL from it, and RunQueryPage passes that to ListPagedRows
 * and numbers the rows that come back. Condition texts and values sit in parallel lists, so
 * placeholders and values must keep the same order throughout. The remaining functions convert
 * stored times, cards and nullable texts for the cells.
 */
#include "access/query/QueryForm.h"

#include "ui/panes/WorkerSlot.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

// The values must match the condition's question marks in number and order, since binding goes by
// position over all conditions together.
void QueryConditions::Add(const QString& condition, const QVariantList& values)
{
    m_conditions << condition;
    m_values << values;
}

TextMatch MatchText(const QString& column, const QString& text, bool fuzzy)
{
    if (!fuzzy)
        return {column + QStringLiteral(" = ?"), text};
    QString escaped = text;
    // The backslash is escaped first; done later, it would double the backslashes just put before
    // % and _. For example 50%_a becomes 50\%\_a and is bound as %50\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return {column + QStringLiteral(" LIKE ? ESCAPE '\\'"), QLatin1Char('%') + escaped + QLatin1Char('%')};
}

void QueryConditions::AddText(const QString& column, const QString& text, bool fuzzy)
{
    if (text.isEmpty())
        return;
    const TextMatch match = MatchText(column, text, fuzzy);
    Add(match.term, {match.value});
}

void QueryConditions::AddChosen(const QString& column, qint64 value)
{
    if (value != 0)
        Add(column + QStringLiteral(" = ?"), {value});
}

void QueryConditions::AddMinuteRange(const QString& column, const QDateTime& from, const QDateTime& to)
{
    const QTime fromTime = from.time();
    const QTime toTime = to.time();
    // Seconds are cut at both ends so that whole minutes match: 08:15:42 to 08:17:05 searches
    // 08:15:00 to 08:17:59.
    const QDateTime first(from.date(), QTime(fromTime.hour(), fromTime.minute(), 0));
    const QDateTime last(to.date(), QTime(toTime.hour(), toTime.minute(), 59));
    // The size before Add is the index the new condition will get, so this line must stay ahead of
    // the call. Terms() uses it to find the range again.
    m_ranges << Range{int(m_conditions.size()), column};
    Add(column + QStringLiteral(" BETWEEN ? AND ?"), {DbDateText(first), DbDateText(last)});
}

QString QueryConditions::Where() const
{
    const QString terms = Terms();
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms;
}

QString QueryConditions::Terms(Seek seek, const QString& seekColumn) const
{
    if (m_conditions.isEmpty())
        return {};
    QStringList conditions = m_conditions;
    // A unary + keeps a term out of SQLite's index search; the values stay in the same order.
    for (const Range& range : m_ranges) {
        if (seek == Seek::None || range.column != seekColumn)
            continue;
        // Both forms replace the BETWEEN text but keep two placeholders, lower bound first, so
        // Values() fits every variant. After a key the lower bound gets the plus, before a key the
        // upper one.
        conditions[range.condition] = seek == Seek::After
            ? QStringLiteral("+%1 >= ? AND %1 <= ?").arg(range.column)
            : QStringLiteral("%1 >= ? AND +%1 <= ?").arg(range.column);
    }
    // The parentheses around each condition are needed because one may hold an OR at its top
    // level, which would otherwise bind more loosely than the joining AND.
    return QLatin1Char('(') + conditions.join(QStringLiteral(") AND (")) + QLatin1Char(')');
}

PagedQuery QueryStatement::Paged() const
{
    const QString fromWhere = QStringLiteral(" FROM ") + tables + conditions.Where();
    const QString select = distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    // The conditions are reused unchanged over the smaller table list, so countTables must contain
    // every table that a condition names.
    const QString countFrom = countTables.isEmpty() || distinct
        ? fromWhere
        : QStringLiteral(" FROM ") + countTables + conditions.Where();
    PagedQuery query;
    // A distinct query is counted by wrapping the whole select, since a plain count would include
    // the duplicates that the list folds.
    query.countSql = distinct ? QStringLiteral("SELECT count(*) AS TotalNum FROM (") + select + columns + fromWhere
                                    + QStringLiteral(") AS Listed")
                              : QStringLiteral("SELECT count(*) AS TotalNum") + countFrom;
    const QString grouped = groupBy.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groupBy;
    query.rowsSql = select + columns + fromWhere + grouped + QStringLiteral(" ORDER BY ") + order;
    query.params = conditions.Values();
    query.setup = setup;
    if (!seekKeys.isEmpty() && !distinct) {
        PageSeek& seek = query.seek;
        seek.keys = seekKeys;
        // The key tables fall back in steps: seekTables, then countTables, then the full tables.
        seek.keyTables = !seekTables.isEmpty() ? seekTables : countTables.isEmpty() ? tables : countTables;
        seek.columns = columns;
        seek.tables = tables;
        using Seek = QueryConditions::Seek;
        seek.where = conditions.Terms();
        seek.whereAfter = conditions.Terms(Seek::After, seekKeys.first());
        seek.whereBefore = conditions.Terms(Seek::Before, seekKeys.first());
        seek.groupBy = groupBy;
        if (!keyCountWalk.isEmpty()) {
            // The tie goes into a copy, so it affects only the counts per key. It carries no
            // values, which keeps the bound list valid for both.
            QueryConditions counted = conditions;
            if (!keyCountTie.isEmpty())
                counted.Add(keyCountTie);
            const QString from = keyCountTable.isEmpty() ? QString() : QStringLiteral(" FROM ") + keyCountTable;
            // Without a keyCountTable the inner select has no FROM and yields 1 or 0, depending on
            // whether the walked row itself meets the conditions.
            seek.keyCounts = QStringLiteral("SELECT %1 AS PageKey, (SELECT count(*)%2%3) AS Rows FROM %4")
                                 .arg(seekKeys.first(), from, counted.Where(), keyCountWalk);
            if (!keyCountWalkId.isEmpty()) {
                // The lower bound is exclusive and the upper inclusive, so neighbouring parts
                // share no row: with parts 0 to 100 and 100 to 200, id 100 is counted only in the
                // first.
                seek.keyCountsPart = seek.keyCounts + QStringLiteral(" WHERE %1 > ? AND %1 <= ?").arg(keyCountWalkId);
                seek.walkSize = QStringLiteral("SELECT count(*) AS Walked FROM ") + keyCountWalk;
                seek.walkBound = QStringLiteral("SELECT %1 AS Bound FROM %2 ORDER BY %1 LIMIT 1 OFFSET ?")
                                     .arg(keyCountWalkId, keyCountWalk);
            }
        }
    }
    return query;
}

int RunQueryPage(CDataBase& db, const QueryStatement& statement, const QueryRowCells& cells, int page,
                 int pageSize, CPaneWorker* worker, QuerySink& sink, PageMarks* marks)
{
    int rowNumber = 0;
    const int result = ListPagedRows(
        db, statement.Paged(), page, pageSize, worker ? worker->StopFlag() : nullptr,
        [&](const QueryPage& span) {
            QueryPageInfo info;
            info.pages = span.pages;
            info.page = span.page;
            info.total = db.GetField(QStringLiteral("TotalNum")).toInt();
            // Page 3 with 50 rows a page starts at 101. An empty result has page 0 and gives 0,
            // and without a positive page size the page number itself is used.
            info.firstRow = span.page > 0 && pageSize > 0 ? pageSize * (span.page - 1) + 1 : span.page;
            rowNumber = info.firstRow;
            sink.OnPage(info);
            return 0;
        },
        [&](CDataBase& current) {
            if (worker) {
                // The stop value is read only after the gate opens, so a stop decided while the
                // gate was held takes effect before this row is handed over.
                worker->WaitAtGate();
                if (worker->StopValue() == 1)
                    return int(DbError::Stopped);
            }
            QStringList row{QString::number(rowNumber++)};
            row << cells(current);
            sink.OnRow(row);
            return 0;
        },
        marks);
    // A stop is a normal end for the caller; other results pass through unchanged.
    return result == DbError::Stopped ? 0 : result;
}

QString StoredTimeText(CDataBase& db, const QString& column)
{
    // Checked as a date and a clock time, without a local time zone: a zone conversion reads the
    // zone file on every call, which a page of rows pays hundreds of times. The stored form is the
    // shown form.
    const QString stored = db.GetField(column).toString().trimmed();
    const QString day = stored.left(10);
    if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        return {};
    if (stored.size() == day.size())
        return day + QStringLiteral(" 00:00:00");
    // Ten characters of date, a space and eight of time make 19, so "2024-03-05 7:30:00" with 18
    // gives an empty cell.
    const bool clock = stored.size() == 19 && stored[10] == QLatin1Char(' ')
        && QTime::fromString(stored.mid(11), QStringLiteral("HH:mm:ss")).isValid();
    return clock ? stored : QString();
}

quint64 CardOfRow(CDataBase& db, const QString& highColumn, const QString& lowColumn)
{
    // The narrowing to quint32 undoes the signed storage: a stored -1 becomes 4294967295 again.
    return card_number::CardOf(quint32(db.GetField(highColumn).toLongLong()),
                               quint32(db.GetField(lowColumn).toLongLong()));
}

QVariantList CardKeyValues(quint64 card)
{
    return {qint32(card_number::CardLow(card)), qint32(card_number::CardHigh(card))};
}

QString FieldText(CDataBase& db, const QString& column)
{
    return db.IsNullField(column) ? QString() : db.GetField(column).toString();
}

// The end just edited wins: moving the start to 12:00 when the end is 11:00 sets the end to 12:00.
// Ranges already in order, equal ends included, stay untouched.
void KeepRangeOrdered(QDateTime& from, QDateTime& to, bool fromChanged)
{
    if (from <= to)
        return;
    if (fromChanged)
        to = from;
    else
        from = to;
}
