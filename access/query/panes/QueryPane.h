#pragma once

// The filter form of a query site, shared by every query: the tool bar (group, sort, Stop, Query
// and Fuzzy query), the group row holding the filter rows, the look-ups that fill option rows,
// the result columns handed to the result pane, and the query run on the worker slot that fills
// the result pane page by page. A query names its rows, columns and job; the base does the rest.

#include "access/query/QueryWorker.h"
#include "access/shell/AcSitePane.h"
#include "ui/grid/DockQueryResult.h"
#include "ui/propgrid/DockPropPane.h"

#include <QDateTime>
#include <vector>

class CPropDateTime;

// A text of the language tables by its ids.
struct QueryText {
    int type = 1;
    unsigned mainId = 0;
    unsigned stringId = 0;
    QString Get() const;
};

// One result column: its title, width, print width and whether it sorts as a number. A title
// without a main id is the name of extra employee field stringId (0 to 3).
struct QueryColumnSpec {
    QueryText title;
    int width = 0;
    int printWidth = 4;
    bool numeric = false;
};

// The column description of one query. It lives as long as the program, so the result pane's
// width and order changes outlast the site. The row number comes first.
class QueryColumns {
public:
    QueryColumns(QueryText name, const std::vector<QueryColumnSpec>& columns);
    // Fetches the titles (the extra field names given) and gives the description.
    tagInfoQuery* Info(const QStringList& extraFieldNames = {});
    int Count() const { return int(m_columns.size()); }

private:
    QueryText m_name;
    std::vector<QueryColumnSpec> m_specs;
    std::vector<tagInfoQueryColumn> m_columns;
    tagInfoQuery m_info;
};

class CAcDockQueryPane : public CDockPropPane, public IAcSitePane, public CQueryResultOwner {
public:
    static constexpr unsigned kCmdStop = 3;
    static constexpr unsigned kCmdQuery = 4;
    static constexpr unsigned kCmdFuzzy = 5;
    static constexpr unsigned kHelpTopic = 1270;
    static constexpr uint32_t kGroupRowId = 0;

    CAcDockQueryPane();
    ~CAcDockQueryPane() override;

    // The site's calls: the result pane first, then the window is built.
    void SetResultPane(CDockQueryResult* result) override { m_result = result; }
    void OnPaneCreated() override;
    CDockQueryResult* ResultPane() const { return m_result; }

    // The worker as the site's switching guard reads it.
    int WorkerRunning() const override { return m_worker.IsRunning() ? 1 : 0; }
    int StopValue() const override;
    void SetStop(int value) override;
    void WaitWorker() override { m_worker.Slot().waitForEnd(); }

    void DisableForOp(int disable) override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnQueryRefresh(CDockQueryResult* pane, int page) override;

    // The tool bar's commands.
    void OnQuery(bool fuzzy);
    void OnStop();
    bool IsRunning() const { return m_worker.IsRunning(); }
    QueryWorker& Worker() { return m_worker; }
    CProperty* FilterRow(uint32_t id) const;
    bool Fuzzy() const { return m_fuzzy; }

    // Rows of the form.
    CProperty* AddTextRow(CProperty& group, const QueryText& name, uint32_t id, int maxLength);
    CProperty* AddCardRow(CProperty& group, const QueryText& name, uint32_t id);
    // An option row starting at its no-filter option.
    CProperty* AddOptionRow(CProperty& group, const QueryText& name, uint32_t id, const QueryText& none,
                            uint32_t noneData = 0);
    // Appends the rows of a look-up (the statement has no outside input): each row's text and its
    // data, or, with numberFrom, its text numbered from there.
    void AddLookupOptions(CProperty& row, const QString& sql, uint32_t numberFrom = 0);
    CProperty* AddSpinRow(CProperty& group, const QueryText& name, uint32_t id, int value, int min, int max);
    // The from and to rows of a date range (today 00:00 to 23:59:59), kept ordered.
    void AddDateRange(CProperty& group, uint32_t fromId, uint32_t toId);


protected:
    // What a query gives.
    virtual bool HasFuzzy() const { return true; }
    virtual QueryColumns& Columns() = 0;
    virtual QStringList ExtraFieldNames() { return {}; }
    // Adds the filter rows to the group row, in their order.
    virtual void AddFilterRows(CProperty& group) = 0;
    // Copies the form into the filter values (Query and Fuzzy query only; paging reuses them, and
    // before the first Query the filter values keep their initial state).
    virtual void ReadForm() = 0;
    // The statement and the row reader of the filter values.
    virtual QueryJob MakeJob() const = 0;

    // The operator's answers; tests give their own.
    virtual bool ConfirmStop();
    virtual void ShowError(const QString& text);

    // Values of the rows.
    QString TextOf(uint32_t id) const;
    int OptionOf(uint32_t id) const;
    QDateTime DateOf(uint32_t id) const;
    // The typed card (kNoCard when empty); refused holds the error of a refused number.
    quint64 CardOf(uint32_t id, int& refused) const;
    static int CardFormat();

private:
    void CreateToolBar();
    void StartQuery(int page);
    void OnPageFound(const QueryPageInfo& info);
    void OnRowFound(const QStringList& cells);
    void OnFailed(int code);
    // The frame's help rule with the form's topic, on every window of the form (its grid's rows
    // ask for nothing of their own).
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

    CDockQueryResult* m_result = nullptr;
    CProperty* m_group = nullptr;
    QueryWorker m_worker;
    bool m_fuzzy = false;
    uint32_t m_fromId = 0;
    uint32_t m_toId = 0;
};
