#pragma once

// Paged lists: count first, hand a header record (id -1 with the page shown and the page count),
// then the rows of the page.

#include "access/service/CommittedState.h"
#include "access/service/ServiceTypes.h"
#include "core/Paging.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CDataBase;

// Seeking by key instead of skipping rows: for a listing ordered by a key that is unique per listed
// row and never NULL. A page is found from the nearest row whose key is known (the first or the
// last row of the listing, or a row of a page listed before), so a deep page costs what a near one
// does. The row's columns are joined for the rows of the page only.
struct PageSeek {
    QStringList keys;  // the order, ascending; the last key is the row id of the first table
    QString keyTables; // the tables the conditions read (each further join gives exactly one row)
    QString columns;   // the row columns
    QString tables;    // the tables of the row columns
    // The conditions (empty: none), and the same conditions for a seek after or before a known key:
    // there a range condition on the first key leaves the bound that the seek sets to the seek.
    QString where;
    QString whereAfter;
    QString whereBefore;
    // Where each listed row sums rows of the tables: the grouping of the row columns (one group
    // per key), else empty.
    QString groupBy = {};
    // Where the key tables give one row per listed row only in some states of the data: a column
    // of the count's row that is not 0 when they do (else the page skips rows); empty: always.
    QString oneRowEach = {};
    // Where the listed rows can be counted per value of the first key in one pass: a statement
    // with the count's values that yields each value (PageKey) with its rows (Rows; a value
    // yielded more than once has the rows of each), else empty.
    // A page far from every row whose key is known is then sought from the first row of the
    // value it starts in, found from those counts, which also give the row count. Not combined
    // with `oneRowEach`.
    QString keyCounts = {};
    // Where the walk of `keyCounts` can be split on an integer column of the walked rows and its
    // first key is an integer: the same statement over the walked rows whose column lies above a
    // value and up to another (bound after the count's values), the number of walked rows
    // (Walked), and the column's value at a place in its order (Bound; the place is bound). The
    // parts are then counted side by side, each on a connection of its own that reads the same
    // committed state, and every page is found from the counts. Empty: one walk.
    QString keyCountsPart = {};
    QString walkSize = {};
    QString walkBound = {};

    bool IsSet() const { return !keys.isEmpty(); }
};

// A statement with its bound values.
struct BoundStatement {
    QString sql;
    QVariantList params;
};

// One paged list. `countSql` yields the row count in a column named TotalNum; `rowsSql` (without
// LIMIT) the ordered rows; both take `params` (the count its own values where it has them). With `seek` set, pages are found by key (the count
// and the page are then read in one transaction, so they come from the same rows). `header` fills
// the header record, `row` the record from the current row. Row loops end with -53 when the stop
// flag holds exactly 1.
struct PagedQuery {
    QString countSql;
    QString rowsSql;
    QVariantList params;
    PageSeek seek = {}; // empty: pages skip rows
    // The values of the count where they are not `params`.
    std::optional<QVariantList> countParams = std::nullopt;
    // Run first, in the count's transaction when there is one: the temporary tables that the
    // statements read. They belong to what identifies the listing.
    QList<BoundStatement> setup = {};
};

// The rows of a listing counted per value of its first key: the values that have rows, in the
// listing's order, each with the rows listed before it, and the row count.
struct KeyStarts {
    std::vector<QVariant> keys;
    std::vector<qint64> rowsBefore;
    qint64 total = 0;
};

// How many connections count the parts of a split walk side by side: 0 (the default) one per
// usable processor, at most 8, and none below 4; 1 counts in one walk on the listing's own
// connection.
void SetKeyCountParts(int parts);
// Called on the listing's thread once its transaction has read, before the parts begin theirs
// (for tests of a commit that comes in between). Empty: nothing.
void SetBeforeKeyCountParts(std::function<void()> call);

// The keys of rows listed before, by their place in the listing: what a later page of the same
// listing seeks from, and the listing's row count. They stay while the listing (its statements,
// values and row count) and the committed state of the database stay the same, and are dropped as
// soon as either differs; where the state cannot be known (no SQLite file), the keys stay while the
// listing does. One thread at a time.
class PageMarks {
public:
    // Forgets the marks when the listing is not the one they belong to.
    void Follow(const PagedQuery& query, int total, const std::optional<CommittedState>& state = std::nullopt);
    // The row count of the listing, when it was counted in the same committed state; else -1.
    int KnownTotal(const PagedQuery& query, const CommittedState& state) const;
    // The counts per value of the first key, when they were taken in the same committed state.
    std::shared_ptr<const KeyStarts> KnownKeyStarts(const PagedQuery& query, const CommittedState& state) const;
    // Keeps the counts taken for the listing that Follow set, where its committed state is known.
    void KeepKeyStarts(std::shared_ptr<const KeyStarts> starts);
    void Mark(int row, const QVariantList& key);
    // The known row nearest to the page of rows first..last: its place, or -1 with none.
    int Nearest(int first, int last) const;
    const QVariantList& KeyAt(int row) const { return m_keys.at(row); }
    int Count() const { return int(m_keys.size()); }

private:
    struct Listing {
        QString statements;
        QVariantList params;
        bool operator==(const Listing& other) const { return statements == other.statements && params == other.params; }
    };
    static Listing ListingOf(const PagedQuery& query);

    Listing m_listing;
    int m_total = -1;
    std::optional<CommittedState> m_state;
    std::map<int, QVariantList> m_keys;
    std::shared_ptr<const KeyStarts> m_keyStarts;
};

template <class Record>
struct PagedRecord {
    std::function<void(Record&, const QueryPage&)> header;
    std::function<void(CDataBase&, Record&)> row;
};

// `marks` (may be null) keeps the keys of a seeking listing from one call to the next.
int ListPagedRows(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
                  const std::function<int(const QueryPage&)>& onHeader, const std::function<int(CDataBase&)>& onRow,
                  PageMarks* marks = nullptr);

template <class Record>
int ListPaged(CDataBase& db, const PagedQuery& query, int page, int pageSize, const std::atomic<int>* stop,
              const PagedRecord<Record>& fill, RecordCallback<Record> callback, void* context)
{
    Record record;
    return ListPagedRows(
        db, query, page, pageSize, stop,
        [&](const QueryPage& span) {
            fill.header(record, span);
            callback(context, record); // the header's result is not examined
            return 0;
        },
        [&](CDataBase& current) {
            fill.row(current, record);
            return callback(context, record);
        });
}
