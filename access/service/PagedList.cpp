#include "access/service/PagedList.h"

#include "access/service/ServiceStop.h"
#include "access/service/Transaction.h"
#include "core/db/DataBase.h"

#include <optional>

namespace {

constexpr int kMaxMarks = 512;
// With the row count known, a page more than this many pages from every known row is sought from
// the counts per value of the first key, which cost one count, rather than stepped to.
constexpr int kFarPages = 8;

QString Order(const QStringList& keys, bool ascending)
{
    return ascending ? keys.join(QStringLiteral(", ")) : keys.join(QStringLiteral(" DESC, ")) + QStringLiteral(" DESC");
}

QString KeyColumn(int i)
{
    return QStringLiteral("PageKey%1").arg(i);
}

// Where the page's rows are sought from: a known row (its whole key), the first row of a value of
// the first key (that value), or the first or last row of the listing (no key), and how many rows
// lie between that row and the page.
struct SeekStart {
    QVariantList key;
    bool wholeKey = true;
    bool forward = true;
    int distance = 0;
};

SeekStart NearestStart(const QueryPage& span, int total, const PageMarks& marks)
{
    const int first = span.offset;
    const int last = span.offset + span.rows - 1;
    SeekStart start{{}, true, true, first};
    if (total - 1 - last < start.distance)
        start = {{}, true, false, total - 1 - last};
    const int known = marks.Nearest(first, last);
    if (known >= 0) {
        const bool forward = known <= first;
        const int distance = forward ? first - known : known - last;
        if (distance < start.distance)
            start = {marks.KeyAt(known), true, forward, distance};
    }
    return start;
}

// Runs the statements in turn; 0, or the error of the first that failed.
int RunSteps(CDataBase& db, const QList<BoundStatement>& steps)
{
    for (const BoundStatement& step : steps) {
        if (const int made = db.Excute(step.sql, step.params); made < 0)
            return made;
    }
    return 0;
}

// The rows of the listing counted per value of the first key, each value with the rows listed
// before it, in a temporary table of this connection that each count fills anew.
int CountByKey(CDataBase& db, const PagedQuery& query)
{
    const QList<BoundStatement> steps{
        {QStringLiteral("DROP TABLE IF EXISTS temp.PageKeyStarts"), {}},
        {QStringLiteral("CREATE TEMP TABLE PageKeyStarts (RowsBefore INTEGER PRIMARY KEY, PageKey, Rows INTEGER NOT NULL)"),
         {}},
        // Counted once: materialized, the counts are not taken again for each use of them.
        {QStringLiteral("WITH Counted AS MATERIALIZED (%1) INSERT INTO temp.PageKeyStarts (RowsBefore, PageKey, Rows) "
                        "SELECT sum(Rows) OVER (ORDER BY PageKey ROWS UNBOUNDED PRECEDING) - Rows, PageKey, Rows "
                        "FROM Counted WHERE Rows > 0")
             .arg(query.seek.keyCounts),
         query.countParams.value_or(query.params)},
    };
    return RunSteps(db, steps);
}

// The first row of the value of the first key that the row `offset` belongs to, from the counts
// (`start` stays as it is where they hold none).
int KeyStart(CDataBase& db, int offset, SeekStart& start)
{
    const int result = db.Query(QStringLiteral("SELECT PageKey, RowsBefore FROM temp.PageKeyStarts "
                                               "WHERE RowsBefore <= ? ORDER BY RowsBefore DESC LIMIT 1"),
                                {offset});
    if (result < 0 || !db.HasData())
        return result;
    start = {{db.GetField(QStringLiteral("PageKey"))}, false, true, offset - db.GetField(QStringLiteral("RowsBefore")).toInt()};
    return 0;
}

// The page by key: the ids of its rows from the key tables (seeking from the nearest known row),
// then the row columns joined for those rows only, with the key of each row.
// `counted`: the counts per value of the first key were taken for this run.
int ListSeekingRows(CDataBase& db, const PagedQuery& query, const QueryPage& span, int total, bool counted,
                    const std::atomic<int>* stop, const std::function<int(CDataBase&)>& onRow, PageMarks& marks)
{
    const PageSeek& seek = query.seek;
    SeekStart start = NearestStart(span, total, marks);
    if (!seek.keyCounts.isEmpty() && start.distance > 0) {
        if (!counted && start.distance > kFarPages * span.rows) {
            if (const int made = CountByKey(db, query); made < 0)
                return made;
            counted = true;
        }
        SeekStart fromCounts = start;
        if (counted) {
            if (const int found = KeyStart(db, span.offset, fromCounts); found < 0)
                return found;
            if (fromCounts.distance < start.distance)
                start = fromCounts;
        }
    }
    QVariantList params = query.params;
    QString where = start.key.isEmpty() ? seek.where : start.forward ? seek.whereAfter : seek.whereBefore;
    if (!start.key.isEmpty()) {
        // The first key's own bound lets the database search from it also where the keys come
        // from more than one table, which a comparison of the whole key does not.
        const QString direction = start.forward ? QStringLiteral(">=") : QStringLiteral("<=");
        QString from = QStringLiteral("%1 %2 ?").arg(seek.keys.first(), direction);
        params << start.key.first();
        if (start.wholeKey) {
            const QStringList placeholders(start.key.size(), QStringLiteral("?"));
            from += QStringLiteral(" AND (%1) %2 (%3)")
                        .arg(seek.keys.join(QStringLiteral(", ")), direction, placeholders.join(QStringLiteral(", ")));
            params << start.key;
        }
        where = where.isEmpty() ? from : QStringLiteral("(%1) AND %2").arg(where, from);
    }
    const QString rowId = seek.keys.last();
    const QString pageIds = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ? OFFSET ?")
                                .arg(rowId, seek.keyTables,
                                     where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                                     Order(seek.keys, start.forward));
    params << span.rows << start.distance;
    QStringList keyColumns;
    for (int i = 0; i < seek.keys.size(); ++i)
        keyColumns << seek.keys[i] + QStringLiteral(" AS ") + KeyColumn(i);
    const QString grouped = seek.groupBy.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + seek.groupBy;
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 IN (%5)%6 ORDER BY %7")
                            .arg(seek.columns, keyColumns.join(QStringLiteral(", ")), seek.tables, rowId, pageIds,
                                 grouped, Order(seek.keys, true));

    const int last = span.offset + span.rows - 1;
    int row = span.offset;
    int result = db.Query(sql, params);
    while (result >= 0 && db.HasData()) {
        if (StopRequested(stop))
            return ServiceError::Stopped;
        if (row == span.offset || row == last) {
            QVariantList key;
            for (int i = 0; i < seek.keys.size(); ++i)
                key << db.GetField(KeyColumn(i));
            marks.Mark(row, key);
        }
        result = onRow(db);
        if (result < 0)
            return result;
        ++row;
        result = db.MoveNext();
    }
    return result;
}

int ListSkippingRows(CDataBase& db, const PagedQuery& query, const QueryPage& span, int pageSize,
                     const std::atomic<int>* stop, const std::function<int(CDataBase&)>& onRow)
{
    QString sql = query.rowsSql;
    QVariantList params = query.params;
    if (pageSize > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        params << pageSize << span.offset;
    }
    int result = db.Query(sql, params);
    while (result >= 0 && db.HasData()) {
        if (StopRequested(stop))
            return ServiceError::Stopped;
        result = onRow(db);
        if (result < 0)
            return result;
        result = db.MoveNext();
    }
    return result;
}

} // namespace

