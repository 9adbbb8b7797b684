#pragma once

// The anti-passback group site's list pane: the groups under one root. A reader belongs to at
// most one group; the page lists for each group the readers that are free for it. The pane's
// first worker lists every reader of the anti-passback types into the page's grid and lays the
// grid out before it lists the groups.

#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"

class CAcDockAPGroupPane : public RecordPane<CAPGroupData> {
public:
    static constexpr unsigned kMenuSection = 0xD0001781;
    static constexpr unsigned kHelpTopic = 151;
    static constexpr int kGroupImage = 13;
    // The loaded lists: the reader rows are listed, the readers grid has its layout.
    static constexpr int kReadersListed = 1;
    static constexpr int kGridLaidOut = 2;

    CAcDockAPGroupPane();
    ~CAcDockAPGroupPane() override { EndWorker(); }

    QString ItemText(const CAPGroupData& g) const override { return g.APGroupName; }
    bool IsNew(const CAPGroupData& g) const override { return g.APGroupID < 0; }
    CAPGroupData NewRecord(const QString& name) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    int DeleteRecord(std::atomic<int>* stop, const CAPGroupData& g) override;

    int LoadedLists() const { return m_loadedLists; }

protected:
    WorkerBody MakeListWorker() override;

private:
    // On the worker, each once: the readers into the page's grid, then the grid's layout; false
    // (reported) ends the listing before the groups.
    bool ListReaders(std::atomic<int>* stop, record_frame::StatusSink& sink);

    int m_loadedLists = 0;   // written on the user-interface thread
};
