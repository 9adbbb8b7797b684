/*
 * Builds a navigation tree from a static table and keeps its selected item in step with the site
 * on screen. A selection the operator makes is first put to OnSelChanging, which checks the right,
 * asks for the site switch and then reads from the subsystem whether it took place. Selections
 * made by Fill and SelectSite raise m_selecting, so they ask for no switch. A mouse press also
 * leaves a help request that is sent only after the tree has dealt with the press.
 */
#include "access/shell/AcLeftPanes.h"

#include "access/shell/SiteIndex.h"
#include "communication/CommSite.h"
#include "core/VersionControl.h"
#include "ui/FrameworkMessages.h"
#include "ui/TextFit.h"
#include "ui/UiServices.h"
#include "ui/frame/SubSystem.h"
#include "ui/panes/BgTree.h"
#include "ui/panes/ContextHelp.h"
#include "ui/skin/SkinLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPalette>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

constexpr unsigned kConfigTextSection = 0xD0000000u;
constexpr unsigned kQueryTextSection = 0xD000001Du;
// Both trees keep their width in this one profile container, each under its own m_widthKey.
const QString kLeftPaneContainer = QStringLiteral("LeftPane");
constexpr int kItemCommandRole = Qt::UserRole;

QRect SkinRect(const skin::Region& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

} // namespace

// Row order matters: Fill hangs each item under the last group before it, so a moved row can
// change its parent. The fields follow AcNavItem; {false, 4, 4, 3, false, 40} is a child with text
// 4, image 4, site 3 and help topic 40. Site numbers must stay unique, because items are looked up
// by them.
const std::vector<AcNavItem>& AcConfigTree()
{
    static const std::vector<AcNavItem> items = {
        {true, 1, 1, 0, false, 0},       {false, 2, 2, 1, false, 10},     {false, 3, 3, 2, false, 20},
        {false, 4, 4, 3, false, 40},     {true, 5, 5, 4, false, 0},       {false, 6, 6, 5, false, 60},
        {false, 7, 7, 6, true, 70},      {true, 8, 8, 7, false, 0},       {false, 9, 9, 8, false, 1080},
        {false, 23, 8, 22, false, 0},    {false, 25, 9, 24, false, 0},    {false, 10, 10, 9, true, 100},
        {false, 11, 11, 10, false, 120}, {false, 21, 14, 20, false, 0},   {true, 12, 12, 11, false, 0},
        {false, 13, 13, 12, false, 140}, {false, 14, 14, 13, false, 1160}, {false, 15, 15, 14, true, 1180},
        {false, 16, 16, 15, false, 1190}, {false, 27, 16, 26, false, 0},  {false, 24, 12, 23, false, 0},
        {false, 26, 12, 25, false, 0},   {false, 22, 36, 21, false, 280}, {true, 17, 17, 16, false, 0},
        {false, 18, 18, 17, false, 220}, {false, 19, 19, 18, false, 1230}, {false, 20, 20, 19, true, 240},
    };
    return items;
}

const std::vector<AcNavItem>& AcQueryTree()
{
    static const std::vector<AcNavItem> items = {
        {true, 0, 21, 40, false, 0},      {false, 1, 9, 41, false, 1272}, {false, 2, 11, 42, false, 273},
        {false, 3, 16, 43, false, 1274},  {false, 4, 14, 44, false, 1275}, {false, 5, 19, 45, false, 1276},
        {false, 6, 20, 46, true, 277},    {false, 7, 22, 47, true, 278},  {false, 8, 23, 48, true, 279},
        {false, 9, 24, 49, false, 1280},  {false, 10, 11, 50, false, 0},  {false, 11, 16, 51, false, 0},
    };
    return items;
}

int AcNavHelpTopic(const std::vector<AcNavItem>& tree, int site)
{
    for (const AcNavItem& item : tree)
        if (item.site == site)
            return item.helpTopic;
    return 0;
}

// The pane keeps a reference to items, not a copy, so the table must outlive it; the two trees
// pass function-local statics.
CAcLeftPane::CAcLeftPane(CSubSystem* owner, const std::vector<AcNavItem>& items, unsigned textSection,
                         QString widthKey, QRect background)
    : m_owner(owner), m_items(items), m_textSection(textSection), m_widthKey(std::move(widthKey)),
      m_background(background)
{
}

