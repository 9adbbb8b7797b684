/*
 * Keeps a two-level tree: video channels at the top and, under each, the map elements linked to
 * it. RebuildChannels fills it from the video adapter and stores the items in m_channels, where
 * the index is the channel number. A link is known by the address of its tree item, which the map
 * element holds as a MapLinkItem, so items and elements must be changed together. Selections,
 * renames and recorder changes are passed on through Events(), and removing links from the menu
 * marks the map as changed.
 */
#include "access/monitor/map/DockMapVList.h"

#include "access/monitor/map/MapSiteEvents.h"
#include "access/monitor/map/MapWnd.h"
#include "access/monitor/video/DlgSetDvrParam.h"
#include "access/monitor/video/VideoManage.h"
#include "access/monitor/video/VideoParam.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/FrameworkMessages.h"
#include "ui/LineEditLimit.h"
#include "ui/UiServices.h"
#include "ui/dock/DockSiteBase.h"
#include "ui/panes/ListPaneShell.h"
#include "ui/skin/FrameworkBitmaps.h"

#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <memory>

namespace camera_list {

namespace {

struct SystemItem {
    unsigned command;
    int system;
};
// System 0 is a valid answer, the one for kSystemNone, which is why a failed lookup returns -1 and
// not 0.
constexpr SystemItem kSystems[] = {{kSystemHik, 1}, {kSystemDahua, 2}, {kSystemTvt, 3}, {kSystemNone, 0}};

} // namespace

int VideoSystemOf(unsigned command)
{
    for (const SystemItem& s : kSystems)
        if (s.command == command)
            return s.system;
    return -1;
}

CMenuModel Menu(int videoSystem, const std::function<QString(unsigned)>& text)
{
    CMenuModel menu;
    menu.AddCommand(kDeleteAll, text(kDeleteAll));
    menu.AddCommand(kDelete, text(kDelete));
    menu.AddSeparator();
    for (unsigned command : {kSystemHik, kSystemDahua, kSystemTvt}) {
        const QString label = text(command);
        // The current system is left out because choosing it would change nothing. With system 2
        // the menu can offer kSystemHik and kSystemTvt; with system 0 it can offer all three, and
        // the settings item below is missing.
        if (VideoSystemOf(command) != videoSystem && !label.trimmed().isEmpty())
            menu.AddCommand(command, label);
    }
    if (videoSystem != 0) {
        menu.AddSeparator();
        menu.AddCommand(kDvrSettings, text(kDvrSettings));
    }
    return menu;
}

QString CleanChannelName(const QString& typed)
{
    // Trimmed first, then the quotes go: what stood before a closing quote stays as typed.
    QString name = typed;
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    // Blanks uncovered by this step are kept: "Gate 1 " typed with its quotes becomes Gate 1 with
    // the blank still at its end. Leading blanks stay too, unless nothing else is left.
    name.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    // A name of blanks alone names nothing.
    if (name.trimmed().isEmpty())
        name.clear();
    return name;
}

} // namespace camera_list

using namespace camera_list;

namespace {

constexpr int kTreeId = 10;
constexpr unsigned kVideoListHelpTopic = 253;
constexpr int kChannelRole = Qt::UserRole;
// Link items carry a channel number as well, so the number alone cannot tell the two kinds of item
// apart; this flag does.
constexpr int kIsChannelRole = Qt::UserRole + 1;
// Images of TreeIcon.bmp.
constexpr int kChannelImage = 0;
constexpr int kDoorImage = 2;
constexpr int kPointImage = 3;
// The question before the video system changes.
constexpr unsigned kVideoTexts = 0xD000002Au;
// Used both as the number of the question put to IMapQuestions and as the number of its text.
constexpr unsigned kTextSwitchSystem = 10;

// The strip of the tree images, magenta transparent; built once it could be read.
const QList<QIcon>& TreeIcons()
{
    static QList<QIcon> icons;
    if (icons.isEmpty())
        icons = StripImages(QImage(ProgramFolder() + QStringLiteral("TreeIcon.bmp")));
    return icons;
}

QIcon TreeIcon(int index)
{
    // value() gives an empty icon for an index outside the list, so items simply have no picture
    // when the strip could not be read.
    return TreeIcons().value(index);
}

// Null counts as no channel, so callers can pass item->parent() without testing it first.
bool IsChannelItem(const QTreeWidgetItem* item)
{
    return item && item->data(0, kIsChannelRole).toBool();
}

// Channel names are edited at most 40 characters long and go through the list's rule.
class ChannelNameDelegate : public QStyledItemDelegate {
public:
    // The list is the QObject parent and deletes the delegate; setItemDelegate does not take
    // ownership.
    explicit ChannelNameDelegate(CAcDockMapVList* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            SetMaxLengthWhole(line, kMaxNameLength);
        return editor;
    }
    // Nothing is written to the model here. RenameChannel sets the item's text itself once the
    // name is accepted, so a refused name leaves the old text in the tree.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_list->RenameChannel(index.data(kChannelRole).toInt(), line->text());
    }

private:
    CAcDockMapVList* m_list;
};

} // namespace

