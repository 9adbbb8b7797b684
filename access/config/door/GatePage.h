#pragma once

// The door site's property page: the doors selected in the door pane with their readers (name,
// lock relay, latch mode, open schedules, switch and sensor, and per reader its name,
// authentication and urgency code). Rows that differ among the doors show mixed; Save writes
// the changed rows into each door on the pane's worker. Urgency codes are secrets: typed and
// shown masked, and never put in a report line or a log.

#include "access/personnel/frame/PropertyPage.h"
#include "controller/ControllerData.h"

#include <map>

class CAcDockGateProp : public PropertyPage<CGateData> {
public:
    static constexpr unsigned kHelpTopic = 122;
    static constexpr unsigned kLogChanged = 30;

    CAcDockGateProp();

    void ShowRecords(const CGateData& shown, uint32_t mixed, int count) override;
    bool ReadChoices() override;
    CGateData PageValues() const override;
    bool CheckBeforeSave(const CGateData& values) override;
    void PrepareWrite(const CGateData& stored, CGateData& written, int count) const override;
    int WriteRecord(std::atomic<int>* stop, CGateData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    // The latch mode opens or closes the schedule rows.
    int OnPropertyModified(int controlId, CProperty* row) override;

    // The row of a property id (groups included); null before the first selection.
    CProperty* Row(int id) const;

private:
    void CreateRows();
    // Reads the week and holiday schedule names once; false (reported) when a list failed.
    bool LoadScheduleNames();
    void FillScheduleOptions();

    std::map<int, CProperty*> m_rows;
    std::map<int, QString> m_weekNames;
    std::map<int, QString> m_holidayNames;
    bool m_namesLoaded = false;
    int m_shownReaders = 0;   // the fewest readers of the selected doors
};
