#include "access/service/PagedList.h"

#include "access/service/ServiceStop.h"
#include "access/service/Transaction.h"
#include "core/UsableProcessors.h"
#include "core/db/DataBase.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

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

std::atomic<int> g_keyCountParts{0};
std::mutex g_beforePartsLock;
std::function<void()> g_beforeParts;

// On fewer than 4 processors the parts' own connections and setup cost more than they save.
int KeyCountPartsWanted()
{
    const int set = g_keyCountParts.load();
    if (set > 0)
        return set;
    const int processors = UsableProcessors();
    return processors >= 4 ? std::min(processors, 8) : 1;
}

// Counts and keys in the listing's order, with the rows before each key. A value counted more than
// once (walked rows that share it) starts where the first of its counts does.
std::shared_ptr<const KeyStarts> StartsOf(std::vector<std::pair<QVariant, qint64>> counted)
{
    auto starts = std::make_shared<KeyStarts>();
    starts->keys.reserve(counted.size());
    starts->rowsBefore.reserve(counted.size());
    for (auto& [key, rows] : counted) {
        if (starts->keys.empty() || starts->keys.back() != key) {
            starts->keys.push_back(std::move(key));
            starts->rowsBefore.push_back(starts->total);
        }
        starts->total += rows;
    }
    return starts;
}

// Reads the PageKey and Rows of a key count's result, the values with rows only.
int ReadKeyCounts(CDataBase& db, std::vector<std::pair<QVariant, qint64>>& counted)
{
    int result = 0;
    for (; result >= 0 && db.HasData(); result = db.MoveNext()) {
        const qint64 rows = db.GetField(1).toLongLong();
        if (rows > 0)
            counted.emplace_back(db.GetField(0), rows);
    }
    return result;
}

// The rows of the listing counted per value of the first key in one walk on the listing's own
// connection.
int CountKeyStarts(CDataBase& db, const PagedQuery& query, std::shared_ptr<const KeyStarts>& starts)
{
    // Values without rows are left out as they are read: a condition on Rows would count twice.
    const QString sql = QStringLiteral("SELECT PageKey, Rows FROM (%1) AS Counted ORDER BY PageKey").arg(query.seek.keyCounts);
    std::vector<std::pair<QVariant, qint64>> counted;
    int result = db.Query(sql, query.countParams.value_or(query.params));
    if (result >= 0)
        result = ReadKeyCounts(db, counted);
    if (result < 0)
        return result;
    starts = StartsOf(std::move(counted));
    return 0;
}

// The walk of a listing's key count split in parts, each counted on a connection of its own that
// opens the listing's file, begins a read and runs the listing's setup. The counts hold only where
// every part began reading in the committed state that the listing reads; the listing checks that
// once all have begun.
class KeyCountParts {
public:
    KeyCountParts(const QString& fileName, const PagedQuery& query, int parts) : m_query(query), m_parts(size_t(parts))
    {
        for (int index = 0; index < parts; ++index) {
            try {
                m_parts[size_t(index)].thread = std::thread([this, fileName, index] { Count(fileName, index); });
            } catch (const std::system_error&) {
                // No thread: the part counts as begun and failed.
                std::lock_guard hold(m_lock);
                m_parts[size_t(index)].result = DbError::OpenFailed;
                ++m_begun;
                ++m_ended;
            }
        }
    }
    ~KeyCountParts()
    {
        m_abandon = 1;
        for (Part& part : m_parts) {
            if (part.thread.joinable())
                part.thread.join();
        }
    }
    KeyCountParts(const KeyCountParts&) = delete;
    KeyCountParts& operator=(const KeyCountParts&) = delete;

    // The counts of the parts when they all read `state`, the committed state of `watched`; else
    // none (the listing then counts alone). Stopped when the stop flag asks for it meanwhile.
    int Gather(const QString& watched, const CommittedState& state, const std::atomic<int>* stop,
               std::shared_ptr<const KeyStarts>& starts)
    {
        const int parts = int(m_parts.size());
        if (!WaitFor(stop, [&] { return m_begun == parts; }))
            return ServiceError::Stopped;
        if (CommittedStateOf(watched) != state) {
            m_abandon = 1;
            return 0;
        }
        if (!WaitFor(stop, [&] { return m_ended == parts; }))
            return ServiceError::Stopped;
        std::vector<std::pair<QVariant, qint64>> counted;
        for (Part& part : m_parts) {
            if (part.result < 0)
                return 0;
            std::move(part.counted.begin(), part.counted.end(), std::back_inserter(counted));
        }
        std::sort(counted.begin(), counted.end(),
                  [](const auto& a, const auto& b) { return a.first.toLongLong() < b.first.toLongLong(); });
        starts = StartsOf(std::move(counted));
        return 0;
    }

private:
    struct Part {
        std::thread thread;
        std::vector<std::pair<QVariant, qint64>> counted;
        int result = 0;
    };

