/*
 * Lets the operator back up, import or clear the system database, or delete chosen kinds of
 * records within a time range. Each button handler asks for what it needs, runs one command of
 * DatabaseMaintenance under the wait cursor, and reports the outcome in a message. Successful
 * commands that change the data set one of two flags, which RunMaintenance turns into the shell's
 * result once the dialog has closed. The access and attendance dialogs share all of this code and
 * differ only in the MaintenanceVariant they pass in.
 */
#include "ui/dialogs/DlgDatabaseManage.h"

#include "core/Language.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "core/db/DbFault.h"
#include "ui/FrameworkMessages.h"
#include "ui/propgrid/PropKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kPropListId = 6000;
constexpr unsigned kDateFlags = 0x37;
// These values tell the rows apart in OnPropertyModified. Record kinds are numbered upward from
// the last one, so a new fixed row needs a value below it and kDatumFirstKind has to move up.
constexpr uint32_t kDatumAll = 1, kDatumStart = 2, kDatumEnd = 3, kDatumFirstKind = 4;
// Import looks for this name, which is also the one BackupDatabaseTo gives its copy; the two must
// stay equal for a backup to be importable.
const QString kManagedDatabase = QStringLiteral("Property2.mdb");

bool IsChecked(const CProperty* row) { return row != nullptr && row->GetValue().ToBool(); }

QPushButton* Button(QWidget* parent, unsigned textId, const QRect& rect)
{
    auto* button = new QPushButton(LangText(1, 15, textId), parent);
    button->setGeometry(rect);
    return button;
}

} // namespace

CDlgDatabaseManage::CDlgDatabaseManage(QWidget* parent) : CDlgDatabaseManage(parent, AccessMaintenance()) {}

// The variant is held by reference and must outlive the dialog. Build reads both the variant and
// m_today, so they are set before it runs.
CDlgDatabaseManage::CDlgDatabaseManage(QWidget* parent, const MaintenanceVariant& variant)
    : CDlgBase(parent), m_variant(variant), m_today(QDate::currentDate())
{
    Build();
}

CDlgDatabaseManage::~CDlgDatabaseManage() = default;

// Creates the controls at fixed places, then the rows, and connects the buttons last. The date
// rows take m_today here, so a later SetToday changes the backup folder's date but not the range
// already shown.
void CDlgDatabaseManage::Build()
{
    setWindowTitle(LangText(1, 15, 0));
    setFixedSize(DluX(336), DluY(210));
    const int margin = DluX(7), width = DluX(336) - 2 * margin, buttonW = DluX(60), buttonH = DluY(14);

    auto heading = [&](unsigned textId, int y) {
        auto* label = new QLabel(LangText(1, 15, textId), this);
        label->setGeometry(margin, y, width, DluY(10));
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(margin, y + DluY(11), width, 2);
    };
    heading(5, DluY(7));
    const int topRow = DluY(24);
    auto* backup = Button(this, 1, QRect(margin, topRow, buttonW, buttonH));
    auto* import = Button(this, 2, QRect(margin + buttonW + DluX(6), topRow, buttonW, buttonH));
    auto* clear = Button(this, 3, QRect(margin + 2 * (buttonW + DluX(6)), topRow, buttonW, buttonH));
    heading(6, DluY(46));
    const int listTop = DluY(62), listBottom = DluY(182);
    m_propList = new CPropList(this, kPropListId);
    m_propList->setGeometry(margin, listTop, width, listBottom - listTop);
    m_propList->SetOwner(this);
    m_propList->MarkModifiedProperties(false);
    auto* clearRecords = Button(this, 3, QRect(margin + width - buttonW, DluY(188), buttonW, buttonH));
    // Comes after the last child widget is created, because the font reaches only children that
    // exist at the time.
    ApplyLanguageFont();
    // The buttons here are given no control id, so Enter falls through to reject() and closes the
    // dialog instead of starting a command.
    SetDefID(IDCANCEL);

    auto* range = new CProperty(LangText(1, 15, 30), 0, false);
    m_allRecords = new CProperty(LangText(1, 15, 31), PropVariant::Bool(true), QString(), kDatumAll);
    m_start = new CPropDateTime(LangText(1, 15, 32), QDateTime(m_today, QTime(0, 0, 0)), QString(), kDatumStart,
                                kDateFlags);
    m_end = new CPropDateTime(LangText(1, 15, 33), QDateTime(m_today, QTime(23, 59, 59)), QString(), kDatumEnd,
                              kDateFlags);
    // Matches the "all records" row, which starts checked; OnPropertyModified enables both dates
    // when it is unchecked.
    m_start->Enable(false);
    m_end->Enable(false);
    range->AddSubItem(m_allRecords);
    range->AddSubItem(m_start);
    range->AddSubItem(m_end);
    m_propList->AddProperty(range);

    auto* kinds = new CProperty(LangText(1, 15, 40), 0, false);
    for (int i = 0; i < m_variant.recordKinds.size(); ++i) {
        auto* item = new CProperty(LangText(1, 15, m_variant.recordKinds[i].labelId), PropVariant::Bool(false),
                                   QString(), kDatumFirstKind + uint32_t(i));
        kinds->AddSubItem(item);
        // Items are appended in the order of recordKinds, which makes the index here the selection
        // bit that ClearRecords expects.
        m_kindItems << item;
    }
    m_propList->AddProperty(kinds);

    connect(backup, &QPushButton::clicked, this, &CDlgDatabaseManage::OnBnClickedBackup);
    connect(import, &QPushButton::clicked, this, &CDlgDatabaseManage::OnBnClickedImport);
    connect(clear, &QPushButton::clicked, this, &CDlgDatabaseManage::OnBnClickedClear);
    connect(clearRecords, &QPushButton::clicked, this, &CDlgDatabaseManage::OnBnClickedClearrd);
}

