#pragma once

// The controller site's property page: one grid that edits every controller selected in the
// pane. The rows offered follow the selected models (CtrlRowStates); a type change rebuilds the
// rows from the new model's defaults and is undone by choosing the loaded type again. Save
// writes the changed rows into each selected controller on the pane's worker, with the change
// mask that tells the data service what to send again (CompareControllerData).

#include "access/config/controller/CtrlRowStates.h"
#include "access/personnel/frame/PropertyPage.h"
#include "access/service/DataService.h"
#include "controller/ControllerData.h"

#include <map>

class CAcDockCtrlProp : public PropertyPage<CControllerData, uint64_t> {
public:
    static constexpr unsigned kPageSection = 0xD0000003;
    static constexpr unsigned kHelpTopic = 1082;
    static constexpr unsigned kLogAdded = 21;
    static constexpr unsigned kLogChanged = 22;

    explicit CAcDockCtrlProp(ServiceFlavour flavour = ServiceFlavour::Access);

    void ShowRecords(const CControllerData& shown, uint64_t mixed, int count) override;
    CControllerData PageValues() const override;
    bool CheckBeforeSave(const CControllerData& values) override;
    void PrepareWrite(const CControllerData& stored, CControllerData& written, int count) const override;
    record_frame::SaveKind PlanSave(const CControllerData& stored, const CControllerData& written,
                                    int count) const override;
    int WriteRecord(std::atomic<int>* stop, CControllerData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    void RecordSaved(QTreeWidgetItem* item, const CControllerData& written, int count) override;
    void SaveCompleted() override;
    int OnPropertyModified(int controlId, CProperty* row) override;

    // The link and address the page shows now (typed values included), for Detect of one
    // controller.
    virtual CControllerData DetectValues() const;

    // The row of a row id, the group of a state index; null before the first selection.
    CProperty* Row(int id) const;
    CProperty* Group(int stateIndex) const;
    // The row states now, and as loaded.
    const ctrl_rows::RowStates& States() const { return m_current.states; }
    // The reader format the row holds now.
    uint32_t ReaderFormat() const { return m_readerFormat; }
    // Gives the reader-format row a value as its dialog does.
    void SetReaderFormat(uint32_t value);

protected:
    // Runs the reader-format dialog with value; true when the operator confirmed it.
    virtual bool AskReaderFormat(uint32_t& value);

private:
    // What a load of the rows was built from.
    struct Snapshot {
        CControllerData record;
        ctrl_rows::SelectionSummary summary;
        ctrl_rows::RowStates states{};
    };

    bool Expert() const;
    bool Attendance() const { return m_flavour == ServiceFlavour::Attendance; }
    // Fills and shows the rows; false when a schedule list could not be read.
    bool BuildPropertyList(const CControllerData& record, const ctrl_rows::SelectionSummary& summary,
                           bool loadNameAndType, bool force);
    bool CreateRows();
    bool LoadScheduleNames();
    void LoadValue(int id, const CControllerData& record);
    void FillOptions(const ctrl_rows::SelectionSummary& summary);
    void TypeChanged(CProperty* typeRow);
    void DoorCountChanged(int doors, bool forced);
    void LinkKindChanged(int commMode, bool forced);
    void ExclusivePartner(int id, CProperty* row);
    // Puts a row whose edit rebuilt the rows back into editing, when it was being edited.
    void ResumeEditing(CProperty* row, bool wasEditing);
    // Sets a row's state and its shown and enabled marks; resets it to its loaded value when it
    // goes read-only.
    void SetRowState(int id, uint8_t state, bool reset);
    void ClearBits(std::initializer_list<int> ids);
    static int ReaderFormatButton(QString& text, void* page);

    ServiceFlavour m_flavour;
    Snapshot m_current;
    Snapshot m_loaded;
    uint32_t m_readerFormat = kDefaultReaderProtocol;
    uint64_t m_saveMask = 0;
    std::map<int, CProperty*> m_rows;
    std::map<int, CProperty*> m_groups;
    std::map<int, QString> m_weekNames;
    std::map<int, QString> m_holidayNames;
    bool m_weeksRead = false;
    bool m_holidaysRead = false;
};
