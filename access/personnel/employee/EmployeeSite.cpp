/*
 * Lists employees page by page through the data service and runs the filter, the delete, leave and
 * return walks and the workbook import. Long work runs on a worker: a walk gets copies of the
 * selected records and an import gets copies of the settings, both made before the worker starts.
 * Changes to items, the page and the report go back to the user-interface thread. The selection
 * counts in m_counts decide which commands are enabled, so each path that removes or changes a
 * selected employee must adjust them too.
 */
#include "access/personnel/employee/EmployeeSite.h"

#include "access/personnel/employee/EmployeeFilterDialog.h"
#include "access/personnel/employee/EmployeeImport.h"
#include "access/personnel/employee/EmployeeImportDialog.h"
#include "access/personnel/employee/EmployeePage.h"
#include "access/personnel/employee/EmployeeTexts.h"
#include "core/Language.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/panes/DockReportPane.h"
#include "core/TextConvert.h"

#include <QFileDialog>

using namespace record_frame;
using namespace employee_pane;

namespace {

constexpr unsigned kSiteSection = employee_text::kPaneSection;
// The delete and leave questions: OK and Cancel.
constexpr unsigned kQuestionStyle = MB_OKCANCEL;
constexpr int kLastFileLength = 259;

RecordPaneSpec EmployeePaneSpec(ServiceFlavour flavour)
{
    const bool access = flavour == ServiceFlavour::Access;
    RecordPaneSpec spec;
    spec.section = kSiteSection;
    spec.toolTipSection = int(kSiteSection);
    spec.menuSection = employee_text::kMenuSection;
    spec.helpTopic = kHelpTopic;
    spec.rootText = {1, kSiteSection, 1};
    spec.recordImage = kPresentImage;
    spec.newRecordText = {1, kSiteSection, 2};
    spec.logRemoved = CAcDockEmployeePane::kLogRemoved;
    spec.deleteQuestion = {1, kSiteSection, CAcDockEmployeePane::kDeleteQuestion};
    spec.deleteQuestionStyle = kQuestionStyle;
    spec.menu = {{Command::SelectAll, "Select All"},  {Command::InvertSelect, "Invert Select"},
                 {0, ""},                             {Command::Add, "Add Employee"},
                 {Command::Import, "Import from Excel"}, {Command::Left, "Employee Left"},
                 {Command::Return, "Employee Return"}, {Command::Delete, "Delete Employee"}};
    // Download Setup is offered for the Access flavour alone; this entry and hasDownloadSetup
    // below hang on the same flag and must agree.
    if (access)
        spec.menu.insert(spec.menu.end(), {{0, ""}, {Command::DownloadSetup, "Download Setup"}});
    spec.leadingButtons = {{Command::Filter, CAcDockEmployeePane::kFilterPicture}};
    spec.paged = true;
    spec.pageSize = {QStringLiteral("AcEmployeeEdit"), kPageSizeCap, kPageSizeCap};
    spec.hasDownloadSetup = access;
    spec.downloadForm = DownloadSetupForm::RemoveWithSeparator;
    return spec;
}

// A button other than Yes or No, such as Cancel, becomes Cancel.
employee_import::Answer AnswerOf(int button)
{
    if (button == IDYES)
        return employee_import::Answer::Yes;
    return button == IDNO ? employee_import::Answer::No : employee_import::Answer::Cancel;
}

} // namespace