// Keeps the range rows consistent after an edit: the dates are enabled only while "all records" is
// unchecked, and start never stays later than end. The row just edited wins and the other follows
// it: moving start to 14:20 when end is 09:00 of the same day sets end to 14:20 too, which still
// covers that one minute because the seconds count as 00 and 59.
int CDlgDatabaseManage::OnPropertyModified(int, CProperty* row)
{
    if (row == nullptr)
        return 0;
    switch (row->GetData()) {
    case kDatumAll: {
        const bool enable = !IsChecked(m_allRecords);
        m_start->Enable(enable);
        m_end->Enable(enable);
        break;
    }
    case kDatumStart:
        if (m_start->GetDate() > m_end->GetDate())
            m_end->SetDate(m_start->GetDate());
        break;
    case kDatumEnd:
        if (m_start->GetDate() > m_end->GetDate())
            m_start->SetDate(m_end->GetDate());
        break;
    default:
        break;
    }
    return 0;
}

// Builds the mask from the checked rows: with the first and third checked it is 1 | 4 = 5. Zero
// means nothing is selected, which OnBnClickedClearrd refuses.
unsigned CDlgDatabaseManage::SelectedKinds() const
{
    unsigned kinds = 0;
    for (int i = 0; i < m_kindItems.size(); ++i) {
        if (IsChecked(m_kindItems[i]))
            kinds |= 1u << i;
    }
    return kinds;
}

// The dates are filled in even when "all records" is checked; the first member tells whether they
// count.
RecordRange CDlgDatabaseManage::SelectedRange() const
{
    return {IsChecked(m_allRecords), m_start->GetDate(), m_end->GetDate()};
}

void CDlgDatabaseManage::OnBnClickedBackup()
{
    if (GetDBType() != DbKind::SystemFile)
        return;
    const QString chosen = ChooseFolder(LangText(1, 15, 7), QDir::currentPath());
    if (chosen.isEmpty())
        return;
    const QString folder = BackupFolderPath(chosen, m_today);
    // An existing folder for the day means an earlier backup may be in it, so the operator has to
    // agree before it is reused. Otherwise the folder is created now, since BackupDatabaseTo needs
    // it to exist.
    if (QFileInfo::exists(folder)) {
        if (ShowMessage(DlgMessage::Text(1, 15, 8, MB_YESNO | MB_ICONWARNING, {QDir::toNativeSeparators(folder)}))
            != IDYES)
            return;
    } else if (!QDir().mkpath(folder)) {
        ShowMessage(DlgMessage::Text(1, 15, 9, MB_ICONERROR));
        return;
    }
    int copied = 0;
    QString why;
    {
        // The inner block restores the normal cursor before a message box opens; the other
        // commands do the same.
        CWaitCursor wait;
        copied = BackupDatabaseTo(folder, &why);
    }
    // Here 0 is the failure, unlike the commands below, whose errors are negative.
    if (!copied) {
        ShowMessage(DlgMessage::Text(1, 15, 10, MB_ICONERROR).WithDetail(why));
        return;
    }
    ShowMessage(DlgMessage::Text(1, 15, 11, MB_OK | MB_ICONINFORMATION));
}

