/*
 * Connects holiday schedules to the shared schedule pane and property page. The pane supplies the
 * records and their deletion, while the page shows the selection, collects edited values and
 * writes them. Both sides meet in the pane's built-in flag, which the page sets when it shows
 * records and reads when it enables Save. The page's rows are created only when records are first
 * shown.
 */
#pragma once

// The holiday schedule site: the list of holiday schedules and the page that edits one of them,
// its name and its 32 dates. Schedule 0 is built in: it can be neither changed nor deleted.

#include "access/config/schedule/ScheduleFields.h"
#include "access/config/schedule/SchedulePane.h"
#include "access/personnel/frame/PropertyPage.h"
#include "controller/ControllerData.h"

#include <array>

class CPropEnableDateTime;

class CAcDockHolidayPane : public SchedulePane<CHolidayData> {
public:
    static constexpr unsigned kSection = 0xD0000007;
    static constexpr unsigned kMenuSection = 0xD0001773;
    static constexpr unsigned kHelpTopic = 71;
    static constexpr int kImage = 7;
    static constexpr int kSpecialImage = 35;
    static constexpr int kBuiltInId = 0;

    CAcDockHolidayPane();
    // Ends the worker here, while this class's overrides still exist; in a base destructor virtual
    // calls would no longer reach them.
    ~CAcDockHolidayPane() override { EndWorker(); }

    QString ItemText(const CHolidayData& h) const override { return h.HolidayName; }
    int IdOf(const CHolidayData& h) const override { return h.HolidayID; }
    CHolidayData MakeRecord(int id, const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CHolidayData& h) override;
};

class CAcDockHolidayProp : public PropertyPage<CHolidayData, uint64_t> {
public:
    static constexpr unsigned kPageSection = 0xD0000008;
    static constexpr unsigned kHelpTopic = 72;
    static constexpr unsigned kLogAdded = 14;
    static constexpr unsigned kLogChanged = 15;
    // Row ids also select bits of the 64-bit modified mask. The name uses 1 and the dates 4 to 35,
    // so they must stay distinct and below 64.
    static constexpr int kNameRow = 1;
    static constexpr int kFirstDateRow = 4;

    CAcDockHolidayProp();

    void ShowRecords(const CHolidayData& shown, uint64_t mixed, int count) override;
    CHolidayData PageValues() const override;
    bool CheckBeforeSave(const CHolidayData& values) override;
    void PrepareWrite(const CHolidayData& stored, CHolidayData& written, int count) const override;
    record_frame::SaveKind PlanSave(const CHolidayData& stored, const CHolidayData& written, int count) const override;
    QString SkippedName(const CHolidayData& stored, const CHolidayData& edited) const override;
    int WriteRecord(std::atomic<int>* stop, CHolidayData& written, record_frame::SaveKind kind,
                    uint32_t& errorFlags) override;
    // A date switched on that another date holds already is switched off again, with a message.
    int OnPropertyModified(int controlId, CProperty* row) override;

    // Null until ShowRecords has run once, as is each DateRow; DateRow expects an index from 0 to
    // 31.
    CProperty* NameRow() const { return m_name; }
    CPropEnableDateTime* DateRow(int index) const { return m_dates[size_t(index)]; }

private:
    void CreateRows();
    CAcDockHolidayPane* HolidayPane() const;

    CProperty* m_basicGroup = nullptr;
    CProperty* m_datesGroup = nullptr;
    CProperty* m_name = nullptr;
    std::array<CPropEnableDateTime*, kHolidayDates> m_dates{};
    // Carries the modified mask's outcome from CheckBeforeSave to the const save steps that
    // follow, so it holds the state of one save at a time.
    ScheduleSave<CHolidayData> m_save{&CHolidayData::HolidayName, kNameRow};
};