PageMarks::Listing PageMarks::ListingOf(const PagedQuery& query)
{
    const PageSeek& seek = query.seek;
    QStringList parts{query.countSql, seek.keys.join(QLatin1Char(',')), seek.keyTables, seek.where};
    Listing listing{{}, query.params};
    if (query.countParams)
        listing.params << *query.countParams;
    for (const BoundStatement& step : query.setup) {
        parts << step.sql;
        listing.params << step.params;
    }
    listing.statements = parts.join(QLatin1Char('\n'));
    return listing;
}

void PageMarks::Follow(const PagedQuery& query, int total, const std::optional<CommittedState>& state)
{
    Listing listing = ListingOf(query);
    if (listing == m_listing && total == m_total && state == m_state)
        return;
    m_listing = std::move(listing);
    m_total = total;
    m_state = state;
    m_keys.clear();
}

int PageMarks::KnownTotal(const PagedQuery& query, const CommittedState& state) const
{
    return m_state == state && ListingOf(query) == m_listing ? m_total : -1;
}

void PageMarks::Mark(int row, const QVariantList& key)
{
    if (int(m_keys.size()) >= kMaxMarks)
        m_keys.clear();
    m_keys[row] = key;
}

int PageMarks::Nearest(int first, int last) const
{
    int best = -1;
    int bestDistance = 0;
    auto after = m_keys.upper_bound(first);
    if (after != m_keys.begin()) {
        best = std::prev(after)->first;
        bestDistance = first - best;
    }
    auto atOrPast = m_keys.lower_bound(last);
    if (atOrPast != m_keys.end() && (best < 0 || atOrPast->first - last < bestDistance))
        best = atOrPast->first;
    return best;
}

