#pragma once

// The contract between the main program and a subsystem plug-in. Each plug-in holds one
// object of a class derived from CSubSystem and hands it out through its exported
// GetSubSystem(). The host activates one subsystem at a time and routes tab and site commands
// to it; the subsystem builds the left pane of its tab and the site window of its site.

#include "core/HarbixApi.h"
#include "ui/frame/SiteHistory.h"
#include "ui/frame/SubSystemVersion.h"

#include <QString>

class QMenu;
class QWidget;
class CDockSiteBase;

// The main frame as a subsystem sees it; the docking main frame implements it.
class HARBIX_API CSubSystemFrame {
public:
    virtual ~CSubSystemFrame() = default;
    virtual void OnSubSystemChanged() = 0;
    virtual void OnTabChanged() = 0;
    virtual void OnSiteChanged() = 0;
    // The frame's current-site and left-pane pointers.
    virtual void SetCurrentSite(CDockSiteBase* site) = 0;
    virtual void SetLeftPane(QWidget* pane) = 0;
};

// The main tool bar as a subsystem fills it; the main tool bar implements it.
class HARBIX_API CSubSystemToolBar {
public:
    virtual ~CSubSystemToolBar() = default;
    virtual void ClearAll() = 0;
    virtual void SetResourceID(unsigned section) = 0;
    // A square button whose image strip starts at (x, y) of the skin picture.
    virtual QWidget* AddButton(int x, int y, unsigned id, int check) = 0;
    virtual void AddSeparator() = 0;
    virtual int Relayout() = 0;
};

class HARBIX_API CSubSystem {
public:
    // Subsystem ids.
    static constexpr int kAccessSystemId = 0xD000;
    static constexpr int kAttendanceSystemId = 0xD001;
    // HasRight masks: the operator's right, the availability in the current mode.
    static constexpr int kRightMaskUser = 1;
    static constexpr int kRightMaskMode = 2;

    CSubSystem();
    virtual ~CSubSystem();
    CSubSystem(const CSubSystem&) = delete;
    CSubSystem& operator=(const CSubSystem&) = delete;

    virtual int GetSystemID() = 0;
    virtual int GetName(QString& name);
    // Menu fragments the host fuses into its menu bar; the host deletes them.
    virtual QMenu* CreateSystemMenu();
    virtual QMenu* CreateTabMenu();
    virtual QMenu* CreateSiteMenu();
    virtual QString GetVersionText() = 0;
    virtual int GetRightTable(const int** table) = 0;
    virtual QString GetRightField() = 0;
    virtual int HasRight(int mask, unsigned id);
    virtual int GetTabCount() = 0;
    // Writes the tab ids into tabs, at most size of them.
    virtual void GetTabList(int* tabs, int size) = 0;
    virtual void ChangeTab(int tab, int site) = 0;
    // The base records site in the back/forward history; plug-ins override it to build the site.
    virtual void ChangeSite(int site);
    // 0 nothing to do, 1 the program must restart, 2 the workspace must be refreshed.
    virtual int ManageDatabase() = 0;
    virtual void TestDevParamModify();
    virtual void Uninit();
    virtual int SetTool(CSubSystemToolBar* bar);
    virtual void OnActivate();
    virtual void OnDeactivate();

    int PrevSite();
    int NextSite();
    int HasPrevSite();
    int HasNextSite();

    void SetFrame(CSubSystemFrame* frame) { m_pFrame = frame; }
    CSubSystemFrame* Frame() const { return m_pFrame; }
    int CurrentTab() const { return m_nCurTab; }
    int CurrentSite() const { return m_nCurSite; }
    CDockSiteBase* Site() const { return m_pSite; }
    QWidget* LeftPane() const { return m_pLeftPane; }
    const CSiteHistory& History() const { return m_history; }

    // The child id of a site window, which also names its layout container.
    static int SiteWindowId(int systemId, int tab, int site) { return (systemId << 16) + (tab << 8) + site; }

protected:
    // Destroys the site window and object, if any, and clears the frame's pointer to it.
    void DestroyCurrentSite();

    int m_nCurTab = -1;
    int m_nCurSite = -1;
    CSubSystemFrame* m_pFrame = nullptr;
    CDockSiteBase* m_pSite = nullptr;      // owned
    QWidget* m_pLeftPane = nullptr;        // owned; the tab's left pane
    CSiteHistory m_history;
};

// Exported by each plug-in library under this name (with the version entry, see SubSystemVersion.h).
using GetSubSystemFn = CSubSystem* (*)();
inline constexpr const char* kGetSubSystemEntry = "GetSubSystem";
