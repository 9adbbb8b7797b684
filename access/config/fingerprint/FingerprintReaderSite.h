#pragma once

// The fingerprint-controller site: the access controllers that read fingerprints, and the page
// that chooses which one serves as the enrolment reader (UseType 0 or 1; every other one is 2).
// Controllers are added and removed in the controller site, not here.

#include "access/personnel/frame/PropertyPage.h"
#include "access/personnel/frame/RecordPane.h"
#include "controller/ControllerData.h"

class CAcDockFingerprintReaderPane : public RecordPane<CControllerData> {
public:
    static constexpr unsigned kSection = 0xD0000037;
    static constexpr unsigned kMenuSection = 0xD0001787;
    static constexpr unsigned kHelpTopic = 1288;
    static constexpr int kEnrolmentImage = 35;
    static constexpr int kReaderImage = 7;

    CAcDockFingerprintReaderPane();
    ~CAcDockFingerprintReaderPane() override { EndWorker(); }

    QString ItemText(const CControllerData& c) const override { return c.CtrlName; }
    int ItemImage(const CControllerData& c) const override;
    bool IsNew(const CControllerData& c) const override { return c.CtrlID == -1; }
    qint64 RowKey(const CControllerData& c) const override { return c.CtrlID; }
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CControllerData& c) override;
    bool DeleteEnabled() const override { return false; }

    // The item of the controller that serves as the enrolment reader, or null.
    QTreeWidgetItem* EnrolmentItem() const;
};

class CAcDockFingerprintReaderProp : public PropertyPage<CControllerData, uint64_t> {
public:
    static constexpr unsigned kPageSection = 0xD0000034;
    static constexpr unsigned kSaveSection = 0xD0000035;
    static constexpr unsigned kHelpTopic = 1182;
    static constexpr unsigned kRowHelpTopic = 1288;
    static constexpr unsigned kLogChanged = 45;

    CAcDockFingerprintReaderProp();

    void ShowRecords(const CControllerData& shown, uint64_t mixed, int count) override;
    CControllerData PageValues() const override;
    bool CheckBeforeSave(const CControllerData&) override;
    void PrepareWrite(const CControllerData& stored, CControllerData& written, int count) const override;
    record_frame::SaveKind PlanSave(const CControllerData& stored, const CControllerData& written,
                                    int count) const override;
    int WriteRecord(std::atomic<int>* stop, CControllerData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    void RecordSaved(QTreeWidgetItem* item, const CControllerData& written, int count) override;

    CProperty* UseTypeRow() const { return m_useType; }
    CProperty* GroupRow() const { return m_group; }

private:
    CProperty* m_group = nullptr;
    CProperty* m_useType = nullptr;
    uint64_t m_saveMask = 0;   // the modified rows when the save started
};