// The selection as the walks see it: copies of the selected records with their items; item and
// page changes run on the user-interface thread.
class CAcDockEmployeePane::WalkSelection : public SelectedEmployees {
public:
    // Must be built before the worker starts, since it reads the tree's selection. Items without a
    // record are left out, so an index here counts the entries and not the selected items.
    explicit WalkSelection(CAcDockEmployeePane& pane) : m_pane(pane), m_counts(pane.Counts())
    {
        for (QTreeWidgetItem* item : pane.Selection())
            if (const CEmployeeData* record = pane.RecordOf(item))
                m_entries.push_back({item, *record});
    }
    int count() const override { return int(m_entries.size()); }
    CEmployeeData& record(int index) override { return m_entries[size_t(index)].record; }
    employee_pane::Selection& counts() override { return m_counts; }
    void removed(int index) override { removedRows({index}); }
    void changed(int index) override { changedRows({index}); }
    void removedRows(const std::vector<int>& indices) override
    {
        std::vector<QTreeWidgetItem*> items;
        for (int index : indices)
            items.push_back(m_entries[size_t(index)].item);
        m_pane.RemoveItemsFromWorker(items);
    }
    void changedRows(const std::vector<int>& indices) override
    {
        // The lambda holds the caller's indices by reference, so it relies on RunOnUiThread
        // returning only after the lambda has run.
        RunOnUiThread(&m_pane, [this, &indices] {
            for (int index : indices)
                m_pane.StoreWalked(m_entries[size_t(index)].item, m_entries[size_t(index)].record);
        });
    }
    void focusItem(int index) override { m_pane.FocusItemFromWorker(m_entries[size_t(index)].item); }
    void pageCommit() override { m_pane.CommitPageFromWorker(); }
    void pageReselect() override { m_pane.ReselectPageFromWorker(); }

private:
    struct Entry {
        // Not owned: the tree keeps the item, and the entry uses it to find the row when the walk
        // reports back.
        QTreeWidgetItem* item;
        CEmployeeData record;
    };
    CAcDockEmployeePane& m_pane;
    // The walk's own counts, taken at its start. The pane's m_counts is kept separately, through
    // StoreWalked and OnSelectedItemRemoved.
    employee_pane::Selection m_counts;
    std::vector<Entry> m_entries;
};

// The import's lines and questions, on the site's report pane and the operator's screen.
class CAcDockEmployeePane::ImportLines : public employee_import::ImportReport {
public:
    ImportLines(CAcDockEmployeePane& pane, StatusSink& sink) : m_pane(pane), m_sink(sink) {}

    void toTop() override { m_sink.toTop(); }
    void line(const QString& text, uint32_t colour) override
    {
        RunOnUiThread(&m_pane, [this, &text, colour] { ReportText(m_pane.Report(), text, ColorRef{colour}); });
    }
    std::optional<employee_import::Answer> ask(const QString& question) override
    {
        const std::optional<int> button = askOnUiThread<int>(
            &m_pane, [&question] { return ExMessageBox(question, MB_YESNOCANCEL | MB_ICONWARNING); });
        // A missing button stays an empty answer, so the import can tell it from a Cancel the
        // operator chose.
        if (!button)
            return std::nullopt;
        return AnswerOf(*button);
    }
    // The employee page offers a department as soon as the import created it.
    void departmentAdded(int departmentId, const QString& name) override
    {
        RunOnUiThread(&m_pane, [this, departmentId, &name] {
            // With no page, or a page of another type, the cast gives null and the new department
            // is simply not offered.
            if (auto* page = dynamic_cast<CAcDockEmployeeProp*>(m_pane.Page()))
                page->AddDepartmentChoice(departmentId, name);
        });
    }

private:
    CAcDockEmployeePane& m_pane;
    StatusSink& m_sink;
};

CAcDockEmployeePane::CAcDockEmployeePane(ServiceFlavour flavour)
    : RecordPane(EmployeePaneSpec(flavour)), m_flavour(flavour)
{
    m_importParam.ReadProfile();
    m_lastFile = ReadLastImportFile();
    AddEmployeeCommands();
}

CAcDockEmployeePane::~CAcDockEmployeePane() = default;

// Registers just the commands special to employees. Left and Return ask Counts() at each update,
// so an unsaved edit on the page disables them without a new selection.
void CAcDockEmployeePane::AddEmployeeCommands()
{
    const auto always = [](CCmdUI& ui) { ui.Enable(1); };
    AddCommand(Command::Filter, [this] { OnFilter(); });
    AddUpdate(Command::Filter, always);
    AddCommand(Command::Import, [this] { OnImport(); });
    AddUpdate(Command::Import, always);
    AddCommand(Command::Left, [this] { OnLeave(); });
    AddUpdate(Command::Left, [this](CCmdUI& ui) { ui.Enable(CanLeave(Counts()) ? 1 : 0); });
    AddCommand(Command::Return, [this] { OnReturn(); });
    AddUpdate(Command::Return, [this](CCmdUI& ui) { ui.Enable(CanReturn(Counts()) ? 1 : 0); });
}