int ListPagedRows(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
                  const std::function<int(const QueryPage&)>& onHeader, const std::function<int(CDataBase&)>& onRow,
                  PageMarks* marks)
{
    bool seeking = query.seek.IsSet() && pageSize > 0;
    // Kept marks hold for the committed state the transaction reads: the state seen before its
    // first read and after it, where both are the same (else nothing is kept for it).
    const QString watched = seeking && marks != nullptr ? WatchedFile(db) : QString();
    const std::optional<CommittedState> before = CommittedStateOf(watched);
    // A seeking page reads its count and its rows in one read transaction: both see the same rows,
    // and the marks it keeps are checked against that count.
    std::optional<Transaction> reading;
    if (seeking) {
        reading.emplace(db);
        if (reading->Begun() < 0)
            return reading->Begun();
    }
    std::optional<CommittedState> state;
    if (before) {
        // The transaction's first read fixes what it reads.
        if (const int read = db.Excute(QStringLiteral("PRAGMA schema_version")); read < 0)
            return read;
        if (CommittedStateOf(watched) == before)
            state = before;
    }
    if (const int made = RunSteps(db, query.setup); made < 0)
        return made;
    // Counted once for a listing in one committed state; the count is read back as the row that
    // the header reads.
    const int known = state ? marks->KnownTotal(query, *state) : -1;
    // A page asked for away from both ends is counted per value of the first key: the same count,
    // and where each value's rows start.
    const bool counted = seeking && known < 0 && page > 1 && !query.seek.keyCounts.isEmpty()
                         && query.seek.oneRowEach.isEmpty();
    int result = 0;
    if (known >= 0) {
        result = db.Query(QStringLiteral("SELECT ? AS TotalNum"), {known});
    } else if (counted) {
        result = CountByKey(db, query);
        if (result >= 0)
            result = db.Query(QStringLiteral("SELECT coalesce((SELECT RowsBefore + Rows FROM temp.PageKeyStarts "
                                             "ORDER BY RowsBefore DESC LIMIT 1), 0) AS TotalNum"));
    } else {
        result = db.Query(query.countSql, query.countParams.value_or(query.params));
    }
    if (result < 0)
        return result;
    const int total = db.GetField(QStringLiteral("TotalNum")).toInt();
    // A known count was read in the same state, where the keys served.
    if (seeking && known < 0 && !query.seek.oneRowEach.isEmpty())
        seeking = db.GetField(query.seek.oneRowEach).toInt() != 0;
    const QueryPage span = PageOf(total, pageSize, page);
    result = onHeader(span);
    if (result < 0 || span.pages == 0) {
        if (result >= 0 && marks != nullptr && seeking)
            marks->Follow(query, total, state);
        return result < 0 ? result : 0;
    }
    if (!seeking)
        return ListSkippingRows(db, query, span, pageSize, stop, onRow);
    PageMarks once;
    PageMarks& kept = marks != nullptr ? *marks : once;
    kept.Follow(query, total, state);
    return ListSeekingRows(db, query, span, total, counted, stop, onRow, kept);
}
