#pragma once

// The anti-passback group site's list pane: the groups under one root. A reader belongs to at
// most one group; the page lists for each group the readers that are free for it.

#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"

class CAcDockAPGroupPane : public RecordPane<CAPGroupData> {
public:
    static constexpr unsigned kMenuSection = 0xD0001781;
    static constexpr unsigned kHelpTopic = 151;
    static constexpr int kGroupImage = 13;

    CAcDockAPGroupPane();
    ~CAcDockAPGroupPane() override { EndWorker(); }

    QString ItemText(const CAPGroupData& g) const override { return g.APGroupName; }
    bool IsNew(const CAPGroupData& g) const override { return g.APGroupID < 0; }
    CAPGroupData NewRecord(const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CAPGroupData& g) override;
};
