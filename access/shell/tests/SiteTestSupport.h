#pragma once

// Shared pieces of the workspace tests of both plug-ins: the user's rights, a frame of the test's
// own that routes site commands as the program's frame does, probe panes that record what a site
// asks of them, a tool-bar probe, and a fixture holding a subsystem object in such a frame.

#include "tests/support/TestPaths.h"
#include "tests/support/CutTexts.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/TreeClickPlaces.h"
#include "tests/support/TreeClickWalk.h"
#include "tests/support/WidgetTestSupport.h"
#include "access/shell/AcLeftPanes.h"
#include "access/shell/AcSitePane.h"
#include "access/shell/AcSites.h"
#include "access/shell/SiteIndex.h"
#include "ui/panes/BgTree.h"

#include "communication/tests/CommTestSupport.h"

#include "core/User.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"
#include "ui/frame/DockFrameWnd.h"
#include "ui/frame/SubSystem.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace sitetest {

QString& Rights();
// A rights text holding exactly the given rights.
QString RightsText(const std::set<int>& rights);
std::set<int> AllRightsBut(std::set<int> missing);

// A right and the name user management shows for it.
struct RightName {
    int right;
    const char* name;
};
// What is wrong with the names a subsystem's rights table shows (language section `section`, text
// id = place in the table): a right without a name or named "Reserved", two rights of one name,
// and a right of `expected` missing from the table or named otherwise.
QStringList RightNameFaults(unsigned section, const std::vector<int>& table, std::span<const RightName> expected);

// A left click on the end of the label of a site's item in a navigation tree, where the operator
// clicks it.
void ClickTreeItem(CAcLeftPane& tree, int site);
// The item the navigation tree shows selected (alone, and the caret), or null.
QTreeWidgetItem* ShownTreeItem(CAcLeftPane& tree);
// The shown trees and tree-built lists (CMultiTree, CBgTree) of a site, once its panes' first
// loads have ended; and what a walk's lines call one of them: the site and its pane.
QList<QTreeWidget*> SiteTrees(CDockSiteBase& site);
QString SiteTreeName(int site, const QWidget& tree);

// A frame that routes site commands as the program's frame does and records help topics.
class TestFrame : public CDockFrameWnd {
    Q_OBJECT
public:
    explicit TestFrame(CSubSystem& subsystem);
    void OnSubSystemChanged() override {}
    void OnTabChanged() override { RecalcLayout(); }
    void OnSiteChanged() override { RecalcLayout(); }
    Q_INVOKABLE int OnContextHelp(unsigned topic);
    std::vector<int> topics;

private:
    CSubSystem& m_subsystem;
};

// A pane that stands in for the panes of later parts and records what the site asks of it.
class ProbePane : public CDockPane, public IAcSitePane {
public:
    explicit ProbePane(QString className) : name(std::move(className)) {}
    void StartFirstLoad() override { calls.push_back("load"); }
    int WorkerRunning() const override { return running; }
    int StopValue() const override { return stop; }
    void SetStop(int value) override
    {
        stop = value;
        calls.push_back("stop");
    }
    void WaitWorker() override
    {
        calls.push_back("wait");
        running = 0;
        firstLoad = 0;
    }
    int FirstLoadPending() const override { return firstLoad; }
    void CancelMode() override { calls.push_back("cancelmode"); }
    int AskLeave() override
    {
        calls.push_back("ask");
        return refuseLeave;
    }
    int IsModified() const override { return modified; }
    void Save() override
    {
        calls.push_back("save");
        modified = saveFails ? 1 : 0;
    }
    void ClearModify() override
    {
        calls.push_back("clear");
        modified = 0;
    }
    void SetPeer(IAcSitePane* peer) override { peers.push_back(peer); }
    void LoadMap(int map) override { calls.push_back("map " + std::to_string(map)); }
    void ShowChannel(int channel) override { calls.push_back("channel " + std::to_string(channel)); }
    void SelectFirstItem() override { calls.push_back("first"); }
    int SaveModified() override { return refuseLeave ? 0 : 1; }
    void DisableForOp(int value) override { disabled.push_back(value); }