CEmployeeData CAcDockEmployeePane::NewRecord(const QString& name) const
{
    CEmployeeData e;
    e.EmployeeName = name;
    return e;
}

// A row with EmployeeID -1 is no employee but carries the paging numbers in two borrowed fields.
// For example, DepartmentID 2 and EmployeesID 7 give current 2 and total 7. Any other row returns
// false and leaves both outputs alone.
bool CAcDockEmployeePane::PageHeader(const CEmployeeData& row, int& current, int& total) const
{
    if (row.EmployeeID != -1)
        return false;
    current = row.DepartmentID;
    total = row.EmployeesID;
    return true;
}

RecordPaneBase::WorkerBody CAcDockEmployeePane::MakeListWorker()
{
    // The list reads this copy, so a filter taken while a list is running does not change the
    // query under it.
    m_listFilter = m_filter;
    return RecordPane::MakeListWorker();
}

int CAcDockEmployeePane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    CDataService service(stop, m_flavour);
    // The callback parameter is a plain pointer, hence the const_cast; row has to outlive the
    // call, which it does as the caller's argument.
    return service.EmployeeList(page, pageSize, &ForwardRow<CEmployeeData>, const_cast<RowFn*>(&row), &m_listFilter);
}

bool CAcDockEmployeePane::ReadRowNow(std::atomic<int>* stop, CEmployeeData& e)
{
    CDataService service(stop, m_flavour);
    CEmployeeData now;
    // Reads into a separate record, so e keeps its old contents when the read gives 0 or a
    // negative result.
    if (service.EmployeeRead(e.EmployeeID, now) <= 0)
        return false;
    e = now;
    return true;
}

int CAcDockEmployeePane::DeleteRecord(std::atomic<int>* stop, const CEmployeeData& e)
{
    CDataService service(stop, m_flavour);
    return service.EmployeeDel(e.EmployeeID);
}

// ---- the selection ----

void CAcDockEmployeePane::Recount()
{
    std::vector<const CEmployeeData*> records;
    for (QTreeWidgetItem* item : Selection())
        if (const CEmployeeData* record = RecordOf(item))
            records.push_back(record);
    // Passes false for unsaved edits because that state changes without a selection change;
    // Counts() fills it in when asked.
    m_counts = employee_pane::Selection::Of(records, false);
}

// Needs the item's record to be still reachable, because its Left state tells which count goes
// down. Removed() does not touch onlyNew, so it is worked out again: when a new and a stored
// employee were selected, losing the stored one can make it true.
void CAcDockEmployeePane::OnSelectedItemRemoved(const QTreeWidgetItem* item)
{
    if (const CEmployeeData* record = RecordOf(item))
        m_counts.Removed(record->Left != 0);
    m_counts.onlyNew = OnlyNewSelected();
}

void CAcDockEmployeePane::StoreWalked(QTreeWidgetItem* item, const CEmployeeData& record)
{
    const CEmployeeData* stored = RecordOf(item);
    // Compares before StoreRecord, since afterwards the old state would be gone. The counts move
    // only when the state flips: 3 present and 1 left become 2 and 2 when one employee leaves,
    // while storing the same state again changes nothing.
    if (stored && (stored->Left != 0) != (record.Left != 0))
        m_counts.Moved(record.Left != 0);
    StoreRecord(item, record);
}

employee_pane::Selection CAcDockEmployeePane::Counts() const
{
    employee_pane::Selection counts = m_counts;
    // Asks the page afresh on each call; without a page there are no unsaved edits.
    counts.pageModified = Page() && Page()->IsModified() != 0;
    return counts;
}

bool CAcDockEmployeePane::OnlyNewSelected() const
{
    return SelectedCount() == 1 && IsNewItem(Selection().front());
}

// ---- filter ----

