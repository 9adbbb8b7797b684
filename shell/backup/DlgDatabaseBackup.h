#pragma once

#include "ui/dialogs/DlgBase.h"

#include <QDate>
#include <QString>

class QLabel;

// Offered when the program closes: copies the database into a folder named after the day below
// a folder the operator chose once ("System"/"DatabaseBakPath"). A copy of the same day is replaced
// only after asking, and never left half-written. Cancel closes without a backup.
class CDlgDatabaseBackup : public CDlgBase {
    Q_OBJECT
public:
    explicit CDlgDatabaseBackup(QWidget* parent = nullptr);

    QString BackupFolder() const { return m_folder; }
    QLabel* FolderLabel() const { return m_folderLabel; }
    // The day the backup is named after; tests set it.
    QDate m_today = QDate::currentDate();

    // The choose-folder button.
    void OnChooseFolder();
    // OK: backs up, and closes only when that succeeded.
    void accept() override;

private:
    void ShowFolder();

    QString m_folder;
    QLabel* m_folderLabel = nullptr;
};
