/*
 * Lists employees page by page with a mark for each stored finger, and starts the enrolment dialog
 * or a background delete for the selected rows. Records arrive from the service through a plain
 * callback, get their running number and go on to the frame's row function; RowTexts turns a
 * record into its cells. When a template is stored or deleted, a copy of the record is changed and
 * given to StoreRecord, which the delete worker reaches by way of the UI thread. The enrolment
 * dialog later reads the cells by column index, so the column order is shared between both
 * classes.
 */
#include "access/personnel/fingerprint/FingerprintPane.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/fingerprint/ReadFingerDialog.h"
#include "access/service/AcServer.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

using namespace record_frame;
using namespace fingerprint;

namespace {

constexpr int kNotEnrolment = 2;   // UseType of a controller that does not serve enrolment
constexpr unsigned kNoControllerText = 28;
constexpr unsigned kNoControllerReason = 29;
constexpr unsigned kReaderMissingText = 38;
// A finger column's mark for a stored template: the fingerprint section's own text (the shared
// employee text at the same place is the face list's column title).
constexpr unsigned kMarkText = 88;

RecordPaneSpec FingerprintPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = CAcDockFingerprintPane::kListSection;
    spec.menuSection = CAcDockFingerprintPane::kMenuSection;
    spec.toolTipSection = int(kFingerSection);
    spec.helpTopic = CAcDockFingerprintPane::kHelpTopic;
    spec.menu = {{32785, "Select All"},
                 {32786, "Invert Select"},
                 {0, ""},
                 {CAcDockFingerprintPane::kCmdEnrolUsb, "Enrol with the USB Reader"},
                 {CAcDockFingerprintPane::kCmdEnrolController, "Enrol at the Fingerprint Controller"},
                 {0, ""},
                 {CAcDockFingerprintPane::kCmdDeleteFingerprints, "Delete Fingerprints"},
                 {0, ""},
                 {RecordPaneBase::kCmdDownloadSetup, "Download Setup"}};
    spec.paged = true;
    spec.pageSize = {QStringLiteral("AcFaceEdit"), CAcDockFingerprintPane::kPageSizeCap};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RightOnly;
    // The order must match RowTexts and the column constants of the class; the enrolment dialog
    // also reads these cells by index, 0 to 7.
    spec.columns = {{{0, 0, 16}, 50},           {{1, kFingerSection, 85}, 60},   {{1, kFingerSection, 86}, 60},
                    {{1, kFingerSection, 87}, 60}, {{1, kEmployeeSection, 1}, 180}, {{1, kEmployeeSection, 4}, 100},
                    {{1, kEmployeeSection, 5}, 180}, {{1, kEmployeeSection, 2}, 150}};
    return spec;
}

// Bridges the service's function pointer and context to a std::function. The context must be the
// address of exactly this std::function type, alive for the whole list call.
int ForwardEmployee(void* context, CEmployeeData& e)
{
    return (*static_cast<std::function<int(CEmployeeData&)>*>(context))(e);
}

} // namespace

// Delete Fingerprints over the selected rows; rows without a template are passed over silently.
class CAcDockFingerprintPane::DeleteTarget : public CommandWalkTarget {
public:
    // Positive, so it cannot be mistaken for an error; after() has to test it before its check for
    // success.
    static constexpr int kNothingStored = 1;

    DeleteTarget(CAcDockFingerprintPane& pane, std::atomic<int>* stop) : pane(pane), stop(stop) {}