CAcLeftPane::~CAcLeftPane() = default;

// The order counts. A stored width is set before the base pane is created, while a fitted one
// needs the filled tree to measure. The selection handlers are attached after Fill, so building
// the tree cannot reach them. Returns 0 with no tree made when the base pane fails.
int CAcLeftPane::Create(CDockFrameWnd* frame)
{
    CUiProfile* profile = UiProfile();
    int width = 0;
    const bool stored =
        profile && profile->FindContainer(kLeftPaneContainer, 0) > 0 && profile->GetProperty(m_widthKey, width) > 0;
    if (stored)
        SetWidth(width);
    if (!CLeftPane::Create(frame, QString(), 1))
        return 0;
    m_tree = new CBgTree(this);
    m_tree->setProperty("controlId", kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setFont(UiFont());
    m_tree->SetBackground(m_background);
    Fill();
    // With no stored width the pane only grows to fit its labels; it is never made narrower than
    // it already is.
    if (!stored)
        SetWidth(std::max(GetWidth(), FittedWidth()));
    m_tree->SetSelChanging([this](QTreeWidgetItem* next) { return OnSelChanging(next); });
    m_tree->SetPressTaken([this] { OnPressTaken(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CAcLeftPane::OnCurrentChanged);
    // Qt delivers an item view's mouse events to its viewport, so a filter on the tree itself
    // would miss the presses.
    m_tree->viewport()->installEventFilter(this);
    m_tree->setGeometry(contentsRect());
    m_tree->show();
    return 1;
}

void CAcLeftPane::Fill()
{
    // A counter rather than a flag, so that one guarded stretch may run inside another without
    // ending the guard early.
    ++m_selecting;
    const bool expert = GetVersionControl()->m_bExpertMode != 0;
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    QTreeWidgetItem* group = nullptr;
    for (const AcNavItem& nav : m_items) {
        // Expert items are left out altogether, whereas items without the user's right are still
        // shown, in grey.
        if (nav.expertOnly && !expert)
            continue;
        QString text;
        UiGetString(1, nav.textSection ? nav.textSection : m_textSection, nav.textId, text);
        auto* item = nav.group || !group ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(group);
        item->setText(0, text);
        item->setIcon(0, CommTreeImage(nav.image));
        item->setData(0, kItemCommandRole, SiteIndex::SiteCommand(nav.site));
        // The foreground is set for refused items alone, because IsGreyed takes any foreground
        // colour as the mark of one.
        if (!Allowed(nav.site))
            item->setForeground(0, grey);
        if (nav.group)
            group = item;
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(nullptr);
    --m_selecting;
}

int CAcLeftPane::FittedWidth() const
{
    // The longest label whole, with room for a vertical scroll bar, the tree's frame and the
    // pane's border and grip.
    const QMargins pane = contentsMargins();
    const int scrollBar = m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
    return TreeItemsWidth(m_tree) + scrollBar + 2 * m_tree->frameWidth() + pane.left() + pane.right();
}

// Without an owner there is nobody to ask, and every site is allowed.
bool CAcLeftPane::Allowed(int site) const
{
    return !m_owner || m_owner->HasRight(CSubSystem::kRightMaskUser, SiteIndex::SiteCommand(site));
}

bool CAcLeftPane::IsGreyed(const QTreeWidgetItem* item) const
{
    return item && item->data(0, Qt::ForegroundRole).isValid();
}

// Walks the whole tree, children of collapsed groups included, unlike SelectSite. Needs the tree
// that Create makes.
QTreeWidgetItem* CAcLeftPane::ItemOf(int site) const
{
    const unsigned command = SiteIndex::SiteCommand(site);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kItemCommandRole).toUInt() == command)
            return *it;
    return nullptr;
}

int CAcLeftPane::SelectSite(int site)
{
    if (!m_tree)
        return 0;
    ++m_selecting;
    const unsigned command = SiteIndex::SiteCommand(site);
    // Only items in view: a collapsed group hides its children.
    for (QTreeWidgetItem* item = m_tree->topLevelItemCount() ? m_tree->topLevelItem(0) : nullptr; item;
         item = m_tree->itemBelow(item)) {
        if (item->data(0, kItemCommandRole).toUInt() == command) {
            m_tree->setCurrentItem(item);
            break;
        }
    }
    --m_selecting;
    return 0;
}

// Returns 0 to let the selection move and 1 to hold it. It is more than a question: for an allowed
// site that is not yet open it performs the switch.
int CAcLeftPane::OnSelChanging(QTreeWidgetItem* next)
{
    if (m_selecting || !next)
        return 0;
    const unsigned command = next->data(0, kItemCommandRole).toUInt();
    const int site = int(command - kSiteCommandBase);
    if (!Allowed(site))
        return 1;
    // After an accepted move OnCurrentChanged calls here again; the site is open by then, and this
    // keeps it from being opened twice.
    if (m_owner && m_owner->CurrentSite() == site)
        return 0;
    // The frame asks the site it leaves, once, and opens the new one; when the site refused, the
    // selection stays where it was.
    ChangeSite(command);
    // The outcome is read back from the owner, so the switch must be finished when ChangeSite
    // returns. Without an owner no refusal is seen.
    const bool refused = m_owner && m_owner->CurrentSite() != site;
    if (refused)
        m_switchRefused = true;
    return refused ? 1 : 0;
}

void CAcLeftPane::OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // The operator's changes were asked for before they happened; this is a change made in code.
    if (m_selecting || !current || OnSelChanging(current) == 0)
        return;
    // Putting the old item back changes the current item again; the guard keeps that from being
    // taken as a new request.
    ++m_selecting;
    m_tree->setCurrentItem(previous);
    --m_selecting;
}

// The filter runs before the tree sees the press, so it can only note the site, or -1 for empty
// space, and clear the last refusal. OnSelChanging may then set m_switchRefused while the tree
// handles the press, and OnPressTaken weighs the two.
bool CAcLeftPane::eventFilter(QObject* watched, QEvent* e)
{
    // A left or right press on an item's row asks for its help topic, a greyed item's too, once
    // the tree has taken the press: a site switch it asked for and the site refused asks nothing.
    if (m_tree != nullptr && watched == m_tree->viewport() && IsHelpPress(*e)) {
        const QTreeWidgetItem* item = m_tree->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        m_helpSite = item ? int(item->data(0, kItemCommandRole).toUInt() - kSiteCommandBase) : -1;
        m_switchRefused = false;
    }
    return CLeftPane::eventFilter(watched, e);
}

void CAcLeftPane::OnPressTaken()
{
    const int site = m_helpSite;
    // Cleared before asking, so one press gives at most one help request.
    m_helpSite = -1;
    if (site >= 0 && !m_switchRefused)
        AskHelpTopic(site);
}

void CAcLeftPane::AskHelpTopic(int site)
{
    const int topic = AcNavHelpTopic(m_items, site);
    if (topic > 0)
        SendContextHelp(this, unsigned(topic));
}

// Stores the pane's width after the drag, not the dragged rectangle; the next Create reads it
// back.
void CAcLeftPane::OnAcceptTrack(const QRect&)
{
    CUiProfile* profile = UiProfile();
    if (profile && profile->FindContainer(kLeftPaneContainer, 1) > 0)
        profile->SetProperty(m_widthKey, GetWidth());
}

void CAcLeftPane::resizeEvent(QResizeEvent* e)
{
    CLeftPane::resizeEvent(e);
    // A resize can come before Create has made the tree.
    if (m_tree)
        m_tree->setGeometry(contentsRect());
}

CAcLeftPaneCtrl::CAcLeftPaneCtrl(CSubSystem* owner)
    : CAcLeftPane(owner, AcConfigTree(), kConfigTextSection, QStringLiteral("AcCtrlCX"),
                  SkinRect(skin::kTreeBackgroundConfig))
{
}

CAcLeftPaneQuery::CAcLeftPaneQuery(CSubSystem* owner)
    : CAcLeftPane(owner, AcQueryTree(), kQueryTextSection, QStringLiteral("AcQueryCX"),
                  SkinRect(skin::kTreeBackgroundQuery))
{
}

#include "moc_AcLeftPanes.cpp"
