#pragma once

#include "core/HarbixApi.h"
#include "ui/propgrid/PropList.h"
#include "ui/dialogs/DatabaseMaintenance.h"
#include "ui/dialogs/DlgBase.h"

#include <QDate>

class CPropDateTime;
class QPushButton;

// The database maintenance dialog of the access subsystem: backup, import and clear of the whole
// database, and clear of records by kind and time range. It has no OK button; after it closes
// the caller reads the two flags (see RunDatabaseManage).
class HARBIX_API CDlgDatabaseManage : public CDlgBase, public IPropListOwner {
    Q_OBJECT
public:
    explicit CDlgDatabaseManage(QWidget* parent = nullptr);
    ~CDlgDatabaseManage() override;

    int m_bRecordsCleared = 0;
    int m_bDatabaseReplaced = 0;

    void OnBnClickedBackup();
    void OnBnClickedImport();
    void OnBnClickedClear();
    void OnBnClickedClearrd();
    int OnPropertyModified(int controlId, CProperty* row) override;
    void accept() override { reject(); }  // no OK button: ends as a cancel does

    CPropList& PropList() { return *m_propList; }
    // The selection bits of the record-kind items that are checked.
    unsigned SelectedKinds() const;
    RecordRange SelectedRange() const;
    // "Today" of the dialog: the local date when it opened; tests set their own.
    void SetToday(const QDate& today) { m_today = today; }

protected:
    CDlgDatabaseManage(QWidget* parent, const MaintenanceVariant& variant);

private:
    void Build();

    const MaintenanceVariant& m_variant;
    QDate m_today;
    CPropList* m_propList = nullptr;
    CProperty* m_allRecords = nullptr;
    CPropDateTime* m_start = nullptr;
    CPropDateTime* m_end = nullptr;
    QList<CProperty*> m_kindItems;
};

// The same dialog for the attendance subsystem: its Clear keeps the device and schedule tables,
// its record kinds are the log, events and attendance results, and Import marks no controller.
class HARBIX_API CDlgAtDatabaseManage : public CDlgDatabaseManage {
    Q_OBJECT
public:
    explicit CDlgAtDatabaseManage(QWidget* parent = nullptr);
};

// Entries for the plug-ins' database maintenance hooks: run the dialog modally and give what the
// shell expects back: 1 the database was replaced (restart), 2 records were deleted (reload the
// subsystem), 0 nothing to do.
HARBIX_API int RunDatabaseManage(QWidget* parent = nullptr);
HARBIX_API int RunAtDatabaseManage(QWidget* parent = nullptr);
