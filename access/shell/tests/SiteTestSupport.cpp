/*
 * Helpers that let workspace tests act as an operator with chosen rights. Rights are built as a
 * text through CUser and kept in one shared string, which the fixture hands to the program as the
 * user's rights. Clicks are sent as mouse events to the drawn place of a tree item, and the frame
 * turns site commands into site changes after asking the right and the open site.
 */
#include "access/shell/tests/SiteTestSupport.h"

#include "core/Language.h"
#include "ui/dock/DockPane.h"
#include "ui/panes/BgTree.h"
#include "ui/panes/MultiTree.h"

#include <QMap>
#include <algorithm>

namespace sitetest {

// Returned by reference so that tests can assign to it. The string outlives a single test, which
// is why the fixture sets it again in SetUp.
QString& Rights()
{
    static QString rights;
    return rights;
}

QString RightsText(const std::set<int>& rights)
{
    CUser user;
    for (int r : rights)
        user.SetRight(r, 1);
    return user.m_strRight;
}

// An empty set gives every right from 0 to kRightCount - 1.
std::set<int> AllRightsBut(std::set<int> missing)
{
    std::set<int> rights;
    for (int r = 0; r < CUser::kRightCount; ++r)
        if (!missing.count(r))
            rights.insert(r);
    return rights;
}

// Texts are looked up by place in the table, not by right number: where right 40 stands at index
// 28, its name is text 28.
QStringList RightNameFaults(unsigned section, const std::vector<int>& table, std::span<const RightName> expected)
{
    QStringList faults;
    QMap<QString, int> named;
    for (size_t i = 0; i < table.size(); ++i) {
        const QString name = LangText(0, section, unsigned(i));
        if (name.isEmpty() || name.startsWith(QStringLiteral("Reserved"), Qt::CaseInsensitive))
            faults << QStringLiteral("right %1 is named \"%2\"").arg(table[i]).arg(name);
        else if (named.contains(name))
            faults << QStringLiteral("rights %1 and %2 are both \"%3\"").arg(named[name]).arg(table[i]).arg(name);
        // Insert replaces the earlier entry, so a third right of the same name is reported against
        // the second.
        named.insert(name, table[i]);
    }
    for (const RightName& e : expected) {
        const auto at = std::find(table.begin(), table.end(), e.right);
        if (at == table.end()) {
            faults << QStringLiteral("right %1 is not in the table").arg(e.right);
            continue;
        }
        const QString name = LangText(0, section, unsigned(at - table.begin()));
        if (name != QLatin1String(e.name))
            faults << QStringLiteral("right %1 is \"%2\", not \"%3\"").arg(e.right).arg(name, QLatin1String(e.name));
    }
    return faults;
}

void ClickTreeItem(CAcLeftPane& tree, int site)
{
    QTreeWidgetItem* item = tree.ItemOf(site);
    ASSERT_NE(item, nullptr) << site;
    // A null point means the label has no place to click.
    const QPoint at = PlacesOf(*tree.Tree(), item).labelEnd;
    ASSERT_FALSE(at.isNull()) << site;
    SendMouseSteps(tree.Tree()->viewport(), MouseClick(Qt::LeftButton, at));
}

QTreeWidgetItem* ShownTreeItem(CAcLeftPane& tree)
{
    return treewalk::Shown(*tree.Tree());
}

QList<QTreeWidget*> SiteTrees(CDockSiteBase& site)
{
    auto* access = dynamic_cast<CAcSite*>(&site);
    // Looks at pane ids 1 to 16. A site that is not a CAcSite has nothing to wait for and passes
    // at once.
    EXPECT_TRUE(commtest::WaitUntil([access] {
        for (unsigned id = 1; access && id <= 16; ++id)
            if (IAcSitePane* pane = SitePaneOf(access->Pane(id)); pane && pane->WorkerRunning())
                return false;
        return true;
    }));
    QList<QTreeWidget*> trees;
    for (QTreeWidget* tree : site.findChildren<QTreeWidget*>()) {
        treewalk::WaitEnabled(*tree);
        if (tree->isVisible() && (dynamic_cast<CMultiTree*>(tree) || dynamic_cast<CBgTree*>(tree)))
            trees << tree;
    }
    return trees;
}

QString SiteTreeName(int site, const QWidget& tree)
{
    // Climbs from the tree to the dock pane around it; without one the pane is given as -1.
    const QWidget* w = &tree;
    while (w && !dynamic_cast<const CDockPane*>(w))
        w = w->parentWidget();
    const auto* pane = dynamic_cast<const CDockPane*>(w);
    return QStringLiteral("site %1 pane %2").arg(site).arg(pane ? int(pane->PaneId()) : -1);
}

TestFrame::TestFrame(CSubSystem& subsystem) : m_subsystem(subsystem)
{
    AddCommandRange(kSiteCommandBase, kSiteCommandBase + 0xFF, [this](unsigned id) {
        if (!m_subsystem.HasRight(CSubSystem::kRightMaskMode, id))
            return;
        // An open site can refuse by returning 0, and the change is then dropped. With no site
        // open there is nothing to ask.
        if (CurrentSite() && !CurrentSite()->OnSwitching())
            return;
        m_subsystem.CSubSystem::ChangeSite(int(id - kSiteCommandBase));
        m_subsystem.ChangeSite(int(id - kSiteCommandBase));
    });
}

int TestFrame::OnContextHelp(unsigned topic)
{
    topics.push_back(int(topic));
    return 0;
}

} // namespace sitetest

#include "moc_SiteTestSupport.cpp"
