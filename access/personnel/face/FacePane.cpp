/*
 * Lists employees page by page and runs the face registration commands on the selected ones. A
 * command copies the selected rows into plain FaceRow values on the user-interface thread and
 * starts a worker that walks over them. When the walk needs an answer or has a new face state to
 * show, it calls the Questions object, which moves the work back to the user-interface thread. The
 * walk names an employee by index, so the copied rows and the list items must stay in the same
 * order.
 */
#include "access/personnel/face/FacePane.h"

#include "access/personnel/card/CardNumber.h"
#include "access/personnel/face/FaceDialogs.h"
#include "access/personnel/face/FaceRules.h"
#include "access/personnel/face/FaceTerminalSite.h"
#include "access/personnel/frame/DownloadSetupRule.h"
#include "access/service/AcServer.h"
#include "core/Language.h"
#include "core/User.h"
#include "ui/ExMessageBox.h"

#include <QFileDialog>

using namespace record_frame;
using namespace face;

namespace {


// The command numbers in the menu are written out and must equal the kCmd constants of the pane,
// since the constructor attaches the handlers by those.
RecordPaneSpec FacePaneSpec()
{
    RecordPaneSpec spec;
    spec.section = CAcDockFacePane::kListSection;
    spec.menuSection = CAcDockFacePane::kMenuSection;
    spec.toolTipSection = int(kFaceSection);
    spec.helpTopic = CAcDockFacePane::kHelpTopic;
    spec.menu = {{32785, "Select All"}, {32786, "Invert Select"}, {0, ""},
                 {32904, "Face Take Image"}, {32905, "Face by Photo"}, {32795, "Delete Face"}, {0, ""},
                 {32790, "Download Setup"}, {32903, "Download AllBioDevice"}};
    spec.paged = true;
    spec.pageSize = {kFaceSettings, CAcDockFacePane::kPageSizeCap};
    spec.hasDownloadSetup = true;
    spec.downloadForm = DownloadSetupForm::RightOnly;
    // The order is shared with RowTexts, which returns one text per column, and with
    // StartFaceWalk, which reads the card text from column 1.
    spec.columns = {{{1, kFaceSection, 1}, 180}, {{1, kFaceSection, 2}, 180}, {{1, kFaceSection, 3}, 60},
                    {{1, kFaceSection, 4}, 80}, {{1, kFaceSection, 5}, 180}};
    return spec;
}

QString FaceStateText(bool registered)
{
    return LangText(0, 0, registered ? 5 : 4);
}

} // namespace

// The operator's answers: dialogs and boxes on the user-interface thread, the rows' face column.
class CAcDockFacePane::Questions : public CaptureQuestions {
public:
    // items must run parallel to the FaceRow list given to the walk, because markRegistered uses
    // the walk's index on it unchecked.
    Questions(CAcDockFacePane& pane, std::vector<QTreeWidgetItem*> items) : m_pane(pane), m_items(std::move(items)) {}

    std::optional<int> addFace(const CFaceEnrollInfo& info) override { return Run<CDlgAddFace>(info); }
    std::optional<int> addFacePhoto(const CFaceEnrollInfo& info) override { return Run<CDlgAddFacePhoto>(info); }
    std::optional<int> reset(const CFaceEnrollInfo& info) override { return Run<CDlgReset>(info); }
    std::optional<QString> choosePhoto() override
    {
        return askOnUiThread<QString>(&m_pane, [this] { return m_pane.ChoosePhotoFile(); });
    }
    std::optional<int> box(const StatusLine& text, unsigned style) override
    {
        // The lambda borrows text from the caller, which works because the call waits for the
        // box's answer.
        return askOnUiThread<int>(&m_pane, [&] { return ExMessageBox(StatusLineText(text), style); });
    }
    void markRegistered(int index, bool registered) override
    {
        QTreeWidgetItem* item = m_items[size_t(index)];
        // Unlike the questions, this captures its values by copy. The record is looked up again at
        // the time of the change, and an item without a record is passed over.
        RunOnUiThread(&m_pane, [this, item, registered] {
            if (CEmployeeData* e = m_pane.RecordOf(item)) {
                CEmployeeData changed = *e;
                changed.FaceState = registered ? 1 : 0;
                m_pane.StoreRecord(item, changed);
            }
        });
    }

private:
    template <class Dialog>
    std::optional<int> Run(const CFaceEnrollInfo& info)
    {
        // The dialog is created, run and destroyed inside the lambda, because Qt allows widgets on
        // the user-interface thread only.
        return askOnUiThread<int>(&m_pane, [&] {
            Dialog dialog(info, &m_pane);
            return m_pane.RunCaptureDialog(dialog);
        });
    }

    CAcDockFacePane& m_pane;
    std::vector<QTreeWidgetItem*> m_items;
};