    // False when a stop is asked for, also where the parts are already done: a stop before the
    // count is gathered ends the page before anything is listed.
    template <class Done>
    bool WaitFor(const std::atomic<int>* stop, Done done)
    {
        std::unique_lock hold(m_lock);
        for (;;) {
            if (StopRequested(stop)) {
                m_abandon = 1;
                return false;
            }
            if (done())
                return true;
            m_changed.wait_for(hold, std::chrono::milliseconds(10));
        }
    }

    void Count(const QString& fileName, int index)
    {
        Part& part = m_parts[size_t(index)];
        CDataBase db(&m_abandon);
        int result = db.Open(fileName, 1, DbKind::SystemFile);
        const bool open = result >= 0;
        if (open)
            result = db.ReadTransBegin();
        const bool reading = open && result >= 0;
        // The first read fixes the committed state the part reads.
        if (reading)
            result = db.Excute(QStringLiteral("PRAGMA schema_version"));
        Note(m_begun);
        if (result >= 0)
            result = RunSteps(db, m_query.setup);
        if (result >= 0)
            result = CountPart(db, index, part.counted);
        if (reading)
            db.TransRollback();
        part.result = result;
        Note(m_ended);
    }

    // The walked rows of part `index`: those whose split column lies above the column's value at
    // the end of the part before and up to its value at the end of this one.
    int CountPart(CDataBase& db, int index, std::vector<std::pair<QVariant, qint64>>& counted)
    {
        const PageSeek& seek = m_query.seek;
        int result = db.Query(seek.walkSize);
        if (result < 0)
            return result;
        const qint64 walked = db.GetField(0).toLongLong();
        const qint64 parts = qint64(m_parts.size());
        qint64 bounds[2] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
        for (int side = 0; side < 2; ++side) {
            const qint64 part = index + side;
            if (part == 0 || part == parts)
                continue;
            const qint64 place = part * walked / parts - 1;
            if (place < 0) {
                bounds[side] = std::numeric_limits<qint64>::min();
                continue;
            }
            if ((result = db.Query(seek.walkBound, {place})) < 0)
                return result;
            bounds[side] = db.GetField(0).toLongLong();
        }
        QVariantList params = m_query.countParams.value_or(m_query.params);
        params << bounds[0] << bounds[1];
        if ((result = db.Query(seek.keyCountsPart, params)) < 0)
            return result;
        return ReadKeyCounts(db, counted);
    }

    void Note(int& count)
    {
        {
            std::lock_guard hold(m_lock);
            ++count;
        }
        m_changed.notify_all();
    }

