#pragma once

// The access-group site: the paged list of groups (CAcDockEmployeesPane) and the page of one
// group's name and reader rights (CAcDockEmployeesProp). The pane's first list worker also fills
// the page's rights grid with the readers and the choice lists of schedules, once per pane.
// Groups 0 and 1 are built in: shown read-only, never deleted, renamed or pasted onto.

#include "access/personnel/frame/GridPageBase.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/personnel/group/GroupRights.h"

class CNameProperty;
class CAcDockEmployeesProp;

class CAcDockEmployeesPane : public RecordPane<CEmployeesData> {
public:
    static constexpr unsigned kHelpTopic = 141;
    static constexpr unsigned kMenuSection = 0xD0001777;
    static constexpr int kGroupImage = group_rights::kGroupImage;
    static constexpr unsigned kLogRemoved = 37;
    static constexpr unsigned kLogPasted = 138;
    static constexpr unsigned kCmdFilter = 23;
    static constexpr unsigned kCmdCopyRights = 32900;
    static constexpr unsigned kCmdPasteRights = 32901;
    static constexpr int kFilterPicture = 1118;

    // Bits of the lists the page's grid needs, each read once per pane.
    static constexpr int kReadersLoaded = 0x01;
    static constexpr int kLayoutBuilt = 0x02;
    static constexpr int kWeeksLoaded = 0x08;
    static constexpr int kHolidaysLoaded = 0x10;

    CAcDockEmployeesPane();
    ~CAcDockEmployeesPane() override;

    QString ItemText(const CEmployeesData& g) const override { return g.EmployeesName; }
    bool IsNew(const CEmployeesData& g) const override { return g.EmployeesID == -1; }
    CEmployeesData NewRecord(const QString& name) const override;
    bool PageHeader(const CEmployeesData& row, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CEmployeesData& g) override;
    bool DeleteEnabled() const override { return SelectedCount() > 0 && !m_builtInSelected; }

    CAcDockEmployeesProp* GroupPage() const;
    // Set by the page while it shows the selection: group 0 or 1 is among the selected.
    void SetBuiltInSelected(bool builtIn) { m_builtInSelected = builtIn; }
    bool BuiltInSelected() const { return m_builtInSelected; }
    int LoadedLists() const { return m_loadedLists.load(); }
    int CopiedGroup() const { return m_copiedGroup; }
    const CEmployeesFilter& Filter() const { return m_filter; }

    void OnFilter();
    // A filter text from the dialog: taken when the mask is not 0, then the first page again.
    bool TakeFilter(const QString& text, uint32_t modifiedMask);
    void OnCopyRights();
    void OnPasteRights();
    bool CopyEnabled() const;
    bool PasteEnabled() const;

protected:
    WorkerBody MakeListWorker() override;

private:
    class PasteTarget;
    // On the worker, before the groups: the lists whose bit is still clear. False when one failed.
    bool LoadGridLists(std::atomic<int>* stop, record_frame::StatusSink& sink);
    bool PageModified() const;

    bool m_builtInSelected = false;
    std::atomic<int> m_loadedLists{0};
    int m_copiedGroup = -1;
    CEmployeesFilter m_filter;
    CEmployeesFilter m_listFilter;  // the worker's copy
};

class CAcDockEmployeesProp : public GridPage<CExListCtrlBig> {
    Q_OBJECT
public:
    static constexpr unsigned kHelpTopic = 142;
    static constexpr unsigned kNameHelpTopic = 143;
    static constexpr unsigned kRowHelpTopic = 144;
    static constexpr unsigned kMenuSection = 0xD0001778;
    static constexpr unsigned kCmdCopyToAllAccess = 32831;
    static constexpr unsigned kNameProperty = 1;
    static constexpr int kNameMaxLength = 30;

    CAcDockEmployeesProp();
    ~CAcDockEmployeesProp() override;

    int InitPropList() override;
    CAcDockEmployeesPane* GroupPane() const { return static_cast<CAcDockEmployeesPane*>(Pane()); }
    CNameProperty* NameRow() const { return m_name; }
    // The group as loaded or last saved, and whether one is shown.
    const CEmployeesData& Stored() const { return m_stored; }
    bool Loaded() const { return m_loaded; }

    // ---- the rows, from the pane's list worker (user-interface thread) ----------------------
    void ClearReaderRows();
    void AppendReaderRows(const std::vector<CReaderData>& readers);
    void BuildGridLayout();
    // The choices of the week (5) or holiday (6) column, replacing the old ones.
    void SetScheduleChoices(int column, const std::vector<std::pair<QString, uint32_t>>& choices);

    // Shows the pane's selection: 1 hidden (none or several), -1 the rights could not be read,
    // 0 one group shown.
    int ChangeItem();
    using CDockPropPane::ChangeItem;

    // ---- the grid's rules ---------------------------------------------------------------------
    void OnGridEndEdit(int row, int column) override;
    bool RowModified(int row) const override;
    bool MenuAllowed() const override;
    bool GridCommandEnabled(unsigned command) const override;
    void OnGridCommand(unsigned command) override;
    void CopyRow(int from, int to) override;

    void OnSave() override;

protected:
    void ShowSelection() override { ChangeItem(); }
    bool ShowsOneNewRecord() const override;
    void SetPendingRemoval() override;
    void RemovePending() override;

private:
    void ShowSavedGroup(const CEmployeesData& saved);

    CNameProperty* m_name = nullptr;
    CEmployeesData m_stored;
    bool m_loaded = false;
};