    int count() const override { return int(rows.size()); }
    QString name(int index) const override { return rows[size_t(index)].second.EmployeeName; }
    int run(int index) override
    {
        const FingerprintRow& row = rows[size_t(index)].second;
        if (!row.FingerEnrolled[0] && !row.FingerEnrolled[1] && !row.FingerEnrolled[2])
            return kNothingStored;
        // Finger -1 stands for no single finger: after a success all three marks are cleared.
        return CAcServer(stop).FingerprintDel(row.EmployeeID, -1, row.EmployeeName);
    }
    // Returns true just for the employee who had nothing stored; a delete that was tried returns
    // false, whether it worked or failed.
    bool after(int index, int result, StatusSink&) override
    {
        if (result == kNothingStored)
            return true;
        if (result >= 0) {
            // The worker changes its own copy and leaves the tree item and the pane's record to
            // the UI thread. After a failed delete the marks stay as they were.
            FingerprintRow cleared = rows[size_t(index)].second;
            std::fill(std::begin(cleared.FingerEnrolled), std::end(cleared.FingerEnrolled), 0);
            QTreeWidgetItem* item = rows[size_t(index)].first;
            RunOnUiThread(&pane, [this, item, cleared] { pane.StoreRecord(item, cleared); });
        }
        return false;
    }

    CAcDockFingerprintPane& pane;
    std::atomic<int>* stop;
    // Filled before the worker starts, so the walk reads these copies and not the tree.
    std::vector<std::pair<QTreeWidgetItem*, FingerprintRow>> rows;
};

CAcDockFingerprintPane::CAcDockFingerprintPane() : RecordPane(FingerprintPaneSpec())
{
    // Shared by the three commands, which are enabled while at least one row is selected. The
    // handlers test the selection again themselves.
    const auto selected = [this](CCmdUI& ui) { ui.Enable(SelectedCount() > 0 ? 1 : 0); };
    AddCommand(kCmdEnrolUsb, [this] { EnrolWithUsb(); });
    AddCommand(kCmdEnrolController, [this] { EnrolAtController(); });
    AddCommand(kCmdDeleteFingerprints, [this] { DeleteFingerprints(); });
    for (unsigned id : {kCmdEnrolUsb, kCmdEnrolController, kCmdDeleteFingerprints})
        AddUpdate(id, selected);
}

CAcDockFingerprintPane::~CAcDockFingerprintPane() = default;

QString CAcDockFingerprintPane::MarkText()
{
    return LangText(1, kFingerSection, kMarkText);
}

QStringList CAcDockFingerprintPane::RowTexts(const FingerprintRow& e) const
{
    // A negative number means no card and gives an empty cell; cast to quint64, -1 would show as
    // 18446744073709551615.
    const QString card = e.CardNumber < 0 ? QString()
                                          : card_number::FormatCardNumber(quint64(e.CardNumber), card_number::CurrentCardFormat());
    QStringList texts{QString::number(e.Number)};
    for (const int enrolled : e.FingerEnrolled)
        texts << (enrolled ? MarkText() : QString());
    texts << e.EmployeeName << e.Code << e.DepartmentName << card;
    return texts;
}

bool CAcDockFingerprintPane::PageHeader(const FingerprintRow& e, int& current, int& total) const
{
    // A record with EmployeeID -1 is no employee but the header of a page: DepartmentID then
    // carries the current page and EmployeesID the total.
    if (e.EmployeeID != -1)
        return false;
    current = e.DepartmentID;
    total = e.EmployeesID;
    return true;
}

int CAcDockFingerprintPane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    CEmployeeFilter presentEmployees;
    presentEmployees.State = 0;
    int number = 0;
    // This function object and the filter live in this stack frame and are passed by address, so
    // they serve for the duration of the list call. The result of row() goes back to the service.
    std::function<int(CEmployeeData&)> forward = [&](CEmployeeData& e) {
        FingerprintRow listed;
        // Copies the employee part; Number stays 0 for a header.
        static_cast<CEmployeeData&>(listed) = e;
        // The header must come before its employees, as it sets where the numbering starts: page 3
        // with 50 rows a page gives 100, so the first employee is number 101. A page of 0 or less
        // starts at 1.
        if (e.EmployeeID == -1)
            number = e.DepartmentID > 0 ? pageSize * (e.DepartmentID - 1) : 0;   // the page's first number - 1
        else
            listed.Number = ++number;
        return row(listed);
    };
    return CAcServer(stop).FingerprintList(page, pageSize, &ForwardEmployee, &forward, &presentEmployees);
}