    QString name;
    int running = 0;
    int stop = 0;
    int firstLoad = 0;
    int refuseLeave = 0;
    int modified = 0;
    int saveFails = 0;
    std::vector<std::string> calls;
    std::vector<IAcSitePane*> peers;
    std::vector<int> disabled;
};

// Records what the subsystem puts on the main tool bar.
class ToolBarProbe : public CSubSystemToolBar {
public:
    void ClearAll() override { items.clear(); }
    void SetResourceID(unsigned s) override { section = s; }
    QWidget* AddButton(int x, int y, unsigned id, int) override
    {
        items.push_back(id);
        EXPECT_EQ(y, SiteIndex::kToolSkinRow);
        (void)x;
        return nullptr;
    }
    void AddSeparator() override { items.push_back(0); }
    int Relayout() override { return 36; }
    std::vector<unsigned> items;
    unsigned section = 0;
};

// A subsystem object of the test in a frame of its own: expert mode on, every right, a profile
// in memory, the English texts and a database of the test's own.
template <class Subsystem>
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedSettings = *GetVersionControl();
        GetVersionControl()->m_bExpertMode = 1;
        SetUiProfile(&profile);
        UiUserAccess access;
        access.userId = [] { return 1; };
        access.rights = [] { return Rights(); };
        access.setRights = [](const QString& r) { Rights() = r; };
        SetUiUserAccess(access);
        Rights() = RightsText(AllRightsBut({}));
        frame = std::make_unique<TestFrame>(subsystem);
        frame->resize(1100, 700);
        frame->show();
        subsystem.SetFrame(frame.get());
    }
    void TearDown() override
    {
        subsystem.OnDeactivate();
        subsystem.SetFrame(nullptr);
        frame.reset();
        SetAcPaneMaker({});
        SetUiUserAccess(UiUserAccess());
        SetUiProfile(nullptr);
        *GetVersionControl() = m_savedSettings;
    }

    void UseProbePanes()
    {
        SetAcPaneMaker([](const QString& name) { return std::make_unique<ProbePane>(name); });
    }
    CAcSite* AccessSite() const { return dynamic_cast<CAcSite*>(subsystem.Site()); }
    ProbePane* Probe(unsigned id) const { return AccessSite() ? dynamic_cast<ProbePane*>(AccessSite()->Pane(id)) : nullptr; }
    CAcLeftPane* Tree() const { return dynamic_cast<CAcLeftPane*>(subsystem.LeftPane()); }
    int StoredSite()
    {
        int site = -1;
        profile.FindContainer(QStringLiteral("System"), 0);
        profile.GetProperty(QString::number(subsystem.GetSystemID(), 16).toUpper(), site);
        return site;
    }
    QImage Render(const QString& name)
    {
        QApplication::processEvents();
        QDir().mkpath(TestOutputDir());
        const QImage image = frame->grab().toImage();
        EXPECT_TRUE(image.save(TestOutputDir() + QStringLiteral("/") + name));
        return image;
    }
    // What an operator holding `rights` meets at `site` of the configuration tree: whether its
    // item is grey, and the site open after a click on it and after the Up key from the item
    // below it, `below`, which needs no right.
    struct TreeDoor {
        bool greyed = false;
        int afterClick = -1;
        int afterKey = -1;
    };
    TreeDoor TryTreeDoor(const std::set<int>& rights, int site, int below)
    {
        TreeDoor door;
        Rights() = RightsText(rights);
        subsystem.OnDeactivate();
        subsystem.ChangeTab(0, -1);
        CAcLeftPane* tree = Tree();
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return door;
        door.greyed = tree->IsGreyed(tree->ItemOf(site));
        ClickTreeItem(*tree, site);
        door.afterClick = subsystem.CurrentSite();
        ClickTreeItem(*tree, below);
        EXPECT_EQ(subsystem.CurrentSite(), below);
        QTest::keyClick(tree->Tree(), Qt::Key_Up);
        door.afterKey = subsystem.CurrentSite();
        return door;
    }
    // The current site refuses to be left and says why: an operation runs, (1, 2, 52).
    void ExpectRefusedAsBusy()
    {
        commtest::BoxAnswer answer(0);
        EXPECT_EQ(AccessSite()->OnSwitching(), 0);
        EXPECT_EQ(answer.Text(), LangText(1, 2, 52));
    }
    // Clicks every item of the navigation trees of the tabs at its drawn places (each opens its
    // site, and the tree shows the open site's item); then, with the page of `site` refusing to be
    // left, every other item of its tree (the tree keeps the site's item). Probe panes throughout.
    // The lines of the clicks that did otherwise.
    QStringList WalkNavigationTrees(std::initializer_list<int> tabs, int site)
    {
        UseProbePanes();
        QStringList faults;
        for (int tab : tabs) {
            subsystem.ChangeTab(tab, -1);
            if (!Tree())
                return {QStringLiteral("tab %1 has no tree").arg(tab)};
            faults << ClickEveryItem(*Tree()->Tree(), QStringLiteral("tree of tab %1").arg(tab));
            QTreeWidgetItem* shown = treewalk::Shown(*Tree()->Tree());
            if (!shown || shown != Tree()->ItemOf(subsystem.CurrentSite()))
                faults << QStringLiteral("tree of tab %1 does not show the open site's item").arg(tab);
        }
        subsystem.ChangeSite(site);
        if (!Probe(2))
            return faults << QStringLiteral("site %1 has no page").arg(site);
        Probe(2)->refuseLeave = 1;
        faults << ClickEveryItemRefused(*Tree()->Tree(), QStringLiteral("site %1's tree").arg(site));
        if (subsystem.CurrentSite() != site)
            faults << QStringLiteral("site %1 was left").arg(site);
        return faults;
    }
    // Each site in turn, opened as the operator opens it (the first of a tab with its tab, the
    // others from the navigation tree), the first record of its list clicked once its first load
    // has ended; the frame is rendered to <prefix><site>.png and the texts it draws cut are
    // returned, one line each.
    QStringList CutTextsOfSites(const std::vector<int>& sites, int (*tabOf)(int), const QString& prefix)
    {
        QStringList cut;
        for (int site : sites) {
            if (Tree() && subsystem.Site() && tabOf(site) == tabOf(subsystem.CurrentSite()))
                ClickTreeItem(*Tree(), site);
            else
                subsystem.ChangeSite(site);
            if (!subsystem.Site() || subsystem.CurrentSite() != site) {
                cut << QStringLiteral("site %1 did not open").arg(site);
                continue;
            }
            const QList<QTreeWidget*> trees = SiteTrees(*subsystem.Site());
            if (!trees.isEmpty() && trees.first()->topLevelItemCount() > 0) {
                QTreeWidget& tree = *trees.first();
                QTreeWidgetItem* first = tree.topLevelItem(0);
                if (first->childCount() > 0)
                    first = first->child(0);
                SendMouseSteps(tree.viewport(), MouseClick(Qt::LeftButton, PlacesOf(tree, first).labelEnd));
                SiteTrees(*subsystem.Site());
            }
            const QString picture = prefix + QString::number(site) + QStringLiteral(".png");
            QApplication::processEvents();
            if (SaveAndGrabPicture(*frame, picture.toUtf8().constData()).isNull())
                cut << picture + QStringLiteral(" could not be saved");
            for (const QString& line : cuttexts::CutTexts(*frame))
                cut << picture + QStringLiteral(": ") + line;
        }
        return cut;
    }
    // A pane's rectangle in site coordinates.
    QRect PaneRect(unsigned id) const { return AccessSite()->Pane(id)->geometry(); }

    commtest::ProgramEnvironment environment;
    CMemoryProfile profile;
    Subsystem subsystem;
    std::unique_ptr<TestFrame> frame;
    CVersionControl m_savedSettings;
};

} // namespace sitetest
