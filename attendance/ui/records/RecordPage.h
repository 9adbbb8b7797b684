#pragma once

// The record page of the leave, overtime and manual-sign sites: a From/To filter over the list of
// the records of the employees chosen in the site's employee tree, one page at a time, with Add
// (for every chosen employee), Update and Delete. The three pages are one code; a RecordPageMember
// says what differs (record, texts, columns, row texts, service calls, menu, commands, profile
// container, help topic). The list, add, update and delete run on the page's worker under the
// employee pane's stop flag; rows and lines reach the list as values on the user-interface thread.

#include "access/personnel/frame/GridPageBase.h"
#include "attendance/ui/records/RecordWalks.h"

#include <QDate>
#include <optional>

class CAtEmployeeTreePane;
class CExPaneToolBar;
class CPropDateTime;
class QMenu;

namespace at_records {

// What a page is apart from its record.
struct RecordPageSpec {
    unsigned section = 0;                          // texts (1, section, n)
    std::vector<record_frame::GridColumn> columns;  // titles from the section
    // Columns that hold these texts show them whole: they are widened where the font needs it.
    std::vector<std::pair<int, QStringList>> columnSamples;
    unsigned menuSection = 0;                       // the context menu's texts
    unsigned cmdAdd = 0, cmdUpdate = 0, cmdDelete = 0;
    const char* addCaption = "";
    const char* updateCaption = "";
    const char* deleteCaption = "";
    QString container;                              // profile container of "PageNum"
    unsigned helpTopic = 0;
    int startColumn = 2;                            // the column that names a row in the delete lines
};

// The page's record kind: the walks and the calls that read, show and edit its records.
template <class Record>
struct RecordPageMember {
    RecordPageSpec spec;
    RecordMember<Record> walks;
    // A listed record: a header carries the page count and the page shown.
    using ListRow = std::function<int(Record&, bool header, int pages, int page)>;
    std::function<int(CAtServer&, const QDateTime& from, const QDateTime& to, const QVector<int>& employees, int page,
                      int pageSize, const ListRow& row)>
        list;
    std::function<QStringList(const Record&)> rowTexts;
    std::function<quint64(const Record&)> itemData;
    // The record Delete names by a row.
    std::function<Record(const QStringList& row, quint64 data)> keyOfRow;
    // The stored record a row stands for, for Update; none after the page told why.
    std::function<std::optional<Record>(const QStringList& row, quint64 data)> recordOfRow;
    std::function<Record()> newRecord;
    // The dialog over a record for count employees; the record to write after OK with a change.
    std::function<std::optional<Record>(QWidget* parent, const Record& record, bool edit, int count)> edit;
};

RecordPageMember<CLeave1> LeavePage();
RecordPageMember<COvertime> OvertimePage();
RecordPageMember<CSourceSign> SourceSignPage();

// The page's context menu, with its built-in captions: Select All, Invert Select, a separator,
// then Add, Update and Delete.
std::vector<record_frame::MenuEntry> PageMenu(const RecordPageSpec& spec);

// The first and the last day of the month of a day: the page's range at creation.
std::pair<QDate, QDate> MonthOf(const QDate& day);

} // namespace at_records

// What the three pages share: layout, filter, paging, selection, stop, menu and the worker.
class CAtRecordPageBase : public GridPage<CExListCtrl> {
    Q_OBJECT
public:
    static constexpr unsigned kCmdReload = 11;
    static constexpr unsigned kCmdStop = 14;
    static constexpr uint32_t kFromId = 1001;
    static constexpr uint32_t kToId = 1002;
    static constexpr unsigned kFromTopic = 214;
    static constexpr unsigned kToTopic = 215;

    explicit CAtRecordPageBase(at_records::RecordPageSpec spec);
    ~CAtRecordPageBase() override;

    const at_records::RecordPageSpec& Member() const { return m_member; }

    // The site links the employee pane; the page is built then.
    void SetPeer(IAcSitePane* peer) override;
    void OnPaneCreated() override { Build(); }
    CAtEmployeeTreePane* Employees() const { return m_employees; }

    // The page's worker, as the site sees it; its stop is the employee pane's flag.
    int WorkerRunning() const override { return m_slot.busy() ? 1 : 0; }
    int StopValue() const override;
    void SetStop(int value) override;
    void WaitWorker() override { m_slot.waitForEnd(); }
    // Its worker calls the site's other panes too: it ends while they are whole.
    void EndWorkers() override
    {
        m_slot.endNow();
        GridPage<CExListCtrl>::EndWorkers();
    }
    int FirstLoadPending() const override { return m_slot.firstLoad() ? 1 : 0; }
    WorkerSlot& Slot() { return m_slot; }

