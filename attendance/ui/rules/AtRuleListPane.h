#pragma once

// The list panes of the day rule and attendance holiday sites: one pane over a table of what
// differs between them (texts, images, commands, the delete question, the service calls). The
// day rule pane also keeps the global rule as it was when the pane was made.

#include "access/personnel/frame/RecordPane.h"
#include "attendance/engine/AtServer.h"

struct RuleListDiffs {
    unsigned section;
    unsigned rootText;
    int itemImage;
    unsigned loading, loaded, loadFailed;
    unsigned newName;                  // the name of a new record
    unsigned deleteQuestion;           // 0: deleting asks nothing
    unsigned deleting, deleteFailed, deleted, deleteDone, deleteErrors;
    unsigned logDeleted;               // operator log (0, 3, n)
    unsigned addCommand, deleteCommand;
    unsigned menuSection;
    const char* addCaption;
    const char* deleteCaption;
    unsigned helpTopic;
};

inline constexpr RuleListDiffs kDayRuleList{0xD0010001, 3, 28, 222, 221, 223, 250, 226, 227, 228, 229, 230, 231,
                                            104, 32808, 32809, 0xD0011776, "Add DayRegular ", "Delete DayRegular ",
                                            151};
inline constexpr RuleListDiffs kHolidayList{0xD001000D, 22, 7, 7, 8, 9, 52, 0, 17, 20, 21, 18, 19,
                                            111, 32804, 32805, 0xD0011777, "Add Holiday ", "Detele Holiday ", 201};

record_frame::RecordPaneSpec RuleListSpec(const RuleListDiffs& diffs);

// The service calls of each kind of rule.
inline QString RuleName(const CDayRegular& rule) { return rule.RegularName; }
inline QString RuleName(const CHoliday& holiday) { return holiday.HolidayName; }
inline int RuleId(const CDayRegular& rule) { return rule.RegularID; }
inline int RuleId(const CHoliday& holiday) { return holiday.HolidayID; }
inline int ListRules(CAtServer& server, RecordCallback<CDayRegular> row, void* user)
{
    return server.DayRegularList(row, user);
}
inline int ListRules(CAtServer& server, RecordCallback<CHoliday> row, void* user)
{
    return server.HolidayList(row, user);
}
inline int DeleteRule(CAtServer& server, const CDayRegular& rule) { return server.DayRegularDel(rule.RegularID); }
inline int DeleteRule(CAtServer& server, const CHoliday& holiday) { return server.HolidayDel(holiday.HolidayID); }

template <class Record>
class CAtRuleListPane : public RecordPane<Record> {
public:
    using typename RecordPane<Record>::RowFn;

    explicit CAtRuleListPane(const RuleListDiffs& diffs) : RecordPane<Record>(RuleListSpec(diffs)) {}

    QString ItemText(const Record& record) const override { return RuleName(record); }
    bool IsNew(const Record& record) const override { return RuleId(record) == -1; }
    qint64 RowKey(const Record& record) const override { return RuleId(record); }
    Record NewRecord(const QString& name) const override
    {
        Record record;
        if constexpr (std::is_same_v<Record, CDayRegular>)
            record.RegularName = name;
        else
            record.HolidayName = name;
        return record;
    }
    int ListRecords(std::atomic<int>* stop, int, int, const RowFn& row) override
    {
        CAtServer server(stop);
        return ListRules(server, &ForwardRow<Record>, const_cast<RowFn*>(&row));
    }
    int DeleteRecord(std::atomic<int>* stop, const Record& record) override
    {
        CAtServer server(stop);
        return DeleteRule(server, record);
    }
};

class CAtDockDayRegularPane : public CAtRuleListPane<CDayRegular> {
public:
    CAtDockDayRegularPane() : CAtRuleListPane(kDayRuleList) {}

    // The global rule as it was when the pane was made (its Mode decides the page's editors).
    const CGlobalRegular& GlobalRule() const { return m_global; }
    bool BasicMode() const { return m_global.Mode == 0; }

    void StartFirstLoad() override;
    // A new rule of basic mode ends its punch window on its own day.
    CDayRegular NewRecord(const QString& name) const override;

private:
    CGlobalRegular m_global;
};

class CAtDockHolidayPane : public CAtRuleListPane<CHoliday> {
public:
    CAtDockHolidayPane() : CAtRuleListPane(kHolidayList) {}
};
