#pragma once

// The anti-passback group site's page: one group at a time, its name above a grid of the readers
// that are free for it (in no other group) with a member column. Save writes the name, then the
// readers whose member cell changed.

#include "access/personnel/frame/GridPageBase.h"
#include "access/service/AccessRecords.h"

class CAcDockAPGroupPane;
class CNameProperty;

class CAcDockAPGroupProp : public GridPage<CExListCtrlBig> {
public:
    static constexpr unsigned kPageSection = 0xD0000031;
    static constexpr unsigned kHelpTopic = 152;
    static constexpr unsigned kNameHelpTopic = 143;
    static constexpr unsigned kCellHelpTopic = 153;
    static constexpr int kNameRow = 1;
    static constexpr int kMemberColumn = 4;

    CAcDockAPGroupProp();

    int InitPropList() override;
    // Shows the pane's selection: 1 nothing (none or several), -1 the members could not be
    // read, 0 one group shown.
    int ChangeItem();
    using CDockPropPane::ChangeItem;
    void OnSave() override;

    CNameProperty* NameRow() const { return m_name; }
    const CAPGroupData& Stored() const { return m_stored; }
    bool Loaded() const { return m_loaded; }
    // The reader of a grid row, and whether its member cell says member.
    int ReaderOfRow(int row) const { return RowKey(row); }
    bool IsMember(int row) const;

    // The grid's rows: one per reader, without cells until LayOutGrid.
    void SetReaderRows(const std::vector<CReaderData>& readers);
    // The grid's cells over its rows, each reader a non-member; -51 when they cannot be made.
    int LayOutGrid();

protected:
    void ShowSelection() override { ChangeItem(); }
    bool ShowsOneNewRecord() const override { return m_loaded && m_stored.APGroupID < 0; }
    void SetPendingRemoval() override;
    void RemovePending() override;

private:
    CAcDockAPGroupPane* GroupPane() const;
    void SetMember(int row, bool member, bool loaded);

    CNameProperty* m_name = nullptr;
    CAPGroupData m_stored;
    bool m_loaded = false;
};