    // The filter is read at each load: the page has nothing to save.
    int IsModified() const override { return 0; }
    int OnPropertyModified(int, CProperty*) override { return 0; }
    void DisableForOp(int op) override;
    int PageToolBarHeight() const override { return m_barHeight; }

    // The chosen employees are the selected employee items the tree shows; the list follows them.
    int ChangeItem(CMultiTree* tree, QTreeWidgetItem* item) override;
    int ChosenCount() const { return int(m_chosen.size()); }
    // The employees the page works on, and the list of their records (or none).
    void SetChosen(std::vector<at_records::ChosenEmployee> chosen);
    // Lists the current page of the chosen employees' records.
    void LoadList();

    QDate From() const;
    QDate To() const;
    void SetRange(const QDate& from, const QDate& to);
    int CurrentPage() const { return m_currentPage; }
    int TotalPages() const { return m_totalPages; }
    int PageSize() const { return m_pageSize; }
    QString PageText() const;

    // The commands and their state.
    void OnAdd() { Add(); }
    void OnUpdate() { Update(); }
    void OnDelete();
    void OnStop();
    bool IsCommandEnabled(unsigned command);
    void UpdateBar();
    // The context menu (the caller owns it); null while the list is disabled.
    QMenu* CreatePageMenu();

    CExListCtrl& List() const { return Grid(); }
    CExPaneToolBar& PageBar() const { return *m_bar; }

protected:
    // The typed page's operations.
    virtual void StartLoad(const QDateTime& from, const QDateTime& to) = 0;
    virtual void Add() = 0;
    virtual void Update() = 0;
    // Deletes the selected rows (their indexes, ascending).
    virtual void Delete(const std::vector<int>& rows) = 0;

    // Runs body on the page's worker with the site's report lines; clears the stop flag first.
    // 0, or -1 when it could not start (reported).
    int StartPageWorker(std::function<void(record_frame::StatusSink&)> body);
    std::atomic<int>* StopFlag();
    std::vector<at_records::ChosenEmployee> ChosenEmployees() const;
    QVector<int> ChosenIds() const;
    QStringList RowTexts(int row) const;
    void WriteRow(int row, const QStringList& texts, quint64 data);
    void ShowPage(int current, int total);
    // After rows joined the list or left it outside a page read.
    void RecountPager();

    void resizeEvent(QResizeEvent* e) override;
    void ShowSelection() override;

private:
    void Build();
    void Relayout();
    void AddPageCommands();
    void AskPageSize();
    void ShowMenu(const QPoint& viewportPoint);
    void SelectRows(bool invert);

    at_records::RecordPageSpec m_member;
    CAtEmployeeTreePane* m_employees = nullptr;
    CExPaneToolBar* m_bar = nullptr;
    CPropDateTime* m_from = nullptr;
    CPropDateTime* m_to = nullptr;
    int m_barHeight = kToolBarHeight;
    std::vector<at_records::ChosenEmployee> m_chosen;
    int m_currentPage = 0;
    int m_totalPages = 0;
    int m_pageSize = record_frame::kDefaultPageSize;
    WorkerSlot m_slot;
};

// The page over one record kind.
template <class Record>
class CAtRecordPage : public CAtRecordPageBase {
public:
    explicit CAtRecordPage(at_records::RecordPageMember<Record> member);
    ~CAtRecordPage() override;

    // The dialog Add and Update run (tests answer it themselves).
    using Editor = decltype(at_records::RecordPageMember<Record>::edit);
    void SetEditor(Editor editor) { m_record.edit = std::move(editor); }

protected:
    void StartLoad(const QDateTime& from, const QDateTime& to) override;
    void Add() override;
    void Update() override;
    void Delete(const std::vector<int>& rows) override;

private:
    void AppendRecords(std::vector<Record>&& records);

    at_records::RecordPageMember<Record> m_record;
};

class CAtDockLeaveProp : public CAtRecordPage<CLeave1> {
public:
    CAtDockLeaveProp();
};

class CAtDockOvertimeProp : public CAtRecordPage<COvertime> {
public:
    CAtDockOvertimeProp();
};

class CAtDockSourceSignProp : public CAtRecordPage<CSourceSign> {
public:
    CAtDockSourceSignProp();
};
