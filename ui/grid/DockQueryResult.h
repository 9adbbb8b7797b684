#pragma once

#include "core/HarbixApi.h"
#include "core/Paging.h"
#include "ui/frame/CommandTarget.h"
#include "ui/grid/ExHeaderCtrl.h"
#include "ui/grid/ExListCtrl.h"
#include "ui/dock/DockPane.h"

#include <QString>

class QMenu;
class CDockQueryResult;
class CExPaneToolBar;

// One column of a query description. The owner's table keeps it; the pane writes order, hidden
// flag and width back through SaveColumnInfo.
struct tagInfoQueryColumn {
    int order = -1;     // display position, -1 when unknown
    int hidden = 0;
    int width = 0;
    QString title;
    int printWidth = 0; // the list printing's business
    int numeric = 0;    // sorts as 64-bit integers
};

// The column description of one query, usually a static table of the plug-in that defines it.
struct tagInfoQuery {
    int reserved = 0;
    QString title;
    int columnCount = 0;
    tagInfoQueryColumn* columns = nullptr;
};

// Runs the query of a result pane for a page: 0 the first page, -1 the last, n page n. It clears
// and refills the pane's list, writes m_curPage and m_pageCount and the page text (UpdateInfo).
class HARBIX_API CQueryResultOwner {
public:
    virtual ~CQueryResultOwner() = default;
    virtual void OnQueryRefresh(CDockQueryResult* pane, int page) = 0;
};


// The query's rows in a report list with the hideable-column header.
class HARBIX_API CQueryResultList : public ExListView {
    Q_OBJECT
public:
    explicit CQueryResultList(QWidget* parent = nullptr);
    CExHeaderCtrl* Header() const { return m_header; }
    int InsertQueryColumn(int column, const QString& title, int width);
    bool DeleteQueryColumn(int column);
    // Width that fits the longest cell text of a column plus the padding; -1 for an empty list.
    int FitWidth(int column) const;
    // The entries of the column menu: title, checked, enabled, one per column in column order.
    struct MenuEntry {
        QString title;
        bool checked = false;
        bool enabled = true;
    };
    QList<MenuEntry> ColumnMenuEntries() const;
    // Item n+1 of the column menu stands for column n.
    void OnColumnMenu(int item);

private:
    class NoCells;
    static NoCells& Cells();
    void OnDividerDoubleClicked(int column);

    CExHeaderCtrl* m_header = nullptr;
};

// The tool bar's buttons and page box send their commands to the pane, and the update pass
// enables them by the paging rules of IsCommandEnabled.
class HARBIX_API CDockQueryResult : public CDockPane, public CCommandTarget {
    Q_OBJECT
public:
    // Commands of the tool bar.
    static constexpr int kCmdRefresh = 11;
    static constexpr int kCmdFirstPage = 15;
    static constexpr int kCmdPrevPage = 16;
    static constexpr int kCmdNextPage = 17;
    static constexpr int kCmdLastPage = 18;
    static constexpr int kCmdPageBox = 19;
    static constexpr int kCmdGoPage = 20;
    static constexpr int kCmdPageSize = 21;
    static constexpr int kCmdExport = 22;
    static constexpr int kDefaultPageSize = 500;
    static constexpr int kMaxPageSize = 65535;
    static constexpr int kHelpTopic = 1271;

    CDockQueryResult();
    ~CDockQueryResult() override;

    // Builds the tool bar and the list and reads the page size. 0 on failure.
    int OnCreate();

    void SetQueryInfo(tagInfoQuery* info);
    tagInfoQuery* GetQueryInfo() const { return m_info; }
    virtual int ItemCount() const;
    virtual void SaveColumnInfo();
    void DisableForOp(int disable) override;

    CQueryResultList* GetList() const { return m_list; }
    CExPaneToolBar* ToolBar() const { return m_toolBar; }
    void SetOwner(CQueryResultOwner* owner) { m_owner = owner; }
    // The page text at the right end of the tool bar.
    void UpdateInfo(const QString& text);
    QString GetInfo() const;

    // Runs a tool-bar command as a click does.
    void OnCommand(int command);
    bool IsCommandEnabled(int command) const;
    // Runs the tool bar's update pass now (after each change; the idle pass runs it too).
    void UpdateCommandUI();
    void SetPageBoxText(const QString& text);
    // The page the list shows and the page count, in the page text and the page box.
    void ShowPage(int current, int count);
    // Header click on a column.
    void OnColumnClick(int column);
    uint32_t SortDirections() const { return m_sortDirections; }
    // The frame's help rule, with the pane's topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

    // Rows per page (0: all rows on one page); the owner reads it and writes the page numbers.
    int m_pageSize = kDefaultPageSize;
    int m_curPage = 0;
    int m_pageCount = 0;

protected:
    // Asks for the export file; false when cancelled. Tests replace it.
    virtual bool AskExportPath(QString& path);
    // Tells the operator how the export went.
    // writtenPath names the file written (it may differ from the one asked for).
    virtual void ShowExportResult(bool ok, const QString& typedPath, const QString& writtenPath);
    // Asks for a new page size; false when cancelled.
    virtual bool AskPageSize(int current, int& value);
    void SendRefresh(int page);
    void OnExportExcel();
    void OnPageNum();
    void resizeEvent(QResizeEvent* e) override;

private:
    void AddBarButton(int imageX, int command);
    void Relayout();

    CExPaneToolBar* m_toolBar = nullptr;
    CQueryResultList* m_list = nullptr;
    tagInfoQuery* m_info = nullptr;
    CQueryResultOwner* m_owner = nullptr;
    uint32_t m_sortDirections = 0;
    int m_sortColumn = -1;
    bool m_disabled = false;
};