CAcDockFacePane::CAcDockFacePane() : RecordPane(FacePaneSpec())
{
    // The three registration commands need a selection; the download of all faces does not, so it
    // gets a rule of its own.
    const auto selected = [this](CCmdUI& ui) { ui.Enable(SelectedCount() > 0 ? 1 : 0); };
    AddCommand(kCmdTakeImage, [this] { TakeImage(); });
    AddCommand(kCmdFromPhoto, [this] { FaceByPhoto(); });
    AddCommand(kCmdDeleteFace, [this] { DeleteFace(); });
    AddCommand(kCmdDownloadAll, [this] { StartDownloadAllFaces(*this); });
    for (unsigned id : {kCmdTakeImage, kCmdFromPhoto, kCmdDeleteFace})
        AddUpdate(id, selected);
    // A download to the devices, as Download Setup: it takes the download right.
    AddUpdate(kCmdDownloadAll, [](CCmdUI& ui) { ui.Enable(g_user.HasRight(int(record_frame::kRightDownload)) ? 1 : 0); });
}

QStringList CAcDockFacePane::RowTexts(const CEmployeeData& e) const
{
    // A negative number means no card and shows as blank; cast to quint64, -1 would print as
    // 18446744073709551615.
    const QString card = e.CardNumber < 0 ? QString()
                                          : card_number::FormatCardNumber(quint64(e.CardNumber), card_number::CurrentCardFormat());
    return {e.EmployeeName, card, FaceStateText(e.FaceState != 0), e.Code, e.DepartmentName};
}

bool CAcDockFacePane::PageHeader(const CEmployeeData& e, int& current, int& total) const
{
    // The list delivers its page position as a row with EmployeeID -1, whose DepartmentID holds
    // the current page and EmployeesID the total. Other rows are real employees and leave current
    // and total alone.
    if (e.EmployeeID != -1)
        return false;
    current = e.DepartmentID;
    total = e.EmployeesID;
    return true;
}

int CAcDockFacePane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    // Every present employee.
    CEmployeeFilter filter;
    filter.State = 0;
    CAcServer server(stop);
    // The row callback travels as an untyped context pointer for ForwardRow, hence the const_cast.
    // It and the filter are borrowed for the length of the call.
    return server.FaceList(page, pageSize, &ForwardRow<CEmployeeData>, const_cast<RowFn*>(&row), &filter);
}

int CAcDockFacePane::RunCaptureDialog(CFaceCaptureDialog& dialog)
{
    return dialog.exec();
}

QString CAcDockFacePane::ChoosePhotoFile()
{
    const QString filter = QStringLiteral(
        "All Supported Formats(*.jpg *.bmp *.gif *.png *.tif);;JPEG Files(*.jpg);;Bitmap Files(*.bmp);;"
        "GIF Files(*.gif);;Portable Network Graphic Files(*.png);;Tagged Image File Format(TIFF)(*.tif)");
    return QFileDialog::getOpenFileName(this, LangText(1, 0xD0000015, 52), QString(), filter);
}

void CAcDockFacePane::TakeImage()
{
    StartFaceWalk(Walk::TakeImage);
}

void CAcDockFacePane::FaceByPhoto()
{
    StartFaceWalk(Walk::FromPhoto);
}

void CAcDockFacePane::DeleteFace()
{
    StartFaceWalk(Walk::DeleteFace);
}

void CAcDockFacePane::StartFaceWalk(Walk walk)
{
    // Each row keeps its employee: nobody is looked up by name.
    std::vector<FaceRow> rows;
    std::vector<QTreeWidgetItem*> items;
    // Items without a record are left out of both lists, so index i means the same employee in
    // rows and in items.
    for (QTreeWidgetItem* item : Selection()) {
        const CEmployeeData* e = RecordOf(item);
        if (!e)
            continue;
        FaceRow row;
        row.employeeId = e->EmployeeID;
        row.name = e->EmployeeName;
        row.code = e->Code;
        row.department = e->DepartmentName;
        row.cardText = item->text(1);
        row.card = e->CardNumber < 0 ? card_number::kNoCard : quint64(e->CardNumber);
        row.registered = e->FaceState != 0;
        rows.push_back(row);
        items.push_back(item);
    }
    // Shared ownership keeps the answers alive in the worker after this function has returned.
    auto questions = std::make_shared<Questions>(*this, std::move(items));
    std::atomic<int>* stop = Slot().stopFlag();
    // Read before the worker starts and passed by value; of the three walks, only the live picture
    // uses it.
    const BusyWait wait = BusyWaitSetting();
    StartSinkWorker([walk, rows = std::move(rows), questions, stop, wait](StatusSink& sink) {
        const std::unique_ptr<CaptureService> service = MakeServiceCapture(stop);
        switch (walk) {
        case Walk::TakeImage:
            runTakeImage(*stop, sink, rows, *service, *questions, wait);
            break;
        case Walk::FromPhoto:
            runFaceByPhoto(*stop, sink, rows, *service, *questions);
            break;
        case Walk::DeleteFace:
            runDeleteFace(*stop, sink, rows, *service, *questions);
            break;
        }
    });
}