void CAcDockFingerprintPane::MarkFinger(QTreeWidgetItem* item, int finger)
{
    // An item without a record, or a finger outside 0 to 2, is ignored without a message.
    if (FingerprintRow* row = RecordOf(item); row != nullptr && finger >= 0 && finger < 3) {
        FingerprintRow marked = *row;
        marked.FingerEnrolled[finger] = 1;
        StoreRecord(item, marked);
    }
}

std::unique_ptr<IFingerprintDevice> CAcDockFingerprintPane::MakeDevice() const
{
    return std::make_unique<Kr9100Device>();
}

int CAcDockFingerprintPane::RunEnrolDialog(CAcDlgReadFinger& dialog)
{
    return dialog.exec();
}

void CAcDockFingerprintPane::EnrolWithUsb()
{
    if (SelectedCount() == 0)
        return;
    // The reader is only probed here; the dialog opens all the same and its worker reports.
    std::unique_ptr<IFingerprintDevice> probe = MakeDevice();
    if (probe->Initialize() != 0)
        ExMessageBox(LangText(1, kFingerSection, kReaderMissingText), MB_ICONERROR);
    // Gives the reader back before the dialog's worker initializes it through a device object of
    // its own.
    probe->Uninitialize();
    OpenEnrolDialog(false);
}

void CAcDockFingerprintPane::EnrolAtController()
{
    if (SelectedCount() == 0)
        return;
    CDataBase db;
    int r = db.Open(QStringLiteral("Property2.mdb"), 1, 0);
    // Runs only after a successful open, so the one check below covers both steps. A query that
    // succeeds without rows is told apart further down and gets its own reason text.
    if (r >= 0)
        r = db.Query(QStringLiteral("SELECT CtrlID FROM Controller WHERE UseType <> ?"), {kNotEnrolment});
    if (r < 0) {
        ExMessageBox(LangText(1, kFingerSection, kNoControllerText) + u' ' + HarbixGetErrorMessage(r), MB_ICONERROR);
        return;
    }
    if (!db.HasData()) {
        // Two sentences: a blank between them.
        ExMessageBox(LangText(1, kFingerSection, kNoControllerText) + u' ' + LangText(1, kFingerSection, kNoControllerReason),
                     MB_ICONERROR);
        return;
    }
    // The database is not kept open while the dialog runs.
    db.Close();
    OpenEnrolDialog(true);
}

void CAcDockFingerprintPane::OpenEnrolDialog(bool controllerPath)
{
    // A copy, so the dialog walks a fixed list in the order of the selection.
    std::vector<QTreeWidgetItem*> rows(Selection().begin(), Selection().end());
    // The null device is what makes the dialog's worker take the controller path.
    CAcDlgReadFinger dialog(*this, std::move(rows), controllerPath ? nullptr : MakeDevice(), this);
    RunEnrolDialog(dialog);
}

void CAcDockFingerprintPane::DeleteFingerprints()
{
    if (SelectedCount() == 0)
        return;
    // Shared with the worker's function below, which keeps the target alive after this method has
    // returned.
    auto target = std::make_shared<DeleteTarget>(*this, Slot().stopFlag());
    for (QTreeWidgetItem* item : Selection())
        if (const FingerprintRow* row = RecordOf(item))
            target->rows.emplace_back(item, *row);
    TextIds ids;
    ids.section = kFingerSection;
    ids.begin = 17;
    ids.itemDone = 18;
    ids.itemFailed = 19;
    ids.done = 20;
    ids.anyFailed = 21;
    StartSinkWorker([target, ids](StatusSink& sink) { runCommandWalk(ids, *target->stop, sink, *target); });
}
