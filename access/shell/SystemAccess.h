#pragma once

// The access plug-in as the program sees it: subsystem 0xD000 with its menu, tabs, rights,
// tool bar and site factory. A site whose right the user lacks is not built, whichever way it
// was asked for (menu, tool bar, tree, history, reopening).

#include "ui/frame/SubSystem.h"

class CSystemAccess : public CSubSystem {
public:
    static constexpr const char* kVersionText = "V2.0.00258";
    static constexpr unsigned kMenuResource = 6000;

    CSystemAccess();
    ~CSystemAccess() override;

    int GetSystemID() override { return kAccessSystemId; }
    QMenu* CreateSystemMenu() override;
    QMenu* CreateSiteMenu() override;
    QString GetVersionText() override;
    int GetRightTable(const int** table) override;
    QString GetRightField() override;
    int HasRight(int mode, unsigned command) override;
    int GetTabCount() override;
    void GetTabList(int* tabs) override;
    void ChangeTab(int tab, int site) override;
    void ChangeSite(int site) override;
    int ManageDatabase() override;
    void TestDevParamModify() override;
    int SetTool(CSubSystemToolBar* bar) override;

    // Whether the logged-in user may open site now (mode and right).
    bool MayOpen(int site);

private:
    void BuildLeftPane(int tab);
    void BuildSite(int site);
};

// The plug-in's one subsystem object.
CSystemAccess& AccessSubSystem();
