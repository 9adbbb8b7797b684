/*
 * Asks the operator whether to back up the database and carries the backup out. The folder comes
 * from the profile, can be changed with the choose button, and is written back at the moment of
 * choosing. OK turns it into a day folder, asks before an existing one is used, and copies; each
 * failure shows a message and leaves the dialog open. The base class's accept, which closes the
 * dialog, is reached after a successful copy and no other way.
 */
#include "shell/backup/DlgDatabaseBackup.h"

#include "core/Language.h"
#include "core/PropertiesManager.h"
#include "ui/DialogFrame.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DatabaseMaintenance.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSystem = QStringLiteral("System");
const QString kBackupFolderKey = QStringLiteral("DatabaseBakPath");
} // namespace

CDlgDatabaseBackup::CDlgDatabaseBackup(QWidget* parent) : CDlgBase(parent)
{
    CPropertiesManager& profile = *GetGlobalPropMgr();
    // FindContainer selects the group that the next property call works on, so the two calls
    // belong together.
    profile.FindContainer(kSystem, 1);
    profile.GetProperty(kBackupFolderKey, m_folder);

    setWindowTitle(LangText(1, 15, 50));
    auto* question = new QLabel(LangText(1, 15, 51), this);
    question->setWordWrap(true);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setWordWrap(true);
    auto* choose = new QPushButton(LangText(1, 15, 53), this);
    connect(choose, &QPushButton::clicked, this, &CDlgDatabaseBackup::OnChooseFolder);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LangText(1, 2, 5), QDialogButtonBox::AcceptRole);
    buttons->addButton(LangText(1, 2, 6), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgDatabaseBackup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgDatabaseBackup::reject);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderLabel, 1);
    folderRow->addWidget(choose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addLayout(folderRow);
    layout->addWidget(separator);
    layout->addWidget(buttons);
    resize(DluX(260), DluY(80));
    ApplyLanguageFont();
    // ShowFolder fixes the dialog's size, so it runs after the layout and the font are in place.
    ShowFolder();
}

// The size is worked out again each time, because the label wraps and a longer path needs more
// lines.
void CDlgDatabaseBackup::ShowFolder()
{
    m_folderLabel->setText(LangText(1, 15, 52) + u' ' + QDir::toNativeSeparators(m_folder));
    FixSizeToContents(this);
}

void CDlgDatabaseBackup::OnChooseFolder()
{
    QString start = m_folder;
    // An unset or "current folder" setting would give the chooser no useful start, so the full
    // current path is used.
    if (start.isEmpty() || start == QStringLiteral(".\\") || start == QStringLiteral("./"))
        start = QDir::currentPath();
    // The chooser gets its start with a closing slash: /data/backups becomes /data/backups/. The
    // stored folder stays without it.
    if (!start.endsWith(u'/'))
        start += u'/';
    const QString chosen = ChooseFolder(LangText(1, 15, 7), start).trimmed();
    // Empty means the chooser was cancelled; folder, label and profile stay as they were.
    if (chosen.isEmpty())
        return;
    m_folder = chosen;
    ShowFolder();
    // Stored now and not at OK, so the choice outlasts a cancelled backup. The container is
    // selected again, as the profile is shared and may stand elsewhere by now.
    CPropertiesManager& profile = *GetGlobalPropMgr();
    profile.FindContainer(kSystem, 1);
    profile.SetProperty(kBackupFolderKey, m_folder);
}

void CDlgDatabaseBackup::accept()
{
    if (m_folder.isEmpty()) {
        ShowMessage(DlgMessage::Text(1, 15, 54, MB_ICONERROR));
        return;
    }
    const QString day = BackupFolderPath(m_folder, m_today);
    // An answer other than Yes returns to the open dialog with nothing copied.
    if (QFileInfo::exists(day)) {
        if (ShowMessage(DlgMessage::Text(1, 15, 8, MB_YESNO | MB_ICONWARNING, {QDir::toNativeSeparators(day)}))
            != IDYES)
            return;
    } else if (!QDir().mkdir(day)) { // only the day's folder: a chosen folder that is gone is an error
        ShowMessage(DlgMessage::Text(1, 15, 9, MB_ICONERROR));
        return;
    }
    if (QString why; !BackupDatabaseTo(day, &why)) {
        ShowMessage(DlgMessage::Text(1, 15, 10, MB_ICONERROR).WithDetail(why));
        return;
    }
    ShowMessage(DlgMessage::Text(1, 15, 11, MB_OK | MB_PLAIN));
    CDlgBase::accept();
}

#include "moc_DlgDatabaseBackup.cpp"