CAcDockMapVList::CAcDockMapVList() : m_tree(new CBgTree(this))
{
    SetControlId(m_tree, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    // These triggers start an edit only on items with the editable flag, which RebuildChannels
    // sets on channel items and AddLink does not set on links.
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setItemDelegate(new ChannelNameDelegate(this));
    m_tree->setFont(UiFont());
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CAcDockMapVList::OnSelectionChanged);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CAcDockMapVList::ShowMenu);

    AddCommand(kDelete, [this] { DeleteLink(m_tree->currentItem()); });
    AddUpdate(kDelete, [this](CCmdUI& ui) {
        QTreeWidgetItem* item = m_tree->currentItem();
        // An item can stay current after it was deselected, so both are tested. Channel items
        // cannot be deleted.
        ui.Enable(item && item->isSelected() && !IsChannelItem(item));
    });
    AddCommand(kDeleteAll, [this] { DeleteAllLinks(); });
    // This counts channels, not links; when no channel has a link, DeleteAllLinks finds nothing
    // and leaves the map unchanged.
    AddUpdate(kDeleteAll, [this](CCmdUI& ui) { ui.Enable(m_tree->topLevelItemCount() > 0); });
    for (unsigned command : {kSystemHik, kSystemDahua, kSystemTvt, kSystemNone})
        AddCommand(command, [this, command] { SetVideoSystem(VideoSystemOf(command)); });
    AddCommand(kDvrSettings, [this] { EditDvrSettings(); });

    // A first fill from what the adapter holds now; OnPaneCreated reads the channels again.
    RebuildChannels();
}

CAcDockMapVList::~CAcDockMapVList() = default;

IMapSiteEvents* CAcDockMapVList::Events() const
{
    return m_events ? m_events : dynamic_cast<IMapSiteEvents*>(HomeSite());
}

void CAcDockMapVList::resizeEvent(QResizeEvent* e)
{
    CDockPane::resizeEvent(e);
    m_tree->setGeometry(ClientRect());
}

int CAcDockMapVList::ContextHelpTopic(const QWidget& target, const QEvent& e) const
{
    return IsPanePress(e) && IsWithin(&target, m_tree) ? int(kVideoListHelpTopic) : kNoHelpTopic;
}

void CAcDockMapVList::RebuildChannels()
{
    // The link items go with the tree; the elements keep their cameras.
    if (m_map)
        for (int i = 0; i < m_map->ElementCount(); ++i)
            m_map->Element(i)->SetLinkItem(0);
    // clear() deletes the items, so the elements' handles had to be zeroed before it. Otherwise
    // they would hold addresses of deleted items, and a new item at the same address could be
    // taken for an old link.
    m_tree->clear();
    m_channels.clear();
    CVideoManage* video = GetVideoManage();
    const int count = video->GetChannelCount();
    for (int channel = 0; channel < count; ++channel) {
        auto* item = new QTreeWidgetItem(m_tree, {video->GetChannelName(channel)});
        item->setIcon(0, TreeIcon(kChannelImage));
        item->setData(0, kChannelRole, channel);
        item->setData(0, kIsChannelRole, true);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Channels are added in ascending order from 0 without gaps, which lets ChannelItem use
        // the channel number as the index.
        m_channels.push_back(item);
    }
}