void CDlgDatabaseManage::OnBnClickedImport()
{
    if (ShowMessage(DlgMessage::Text(1, 15, 15, MB_OKCANCEL | MB_ICONWARNING)) != IDOK)
        return;
    if (GetDBType() != DbKind::SystemFile)
        return;
    QString folder = ChooseFolder(LangText(1, 15, 19), QDir::currentPath());
    if (folder.isEmpty())
        return;
    // A drive root may already end in a slash while other folders do not, so one is added only
    // where it is missing.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString source = folder + kManagedDatabase;
    // The file must lie directly in the chosen folder. For a backup made here, that is the dated
    // folder, not the one above it.
    if (!QFileInfo(source).isFile()) {
        ShowMessage(DlgMessage::Text(1, 15, 18, MB_ICONERROR));
        return;
    }
    int rc = 0;
    {
        CWaitCursor wait;
        rc = ImportDatabase(source);
    }
    if (rc < 0) {
        ShowMessage(DlgMessage::Text(1, 15, 17, MB_ICONERROR).WithDetail(DbFaultText(LastDbFault(rc))));
        return;
    }
    // Set only after success, so a failed or cancelled import leaves the dialog open and asks for
    // no restart.
    m_bDatabaseReplaced = 1;
    // Secrets sealed on the installation the database comes from need its key file: say which.
    if (const QString notice = ImportedSecretsNotice(); !notice.isEmpty())
        ShowMessage(DlgMessage::Plain(notice, MB_OK | MB_ICONWARNING));
    // Closes the dialog at once, so that no further command runs here before the shell has
    // restarted on the new content.
    reject();
}

void CDlgDatabaseManage::OnBnClickedClear()
{
    if (ShowMessage(DlgMessage::Text(1, 15, 12, MB_OKCANCEL | MB_ICONWARNING)) != IDOK)
        return;
    int rc = 0;
    {
        CWaitCursor wait;
        rc = ClearDatabase(m_variant);
    }
    if (rc < 0) {
        ShowMessage(DlgMessage::Text(1, 15, 13, MB_ICONERROR));
        return;
    }
    // The dialog stays open, and the flag is kept until it closes, whatever the later commands do.
    m_bRecordsCleared = 1;
    ShowMessage(DlgMessage::Text(1, 15, 14, MB_OK | MB_ICONINFORMATION));
}

void CDlgDatabaseManage::OnBnClickedClearrd()
{
    // Ends open editors first, so that a date still being typed is part of the range read below; a
    // refused value stops the command before anything is deleted.
    if (!EndGridEdits())
        return;
    const unsigned kinds = SelectedKinds();
    if (kinds == 0) {
        ShowMessage(DlgMessage::Text(1, 15, 21, MB_ICONERROR));
        return;
    }
    if (ShowMessage(DlgMessage::Text(1, 15, 20, MB_OKCANCEL | MB_ICONWARNING)) != IDOK)
        return;
    int rc = 0;
    {
        CWaitCursor wait;
        // Kinds were read before the confirmation and the range is read here; the message box is
        // modal, so the rows cannot be edited in between.
        rc = ClearRecords(m_variant, kinds, SelectedRange());
    }
    if (rc < 0) {
        ShowMessage(DlgMessage::Text(1, 15, 22, MB_ICONERROR));
        return;
    }
    m_bRecordsCleared = 1;
    ShowMessage(DlgMessage::Text(1, 15, 23, MB_OK | MB_ICONINFORMATION));
}

CDlgAtDatabaseManage::CDlgAtDatabaseManage(QWidget* parent) : CDlgDatabaseManage(parent, AttendanceMaintenance()) {}

namespace {

// The exit code of exec() is ignored, since closing gives IDCANCEL even after a successful import;
// the flags carry the result. If records were cleared and a database then imported, the result is
// 1, because the restart covers the reload.
template <typename Dialog>
int RunMaintenance(QWidget* parent)
{
    Dialog dialog(parent);
    dialog.exec();
    return ManageDatabaseResult(dialog.m_bDatabaseReplaced != 0, dialog.m_bRecordsCleared != 0);
}

} // namespace

int RunDatabaseManage(QWidget* parent) { return RunMaintenance<CDlgDatabaseManage>(parent); }

int RunAtDatabaseManage(QWidget* parent) { return RunMaintenance<CDlgAtDatabaseManage>(parent); }

#include "moc_DlgDatabaseManage.cpp"
