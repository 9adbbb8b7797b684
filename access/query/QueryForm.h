#pragma once

// What every query form shares, free of widgets: the conditions of a filter form as statement text
// with bound values, one statement that yields both the count and the page, the page run that
// hands numbered rows to a sink, and the value formats of the result cells.

#include "access/personnel/card/CardNumber.h"
#include "access/service/PagedList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class CDataBase;
class CPaneWorker;

namespace QueryError {
// The typed card rows follow the card module's rules (card_number::ParseTypedCard).
constexpr int CardNumberTooLarge = card_number::Error::NumberPartTooLarge; // facility form, number part above 65535
constexpr int CardNotNumber = card_number::Error::NotNumber; // not a number of at most 13 digits
constexpr int NoEmployeeGiven = -4001;    // the doors of a person: neither a name nor a code
constexpr int NoDoorChosen = -4002;       // the persons of a door: no door
} // namespace QueryError

// A typed text as one term (equal when exact, contains when fuzzy with the operator's % and _
// matching themselves) and its bound value, for conditions that hold it inside a larger one.
struct TextMatch {
    QString term;   // "column = ?", or a LIKE with its escape character
    QVariant value;
};
TextMatch MatchText(const QString& column, const QString& text, bool fuzzy);

// The conditions of one query, joined with AND. Every value is bound; the statement text holds only
// the column names the code passes.
class QueryConditions {
public:
    void Add(const QString& condition, const QVariantList& values = {});
    // A typed text: equal when exact, contains when fuzzy (the operator's % and _ match themselves).
    // An empty text adds nothing.
    void AddText(const QString& column, const QString& text, bool fuzzy);
    // A number filter where 0 means none.
    void AddChosen(const QString& column, qint64 value);
    // The minute range of the date rows: from hh:mm:00 to hh:mm:59.
    void AddMinuteRange(const QString& column, const QDateTime& from, const QDateTime& to);

    QString Where() const; // " WHERE ..." or empty
    // The conditions joined ("(a) AND (b)", or empty). Seeking after (or before) a known key whose
    // first column is `seekColumn`, a minute range on that column leaves its lower (or upper) bound
    // out of the index search, so that the database searches from the seek's key; the bound still
    // filters.
    enum class Seek { None, After, Before };
    QString Terms(Seek seek = Seek::None, const QString& seekColumn = {}) const;
    const QVariantList& Values() const { return m_values; }

private:
    struct Range {
        int condition;
        QString column;
    };

    QStringList m_conditions;
    QVariantList m_values;
    QList<Range> m_ranges;
};

// One query: its tables, conditions, row columns and order. The count and the page are taken from
// the same tables and conditions; a distinct query lists each row once and counts what it lists.
struct QueryStatement {
    QString tables;
    QString columns;
    QString order;
    QueryConditions conditions;
    bool distinct = false;
    // Where the count may leave out joins that give exactly one row each and that no condition
    // reads: the tables it counts over (empty: the same tables).
    QString countTables;
    // Where the order is a key unique per listed row and never NULL, whose last column is the row id
    // of the first table: its columns. Pages are then found by key instead of by skipping rows
    // (`order` is then these columns, ascending; not for distinct queries).
    QStringList seekKeys;
    // Where the keys of a page are best read from other tables than the count's (the same rows in
    // another join order): those tables (empty: the count's).
    QString seekTables = {};
    // Run on the query's connection before its count: the temporary tables it reads.
    QList<BoundStatement> setup = {};
    // Where each listed row sums rows of the tables: the grouping of the row columns. The count
    // and the keys then read `countTables` (one row per group), which the conditions select.
    QString groupBy = {};
    // Where the rows can be counted per value of the first seek key in one walk: the tables
    // walked, one row or more per value that holds it (empty: none), and the table of each value's rows
    // with the term that ties them to the walked row (empty: the walked row is the listed one).
    // The conditions select the rows counted. Pages far from the ends are then found from those
    // counts instead of stepping to them.
    QString keyCountWalk = {};
    QString keyCountTable = {};
    QString keyCountTie = {};
    // An integer column of the walked rows, unique and never NULL, that splits the walk into
    // parts counted side by side (empty: one walk). The first seek key must be an integer then.
    QString keyCountWalkId = {};

    PagedQuery Paged() const;
};

// The page that the run found, before its rows.
struct QueryPageInfo {
    int total = 0;
    int pages = 0;
    int page = 0;     // 1-based; 0 for an empty result
    int firstRow = 0; // number of the page's first row
};

// Where the run's results go. The run calls it on its own thread.
class QuerySink {
public:
    virtual ~QuerySink() = default;
    virtual void OnPage(const QueryPageInfo& info) = 0;
    // The cells of one row, the row number first.
    virtual void OnRow(const QStringList& cells) = 0;
};

// The cells after the row number, read from the current row of the page statement.
using QueryRowCells = std::function<QStringList(CDataBase&)>;

// Counts, picks the page (0 the first, -1 or beyond the last the last one) and hands its rows.
// With the worker slot it runs on, each row first waits at the slot's gate (the UI thread holds
// it while it asks whether to stop), then a stop (flag 1) ends the run normally with 0. Errors of
// the database come back as their codes; the rows handed so far stay handed. `marks` (may be null)
// keeps the keys of the pages listed, for the next page of the same query.
int RunQueryPage(CDataBase& db, const QueryStatement& statement, const QueryRowCells& cells, int page,
                 int pageSize, CPaneWorker* worker, QuerySink& sink, PageMarks* marks = nullptr);

// Value formats of the result cells.
// A stored time column of the current row as its cell shows it ("yyyy-MM-dd HH:mm:ss"; a stored
// date alone at midnight); empty when the column holds no stored time.
QString StoredTimeText(CDataBase& db, const QString& column);
// The card of a row's high and low columns (stored as signed 32-bit numbers).
quint64 CardOfRow(CDataBase& db, const QString& highColumn, const QString& lowColumn);
// A card as the Card table keeps it: the low 32 bits as a signed number, then the high bits.
QVariantList CardKeyValues(quint64 card);
// A text column of the current row, empty when null.
QString FieldText(CDataBase& db, const QString& column);

// Keeps a from/to range ordered after one end changed: the other end follows.
void KeepRangeOrdered(QDateTime& from, QDateTime& to, bool fromChanged);