QTreeWidgetItem* CAcDockMapVList::ChannelItem(int channel) const
{
    // With four channels 0 to 3 are valid; -1 and 4 give null, and the methods built on this
    // lookup then do nothing or report failure.
    return channel >= 0 && channel < int(m_channels.size()) ? m_channels[size_t(channel)] : nullptr;
}

bool CAcDockMapVList::RenameChannel(int channel, const QString& typed)
{
    QTreeWidgetItem* item = ChannelItem(channel);
    const QString name = CleanChannelName(typed);
    // An unknown channel or a name with nothing left is refused before the adapter, the site or
    // the tree has been touched.
    if (!item || name.isEmpty())
        return false;
    GetVideoManage()->SetChannelName(channel, name);
    if (IMapSiteEvents* events = Events())
        events->OnCameraCaption(name);
    item->setText(0, name);
    return true;
}

void CAcDockMapVList::OnSelectionChanged()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // Clearing the selection also arrives here, and the current item may outlast it; in that case
    // the site is told nothing.
    if (!item || !item->isSelected())
        return;
    // A selected link stands for the channel above it, so picking a linked door reports that
    // door's camera.
    QTreeWidgetItem* channel = IsChannelItem(item) ? item : item->parent();
    if (!IsChannelItem(channel))
        return;
    if (IMapSiteEvents* events = Events())
        events->OnCameraChannel(unsigned(channel->data(0, kChannelRole).toInt()));
}

int CAcDockMapVList::ChannelFromScreenPoint(QPoint screen)
{
    if (!m_tree->isVisible())
        return -1;
    const QPoint at = m_tree->viewport()->mapFromGlobal(screen);
    if (!m_tree->viewport()->rect().contains(at))
        return -1;
    QTreeWidgetItem* item = m_tree->itemAt(at);
    // Only a channel item is a hit. A link item, empty space, a point outside the viewport and a
    // hidden tree all give -1.
    return IsChannelItem(item) ? item->data(0, kChannelRole).toInt() : -1;
}

void CAcDockMapVList::SelectChannel(int channel)
{
    if (QTreeWidgetItem* item = ChannelItem(channel))
        m_tree->setCurrentItem(item);
}

