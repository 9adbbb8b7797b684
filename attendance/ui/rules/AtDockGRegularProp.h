#pragma once

// The global rule page: the one global attendance rule over a GlobalRuleEditModel, saved on the
// page's worker. A changed mode is asked about first; the mode counts as saved only once the
// save went well, so a failed switch to basic mode asks again.

#include "access/personnel/frame/SettingsPageBase.h"
#include "attendance/ui/rules/GlobalRuleEditModel.h"

#include <map>

class CAtDockGRegularProp : public SettingsPageBase {
public:
    static constexpr unsigned kSection = 0xD001000C;
    static constexpr unsigned kPageTopic = 131;

    CAtDockGRegularProp();
    // The worker calls this page: it ends before the page's members go.
    ~CAtDockGRegularProp() override { Slot().endNow(); }

    // The page's first worker counts as its first load (leaving the site then stops it).
    int FirstLoadPending() const override { return Slot().firstLoad() ? 1 : 0; }

    // Builds the rows once the page window exists.
    void OnPaneCreated() override;
    int InitPropList() override;
    int OnPropertyModified(int controlId, CProperty* row) override;
    void OnSave() override;

    const GlobalRuleEditModel& Model() const { return m_model; }
    CProperty* Row(int id) const;

protected:
    unsigned RowHelpTopic(uint32_t id) const override;

private:
    void BuildRows();
    void ApplyStates();
    // The rows show the model's rule, unmodified.
    void ShowRule();
    int RowValue(int id) const;

    GlobalRuleEditModel m_model;
    std::map<int, CProperty*> m_rows;
};