    const PagedQuery& m_query;
    std::atomic<int> m_abandon{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_begun = 0;
    int m_ended = 0;
    std::vector<Part> m_parts;
};

// The first row of the value of the first key that row `offset` belongs to, from the counts
// (`start` stays as it is where they hold none).
void KeyStart(const KeyStarts& starts, int offset, SeekStart& start)
{
    const auto after = std::upper_bound(starts.rowsBefore.begin(), starts.rowsBefore.end(), qint64(offset));
    if (after == starts.rowsBefore.begin())
        return;
    const size_t at = size_t(after - starts.rowsBefore.begin()) - 1;
    start = {{starts.keys[at]}, false, true, int(offset - starts.rowsBefore[at])};
}

// The page by key: the ids of its rows from the key tables (seeking from the nearest known row),
// then the row columns joined for those rows only, with the key of each row.
// `starts`: the counts per value of the first key, where they were taken; a page far from every
// known row takes them here (and the marks keep them where they can).
int ListSeekingRows(CDataBase& db, const PagedQuery& query, const QueryPage& span, int total,
                    std::shared_ptr<const KeyStarts> starts, const std::atomic<int>* stop,
                    const std::function<int(CDataBase&)>& onRow, PageMarks& marks)
{
    const PageSeek& seek = query.seek;
    SeekStart start = NearestStart(span, total, marks);
    if (!seek.keyCounts.isEmpty() && start.distance > 0) {
        if (!starts && start.distance > kFarPages * span.rows) {
            if (const int made = CountKeyStarts(db, query, starts); made < 0)
                return made;
            marks.KeepKeyStarts(starts);
        }
        SeekStart fromCounts = start;
        if (starts) {
            KeyStart(*starts, span.offset, fromCounts);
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
    m_keyStarts.reset();
}

int PageMarks::KnownTotal(const PagedQuery& query, const CommittedState& state) const
{
    return m_state == state && ListingOf(query) == m_listing ? m_total : -1;
}

std::shared_ptr<const KeyStarts> PageMarks::KnownKeyStarts(const PagedQuery& query, const CommittedState& state) const
{
    return m_keyStarts && m_state == state && ListingOf(query) == m_listing ? m_keyStarts : nullptr;
}

void PageMarks::KeepKeyStarts(std::shared_ptr<const KeyStarts> starts)
{
    // Without a known state nothing tells when they stop holding.
    if (m_state && starts && starts->total == m_total)
        m_keyStarts = std::move(starts);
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
    const bool byKey = seeking && !query.seek.keyCounts.isEmpty() && query.seek.oneRowEach.isEmpty();
    const int parts = byKey && !query.seek.keyCountsPart.isEmpty() ? KeyCountPartsWanted() : 1;
    // Kept marks, and counts taken in parts, hold for the committed state the transaction reads:
    // the state seen before its first read and after it, where both are the same.
    const QString watched = seeking && (marks != nullptr || parts > 1) ? WatchedFile(db) : QString();
    const std::optional<CommittedState> before = CommittedStateOf(watched);
    // A seeking page reads its count and its rows in one read transaction: both see the same rows,
    // and the marks it keeps are checked against that count.
    std::optional<Transaction> reading;
    if (seeking) {
        reading.emplace(db, Transaction::Reading{});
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
    // Counted once for a listing in one committed state; the count is read back as the row that
    // the header reads.
    const int known = state && marks != nullptr ? marks->KnownTotal(query, *state) : -1;
    std::shared_ptr<const KeyStarts> starts =
        state && marks != nullptr ? marks->KnownKeyStarts(query, *state) : nullptr;
    // Not counted yet: where the walk splits, its parts are counted side by side while this
    // connection makes its own temporary tables; the counts give the row count and the start of
    // every value's rows. They need the file in its own folder, which the parts open by name.
    std::optional<KeyCountParts> counting;
    if (parts > 1 && state && known < 0 && !starts) {
        const QString name = QFileInfo(watched).fileName();
        if (QFileInfo(DatabaseFilePath(name)).canonicalFilePath() == QFileInfo(watched).canonicalFilePath()) {
            std::function<void()> beforeParts;
            {
                std::lock_guard hold(g_beforePartsLock);
                beforeParts = g_beforeParts;
            }
            if (beforeParts)
                beforeParts();
            counting.emplace(name, query, parts);
        }
    }
    if (const int made = RunSteps(db, query.setup); made < 0)
        return made;
    if (counting) {
        if (const int gathered = counting->Gather(watched, *state, stop, starts); gathered < 0)
            return gathered;
        counting.reset();
    }
    // A page asked for away from both ends is counted per value of the first key: the same count,
    // and where each value's rows start.
    if (!starts && byKey && known < 0 && page > 1) {
        if (const int made = CountKeyStarts(db, query, starts); made < 0)
            return made;
    }
    int result = 0;
    if (known >= 0 || starts)
        result = db.Query(QStringLiteral("SELECT ? AS TotalNum"), {known >= 0 ? qint64(known) : starts->total});
    else
        result = db.Query(query.countSql, query.countParams.value_or(query.params));
    if (result < 0)
        return result;
    const int total = db.GetField(QStringLiteral("TotalNum")).toInt();
    // A known count was read in the same state, where the keys served.
    if (seeking && known < 0 && !query.seek.oneRowEach.isEmpty())
        seeking = db.GetField(query.seek.oneRowEach).toInt() != 0;
    const QueryPage span = PageOf(total, pageSize, page);
    result = onHeader(span);
    if (result < 0 || span.pages == 0) {
        if (result >= 0 && marks != nullptr && seeking) {
            marks->Follow(query, total, state);
            marks->KeepKeyStarts(starts);
        }
        return result < 0 ? result : 0;
    }
    if (!seeking)
        return ListSkippingRows(db, query, span, pageSize, stop, onRow);
    PageMarks once;
    PageMarks& kept = marks != nullptr ? *marks : once;
    kept.Follow(query, total, state);
    kept.KeepKeyStarts(starts);
    return ListSeekingRows(db, query, span, total, std::move(starts), stop, onRow, kept);
}

void SetKeyCountParts(int parts)
{
    g_keyCountParts = std::max(0, parts);
}

void SetBeforeKeyCountParts(std::function<void()> call)
{
    std::lock_guard hold(g_beforePartsLock);
    g_beforeParts = std::move(call);
}
