#pragma once

// The attendance plug-in as the program sees it: subsystem 0xD001 with its two tabs (the
// configuration tree and the report tree), rights, menu 6000, tool bar and site factory. A site
// whose right the user lacks is not built, whichever way it was asked for.

#include "access/shell/SiteTableSubSystem.h"

#include <QIcon>

class CSystemAttendance : public CSiteTableSubSystem {
public:
    static constexpr unsigned kMenuResource = 6000;
    static constexpr unsigned kToolTipSection = 0xD0010000u;

    CSystemAttendance();
    ~CSystemAttendance() override;

    int GetSystemID() override { return kAttendanceSystemId; }
    QMenu* CreateSystemMenu() override;
    QString GetRightField() override;
    int GetTabCount() override;
    void GetTabList(int* tabs, int size) override;
    int ManageDatabase() override;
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
CSystemAttendance& AttendanceSubSystem();
// GetSubSystem: the subsystem object, or nullptr after showing the text of -3515 when the
// global attendance rule cannot be loaded.
CSubSystem* AttendanceGetSubSystem();
// An image of the plug-in's 16 x 16 strip ("AcList.bmp"), shared by its trees and panes.
QIcon GetAtImage(int index);
