#pragma once

// The camera list of the map editor: one item per camera channel of the video adapter, and under
// each the map elements linked to it. Elements are linked by dragging them onto a channel;
// channels are renamed in place; links are deleted from the menu, which also switches the video
// system and edits the recorder link.

#include "access/monitor/map/MapCameraList.h"
#include "access/shell/AcSitePane.h"
#include "ui/bars/MenuModel.h"
#include "ui/dock/DockPane.h"
#include "ui/frame/CommandTarget.h"
#include "ui/panes/BgTree.h"

#include <functional>
#include <vector>

class CMapWnd;
class IMapSiteEvents;
class QTreeWidgetItem;

namespace camera_list {

inline constexpr unsigned kDeleteAll = 32851;
inline constexpr unsigned kDelete = 32852;
inline constexpr unsigned kSystemHik = 32859;    // video system 1
inline constexpr unsigned kDvrSettings = 32860;
inline constexpr unsigned kSystemNone = 32861;   // video system 0 (no menu item)
inline constexpr unsigned kSystemDahua = 32867;  // 2
inline constexpr unsigned kSystemTvt = 32869;    // 3
inline constexpr unsigned kMenuTexts = 0xD0001780u;
inline constexpr int kMaxNameLength = 40;

// The video system a command switches to; -1 for other commands.
int VideoSystemOf(unsigned command);
// The list's menu for a video system: the two delete items, the other systems' items whose text
// (looked up by command id) is not blank, and the recorder settings while a system is chosen.
CMenuModel Menu(int videoSystem, const std::function<QString(unsigned)>& text);
// A typed channel name: trimmed on the right, then without ' and "; empty when it is refused
// (nothing but blanks left).
QString CleanChannelName(const QString& typed);

} // namespace camera_list

class CAcDockMapVList : public CDockPane, public CCommandTarget, public IAcSitePane, public IMapCameraList {
    Q_OBJECT
public:
    CAcDockMapVList();
    ~CAcDockMapVList() override;

    // The map window whose elements the links belong to.
    void SetMapWindow(CMapWnd* window) { m_map = window; }
    // Where selections, renames and settings changes go (nullptr: the home site).
    void SetSiteEvents(IMapSiteEvents* events) { m_events = events; }
    QTreeWidget& Tree() { return *m_tree; }

    // Channel items from the adapter (the links are gone).
    void RebuildChannels();
    QTreeWidgetItem* ChannelItem(int channel) const;
    // A channel item's new name; false when it was refused.
    bool RenameChannel(int channel, const QString& typed);
    // Removes a link item (and the element's link); true when it was one.
    bool DeleteLink(QTreeWidgetItem* item);
    void DeleteAllLinks();
    // Switches the video system after the operator and the site agreed, then asks for a restart.
    void SetVideoSystem(int system);
    // The context menu for the current video system, re-texted.
    CMenuModel ContextMenu() const;

    // IMapCameraList
    int ChannelFromScreenPoint(QPoint screen) override;
    void SelectChannel(int channel) override;
    MapLinkItem AddLink(int channel, int elementType, const QString& elementName) override;
    void RemoveLink(MapLinkItem item) override;
    void ExpandChannel(int channel) override;
    bool HasChannel(int channel) const override { return ChannelItem(channel) != nullptr; }
    void RemoveAllLinks() override;

    // IAcSitePane: the channels are read once the site has started the video adapter.
    void OnPaneCreated() override { RebuildChannels(); }
    void SelectFirstItem() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // A press of any button in the list asks for its help topic.
    int ContextHelpTopic(const QWidget& target, const QEvent& e) const override;

private:
    IMapSiteEvents* Events() const;
    void OnSelectionChanged();
    void ShowMenu(QPoint at);
    void EditDvrSettings();
    // The element of a link item, found on the map.
    class CMapElement2* LinkedElement(QTreeWidgetItem* item) const;
    void UnlinkElement(QTreeWidgetItem* item);

    CBgTree* m_tree;
    std::vector<QTreeWidgetItem*> m_channels;
    CMapWnd* m_map = nullptr;
    IMapSiteEvents* m_events = nullptr;
};
