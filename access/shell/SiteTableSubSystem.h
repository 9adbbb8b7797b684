#pragma once

// A subsystem whose workspace is a table of site numbers: each tab has a navigation tree and a
// default site; a site number is a help page, a communication set-up site, a site class of the
// plug-in, or nothing. The tab switch, the site factory, the profile entry of the last site, the
// menu of site commands and the tool bar are the same for every such plug-in; a plug-in names
// its table, its trees and its site classes. A site whose right the user lacks is not built,
// whichever way it was asked for (menu, tool bar, tree, history, reopening).

#include "access/shell/SiteIndex.h"
#include "ui/frame/SubSystem.h"

#include <QString>
#include <vector>

class CAcLeftPane;
class CDockFrameWnd;

class CSiteTableSubSystem : public CSubSystem {
public:
    static constexpr const char* kVersionText = "V2.0.00258";

    QString GetVersionText() override;
    // The plug-in's rights rule with the logged-in user's rights and the program's mode.
    int HasRight(int mode, unsigned command) override;
    QMenu* CreateSiteMenu() override;
    int GetRightTable(const int** table) override;
    void ChangeTab(int tab, int site) override;
    void ChangeSite(int site) override;

    // Whether the logged-in user may open site now (mode and right).
    bool MayOpen(int site);

protected:
    virtual int RightsRule(int mode, unsigned command, const AccessRightContext& context) const = 0;
    // The entry of a site number (kind None for numbers that build nothing).
    virtual SiteIndex::SiteEntry EntryOf(int site) const = 0;
    // The site a tab opens when none is asked for.
    virtual int DefaultSiteOf(int tab) = 0;
    // The tree of a tab (nullptr: none); the base creates its window.
    virtual CAcLeftPane* MakeLeftPane(int tab) = 0;
    // A site class of the plug-in (kind Access).
    virtual CDockSiteBase* MakeSite(const SiteIndex::SiteEntry& entry) = 0;
    virtual const std::vector<int>& Rights() const = 0;

    // The menu of site commands: pop-ups of site numbers (0 a separator) with built-in captions,
    // re-texted from the language's menu section of the subsystem.
    QMenu* BuildSiteCommandMenu(const std::vector<SiteIndex::MenuPopup>& popups, QString (*caption)(int site),
                                unsigned menuResource, bool keepPopup(int index));
    // Clears the tool bar and fills it with the buttons (a bar between groups).
    void FillToolBar(CSubSystemToolBar* bar, unsigned tipSection, const std::vector<SiteIndex::ToolButton>& buttons,
                     bool expertMode);

    static CDockFrameWnd* DockFrame(CSubSystemFrame* frame);

private:
    void BuildLeftPane(int tab);
    void BuildSite(int site);
};

// The expert-mode word of the program's settings.
bool ExpertModeOn();
// The logged-in user's right, as the subsystem's rights column holds it.
bool LoggedUserHasRight(int right);
