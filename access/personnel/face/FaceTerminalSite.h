#pragma once

// The face-terminal site: the tree of terminals with their commands (detect, clock, address,
// password, downloads) and the page that edits one terminal. The commands run on the pane's
// worker through the data service; the dialogs run before the worker starts.

#include "access/personnel/face/FaceWalks.h"
#include "access/personnel/frame/PropertyPage.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"
#include "access/service/ServiceTypes.h"

#include <QDateTime>

#include <functional>

class CAcDockMirovDevProp;
class CNameProperty;

class CAcDockMirovDevPane : public RecordPane<CMirovDeviceData> {
public:
    static constexpr unsigned kCmdDetect = 32795;
    static constexpr unsigned kCmdClock = 32792;
    static constexpr unsigned kCmdSetAddress = 32906;
    static constexpr unsigned kCmdPassword = 32907;
    static constexpr unsigned kCmdDownload = 32902;
    static constexpr unsigned kCmdDownloadAll = 32903;
    static constexpr unsigned kHelpTopic = 1288;
    static constexpr unsigned kMenuSection = 0xD0001784;

    CAcDockMirovDevPane();

    QString ItemText(const CMirovDeviceData& t) const override { return t.BioName; }
    int ItemImage(const CMirovDeviceData& t) const override;
    bool IsNew(const CMirovDeviceData& t) const override { return t.BioID == -1; }
    CMirovDeviceData NewRecord(const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CMirovDeviceData& t) override;
    qint64 RowKey(const CMirovDeviceData& t) const override { return t.BioID; }

    // The commands (the menu's and the tool bar's handlers call them).
    void Detect();
    void AdjustTime();
    void SetAddress();
    void ChangePassword();
    void DownloadSelected();
    void DownloadAll();

    // The clock the clock command sends (the workstation's local time unless a test sets one).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The list is reloaded once the running worker has been collected.
    void ReloadWhenCollected() { m_reloadAfterWorker = Reload::Always; }

    CAcDockMirovDevProp* TerminalPage() const;

protected:
    void OnWorkerDeleted() override;
    // The dialogs of the address and password commands (tests answer them).
    virtual bool AskAddress(QString& address, QString& mask, QString& gateway, QString& dns);
    virtual bool AskPassword(QString& password);

private:
    std::vector<CMirovDeviceData> SelectedTerminals() const;
    using TerminalCommand = std::function<int(std::atomic<int>*, CMirovDeviceData&, record_frame::StatusSink&)>;
    // takeRows: the walk may store what it found (TakeRowsNow once it ends).
    void StartTerminalWalk(std::vector<CMirovDeviceData> terminals, const face::TerminalWalkTexts& texts,
                           TerminalCommand command, bool takeRows);

    // After a walk that may store what it found (the address or the password a terminal answers
    // at), on the worker: the items take their rows as they are now, and the page shows them once
    // the worker is collected unless it holds edits (their save reads the rows afresh).
    void TakeRowsNow();
    // Download Setup, whose end is the frame's: the list is read again, unless the page holds edits.
    void StartDownloadSetup() override;

    std::function<QDateTime()> m_clock;
    enum class Reload { None, Always, UnlessEdited };
    Reload m_reloadAfterWorker = Reload::None;
    bool m_rowsTaken = false;   // set by TakeRowsNow, on the user-interface thread
};

// Download to every terminal (32903), shared by the terminal pane and the face pane: the faces
// registered go to each terminal, then the removed ones are deleted.
// after: run on the worker once the download has ended (none: nothing).
void StartDownloadAllFaces(RecordPaneBase& pane, std::function<void()> after = {});
// Runs a service download whose progress lines go to sink; its result.
int DownloadWithProgress(record_frame::StatusSink& sink,
                         const std::function<int(ProgressCallback progress, void* context)>& download);

class CAcDockMirovDevProp : public PropertyPage<CMirovDeviceData> {
public:
    static constexpr unsigned kHelpTopic = 1182;
    static constexpr unsigned kRowHelpTopic = 1288;
    static constexpr unsigned kLogAdded = 44;
    static constexpr unsigned kLogChanged = 45;

    CAcDockMirovDevProp();

    void ShowRecords(const CMirovDeviceData& shown, uint32_t mixed, int count) override;
    CMirovDeviceData PageValues() const override;
    bool CheckBeforeSave(const CMirovDeviceData& values) override;
    void PrepareWrite(const CMirovDeviceData& stored, CMirovDeviceData& written, int count) const override;
    int WriteRecord(std::atomic<int>* stop, CMirovDeviceData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    // Saves, then the pane reloads its list so that the images follow the new uses.
    void OnSave() override;

    // The row of a property id (the groups have none); null before the first selection.
    CProperty* Row(int id) const;
    CProperty* DeviceGroup() const { return m_deviceGroup; }
    CProperty* NetworkGroup() const { return m_networkGroup; }

private:
    void CreateRows();

    CProperty* m_deviceGroup = nullptr;
    CProperty* m_networkGroup = nullptr;
    std::map<int, CProperty*> m_rows;
};
