#pragma once

// The access plug-in as the program sees it: subsystem 0xD000 with its menu, tabs, rights,
// tool bar and site factory. A site whose right the user lacks is not built, whichever way it
// was asked for (menu, tool bar, tree, history, reopening).

#include "access/shell/SiteTableSubSystem.h"

class CSystemAccess : public CSiteTableSubSystem {
public:
    static constexpr unsigned kMenuResource = 6000;

    CSystemAccess();
    ~CSystemAccess() override;

    int GetSystemID() override { return kAccessSystemId; }
    QMenu* CreateSystemMenu() override;
    QString GetRightField() override;
    int GetTabCount() override;
    void GetTabList(int* tabs, int size) override;
    int ManageDatabase() override;
    void TestDevParamModify() override;
    int SetTool(CSubSystemToolBar* bar) override;

protected:
    int RightsRule(int mode, unsigned command, const AccessRightContext& context) const override;
    SiteIndex::SiteEntry EntryOf(int site) const override;
    int DefaultSiteOf(int tab) override;
    CAcLeftPane* MakeLeftPane(int tab) override;
    CDockSiteBase* MakeSite(const SiteIndex::SiteEntry& entry) override;
    const std::vector<int>& Rights() const override;
};

// The plug-in's one subsystem object.
CSystemAccess& AccessSubSystem();
