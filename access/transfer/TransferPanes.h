#pragma once

// The panes of the record transfer sites: one controller tree pane for the download site and the
// event and alarm upload sites, and the result page of an upload site. The pane lists the
// controllers on its worker, keeps its own copy of each, and runs the kind's work over the
// selected ones (visible items, in tree order); the upload page lists every stored record.

#include "access/personnel/frame/RecordPane.h"
#include "access/shell/AcSitePane.h"
#include "access/transfer/TransferKinds.h"
#include "access/transfer/TransferService.h"

#include <memory>
#include <vector>

class CAcDockUploadPage;
class CExListCtrl;

class ControllerTreePane : public RecordPane<CControllerData> {
public:
    static constexpr int kControllerImage = 9;

    ControllerTreePane(TransferKind kind, std::shared_ptr<ITransferService> service);
    ~ControllerTreePane() override;

    TransferKind Kind() const { return m_kind.kind; }
    ITransferService& Service() const { return *m_service; }

    QString ItemText(const CControllerData& c) const override { return c.CtrlName; }
    bool IsNew(const CControllerData&) const override { return false; }
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>*, const CControllerData&) override { return ITransferService::kNotOffered; }

    // The selection rebuilds on -451; -450 is always allowed.
    int OnTreeNotify(CMultiTree* tree, int code) override;
    void SetPeer(IAcSitePane* peer) override;
    unsigned HelpTopic() const override { return m_kind.paneHelp; }

    // Command 32790: the setup download or the upload of the selected controllers; 32860 and
    // 32845 (download pane): the incremental download and the download of every controller.
    // Each returns 0, or -1 when its worker did not start.
    int RunSelected();
    int RunSmartDownload();
    int RunAllDownload();

private:
    static record_frame::RecordPaneSpec SpecOf(const TransferKindSpec& kind);
    void AddTransferCommands();
    // Copies of the selected controllers, in selection order.
    std::vector<CControllerData> SelectedControllers() const;
    WorkerBody MakeRunWorker();

    const TransferKindSpec& m_kind;
    std::shared_ptr<ITransferService> m_service;
    CAcDockUploadPage* m_resultPage = nullptr;
};

// The download site's pane.
class CAcDockDownloadPane : public ControllerTreePane {
public:
    explicit CAcDockDownloadPane(std::shared_ptr<ITransferService> service = AccessTransferService())
        : ControllerTreePane(TransferKind::Download, std::move(service)) {}
};
// The upload sites' controller panes (the attendance plug-in passes its own service).
class CAcDockEventUploadPane : public ControllerTreePane {
public:
    explicit CAcDockEventUploadPane(std::shared_ptr<ITransferService> service = AccessTransferService())
        : ControllerTreePane(TransferKind::EventUpload, std::move(service)) {}
};
class CAcDockAlarmUploadPane : public ControllerTreePane {
public:
    explicit CAcDockAlarmUploadPane(std::shared_ptr<ITransferService> service = AccessTransferService())
        : ControllerTreePane(TransferKind::AlarmUpload, std::move(service)) {}
};

// The result page of an upload site: one numbered row per uploaded record.
class CAcDockUploadPage : public CDockPane, public IAcSitePane {
public:
    explicit CAcDockUploadPage(TransferKind kind);
    ~CAcDockUploadPage() override;

    TransferKind Kind() const { return m_kind; }
    void SetPeer(IAcSitePane* peer) override;
    ControllerTreePane* Pane() const { return m_pane; }
    void OnPaneCreated() override;
    void DisableForOp(int disable) override;
    bool IsEnabledForInput() const { return m_enabled; }

    // An upload starts: no rows, and the numbers start again at 1.
    void ClearRows();
    void AppendEvents(std::vector<CEventRecordData>&& records);
    void AppendAlarms(std::vector<CAlarmRecordData>&& records);
    // The list (null before the pane's window exists).
    CExListCtrl* List() const { return m_list; }
    int RowCount() const;

    int SelectedCount() const { return m_selectedCount; }
    void SetSelectedCount(int count) { m_selectedCount = count; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    // The frame's help rule with the page's topic, on every window of the page.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

private:
    void AppendRow(const QStringList& texts);

    TransferKind m_kind;
    ControllerTreePane* m_pane = nullptr;
    CExListCtrl* m_list = nullptr;
    int m_rowCounter = 0;
    int m_selectedCount = 0;
    bool m_enabled = true;
};

class CAcDockEventUploadProp : public CAcDockUploadPage {
public:
    CAcDockEventUploadProp() : CAcDockUploadPage(TransferKind::EventUpload) {}
};
class CAcDockAlarmUploadProp : public CAcDockUploadPage {
public:
    CAcDockAlarmUploadProp() : CAcDockUploadPage(TransferKind::AlarmUpload) {}
};