void CAcDockMapVList::SelectFirstItem()
{
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// Adds the tree item only and returns its address as the handle, or 0 for an unknown channel. The
// element has to be given that handle, since LinkedElement finds it by comparing handles.
MapLinkItem CAcDockMapVList::AddLink(int channel, int elementType, const QString& elementName)
{
    QTreeWidgetItem* parent = ChannelItem(channel);
    if (!parent)
        return 0;
    auto* item = new QTreeWidgetItem(parent, {elementName});
    item->setIcon(0, TreeIcon(elementType == kElemDoor ? kDoorImage : kPointImage));
    item->setData(0, kChannelRole, channel);
    item->setData(0, kIsChannelRole, false);
    return MapLinkItem(item);
}

void CAcDockMapVList::RemoveLink(MapLinkItem link)
{
    // Only items of this tree are deleted: an element may hold one from before a rebuild.
    for (QTreeWidgetItem* channel : m_channels)
        for (int i = 0; i < channel->childCount(); ++i)
            if (MapLinkItem(channel->child(i)) == link) {
                // The return straight after the deletion matters, as the child count and the
                // indexes have just changed. The element's own camera number and handle are not
                // touched here, unlike in UnlinkElement.
                delete channel->takeChild(i);
                return;
            }
}

void CAcDockMapVList::ExpandChannel(int channel)
{
    if (QTreeWidgetItem* item = ChannelItem(channel))
        item->setExpanded(true);
}

// Clears the tree side only: the elements keep their camera numbers and handles, and the map is
// not marked as changed. DeleteAllLinks is the one that undoes the links themselves.
void CAcDockMapVList::RemoveAllLinks()
{
    for (QTreeWidgetItem* channel : m_channels)
        qDeleteAll(channel->takeChildren());
}

CMapElement2* CAcDockMapVList::LinkedElement(QTreeWidgetItem* item) const
{
    if (!m_map || !item)
        return nullptr;
    for (int i = 0; i < m_map->ElementCount(); ++i)
        if (m_map->Element(i)->LinkItem() == MapLinkItem(item))
            return m_map->Element(i);
    return nullptr;
}

void CAcDockMapVList::UnlinkElement(QTreeWidgetItem* item)
{
    // The element is looked up by the item's address, so this has to happen before the item is
    // deleted. An item without an element is still deleted.
    if (CMapElement2* element = LinkedElement(item)) {
        element->SetVideoId(-1);
        element->SetLinkItem(0);
    }
    delete item;
}

bool CAcDockMapVList::DeleteLink(QTreeWidgetItem* item)
{
    if (!item || IsChannelItem(item) || !IsChannelItem(item->parent()))
        return false;
    UnlinkElement(item);
    if (m_map)
        m_map->SetChanged(true);
    return true;
}

void CAcDockMapVList::DeleteAllLinks()
{
    bool removed = false;
    for (QTreeWidgetItem* channel : m_channels)
        for (QTreeWidgetItem* item : channel->takeChildren()) {
            UnlinkElement(item);
            removed = true;
        }
    // With nothing removed the map keeps its state, so no needless save is offered.
    if (removed && m_map)
        m_map->SetChanged(true);
}

CMenuModel CAcDockMapVList::ContextMenu() const
{
    // The texts are looked up while the menu is built, because a system with a blank text gets no
    // item at all.
    CMenuModel menu = camera_list::Menu(VideoSystemSetting(),
                                        [](unsigned command) { return LangText(2, camera_list::kMenuTexts, command); });
    HarbixChangeMenu(&menu, camera_list::kMenuTexts, 0, 0);
    return menu;
}

void CAcDockMapVList::ShowMenu(QPoint at)
{
    CMenuModel model = ContextMenu();
    std::unique_ptr<QMenu> menu(BuildQMenu(model, QString(), this));
    AttachPopupMenu(menu.get());
    // For a scroll area such as this tree the requested position is in viewport coordinates, so
    // the viewport has to do the mapping.
    menu->exec(m_tree->viewport()->mapToGlobal(at));
}

void CAcDockMapVList::SetVideoSystem(int system)
{
    // VideoSystemOf gives -1 for a command that names no system.
    if (system < 0)
        return;
    // Without a map window the plain message box questions are used. Every refusal from here on
    // returns before the setting is written.
    IMapQuestions& ask = m_map ? m_map->Questions() : MapMessageBoxQuestions();
    if (ask.Message(kTextSwitchSystem, LangText(1, kVideoTexts, kTextSwitchSystem), MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    // The site decides whether it may close (the map editor offers to save its map).
    if (CDockSiteBase* site = HomeSite(); site && !site->OnSwitching())
        return;
    CUiProfile* profile = UiProfile();
    if (!profile || profile->FindContainer(QStringLiteral("VideoParam"), 1) <= 0)
        return;
    profile->SetProperty(QStringLiteral("VideoSystem"), system);
    // The main window's slot is looked up by name, so its class need not be known here. The call
    // is queued and runs only after this handler has returned to the event loop; a window without
    // the slot leaves the new setting stored but asks for no restart.
    if (QWidget* main = window(); main && main->metaObject()->indexOfMethod("OnRestartRequest()") >= 0)
        QMetaObject::invokeMethod(main, "OnRestartRequest", Qt::QueuedConnection);
}

void CAcDockMapVList::EditDvrSettings()
{
    CAcDlgSetDvrParam dialog(&GlobalDvrLink(), this);
    if (dialog.exec() != IDOK)
        return;
    // The channels may differ under the new settings, so the list is rebuilt before the site is
    // told and can already find the new items. Link items are lost in this, while the elements
    // keep their camera numbers.
    RebuildChannels();
    if (IMapSiteEvents* events = Events())
        events->OnCameraSettingsChanged();
}

#include "moc_DockMapVList.cpp"