void CAcDockEmployeePane::OnFilter()
{
    EmployeeFilterOffer offer;
    // The filter's group row is offered for the Access flavour alone.
    offer.group = m_flavour == ServiceFlavour::Access;
    CAcDlgEmpFilter dialog(this, m_filter, offer);
    if (dialog.exec() == QDialog::Accepted)
        TakeFilter(dialog.Filter(), dialog.ModifiedMask());
}

bool CAcDockEmployeePane::TakeFilter(const CEmployeeFilter& filter, quint32 modifiedMask)
{
    if (modifiedMask == 0)
        return false;
    // Stored before GoToPage, because the list worker made for the reload copies m_filter.
    m_filter = filter;
    GoToPage(0);
    return true;
}

// ---- walks ----

RecordPaneBase::WorkerBody CAcDockEmployeePane::MakeWalkWorker(WalkKind kind)
{
    // Copies the selection now, on the calling thread; the shared pointer keeps the copies alive
    // inside the worker's body until that body is destroyed.
    auto selection = std::make_shared<WalkSelection>(*this);
    std::atomic<int>* stop = Slot().stopFlag();
    return [selection, stop, kind](StatusSink& sink) { RunEmployeeWalk(kind, *selection, stop, sink); };
}

void CAcDockEmployeePane::OnLeave()
{
    // A lone new employee (id -1) has nothing stored to mark as left. Mixed selections go on, and
    // the walk's target picks the present employees from them.
    if (SelectedCount() == 0 || OnlyNewSelected())
        return;
    if (ExMessageBox(LangText(1, kSiteSection, kLeaveQuestion), kQuestionStyle) != IDOK)
        return;
    StartSinkWorker(MakeWalkWorker(WalkKind::Leave));
}

void CAcDockEmployeePane::OnReturn()
{
    if (SelectedCount() == 0 || OnlyNewSelected())
        return;
    // Starts without a question, unlike Leave.
    StartSinkWorker(MakeWalkWorker(WalkKind::Return));
}

// ---- import ----

void CAcDockEmployeePane::OnImport()
{
    // The page can refuse: a nonzero answer to the selection-changing notice ends the import
    // before any dialog opens.
    if (Page() && Page()->OnListNotify(kNotifySelChanging) != 0)
        return;
    {
        // The inner block destroys the settings dialog before the question and the file dialog
        // come up. A cancel leaves m_importParam as it was.
        CAcDlgEmpImport dialog(this, m_importParam);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_importParam = dialog.Param();
    }
    // The accepted settings are saved here, so they stay even if the operator declines the
    // question or picks no file.
    m_importParam.WriteProfile();
    m_lastFile = ReadLastImportFile();
    if (ExMessageBox(employee_text::PaneText(employee_text::Import::AskBeforeFile), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    QFileDialog files(this, LangText(1, 14, 3), LeftWhole(m_lastFile, kLastFileLength),
                      LangText(1, 14, 1) + QStringLiteral(" (*.xlsx *.xls)"));
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setDefaultSuffix(QStringLiteral("xls"));   // a name typed without one
    if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
        StartImport(files.selectedFiles().front());
}

int CAcDockEmployeePane::StartImport(const QString& path)
{
    // Remembered before the worker starts, so the path is kept even when the start or the import
    // fails.
    m_lastFile = path;
    WriteLastImportFile(path);
    employee_import::ImportSettings settings;
    settings.param = m_importParam;
    settings.workbook = path;
    settings.genderWords = employee_text::GenderWords();
    std::atomic<int>* stop = Slot().stopFlag();
    // Captures the settings by value: later changes to m_importParam do not reach a running
    // import. The report lines and the sheet live inside the body, so they last exactly as long as
    // the run.
    return StartSinkWorker([this, settings, stop](StatusSink& sink) {
        ImportLines lines(*this, sink);
        employee_import::XlsSheetSource sheet(settings.workbook, stop);
        const employee_import::ImportOutcome outcome = employee_import::RunEmployeeImport(settings, sheet, *stop, lines);
        // Without an imported row the list is still right, so no reload is needed and the stop
        // flag stays as it is.
        if (outcome.imported == 0)
            return;
        // What was imported is shown even after a stop.
        stop->store(0);
        ReloadFromWorker(sink);
    });
}
